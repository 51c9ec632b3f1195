// TForm1, the small stay-on-top tool window with its seven tabs. Every widget mirrors one control of the
// Controls model by name; commands read only the model.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "form/controls.h"

class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTableWidget;

namespace tovi {

class Controls;
class ControlsBinding;
class SharedState;
struct FormState;

// What the tool window works on: the controls, the window's private fields and the shared flags.
struct ToolState {
  Controls& controls;
  FormState& form;
  SharedState& shared;
};

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(ToolState state, QWidget* parent = nullptr);
  ~TForm1() override;
  Q_DISABLE_COPY(TForm1)

  Controls& controls() { return controls_; }
  FormState& form() { return form_; }
  SharedState& shared() { return shared_; }

  // Command handlers, keyed by event name ("Button3Click"); the sender is the control's name so that
  // buttons sharing one handler (Button8/Button11, Button13/Button14 …) can tell themselves apart.
  // An event without a handler does nothing.
  using Handler = std::function<void(const std::string& sender)>;
  void SetHandler(const std::string& event, Handler handler);
  // Runs the handler of an event as if its control had been clicked. However the command ends, the
  // window is not left minimised.
  void Fire(const std::string& event, const std::string& sender);
  // True while a command handler runs (the stop buttons run inside it).
  bool commandRunning() const { return running_ > 0; }

  // Window events that live here rather than in a command.
  void RadioGroup1Click();
  void RadioGroup2Click();
  void RadioGroup4Click();
  void ComboBox1Change(int index);
  void PageControl1Change();
  void ReverseGridRows();
  void CopyGridToClipboard();
  // Moves a data row of a grid to another place (row numbers as the model counts them, header = 0).
  void MoveGridRow(const std::string& grid, int from, int to);

  // Name of the grid the last popup command worked on ("" before the first).
  const std::string& sg() const { return form_.sg; }
  QMenu* PopupMenu1() const { return popupMenu1_; }
  // The preview image widget (filled by the preview command).
  QLabel* Image2() const { return image2_; }

  // Renders each tab into DIR/tab<N>.png for the documentation; false when a file cannot be written.
  bool SaveTabScreenshots(const QString& dir);

 signals:
  // A command started (true) or ended (false); nested handlers such as a stop button count as one.
  void commandRunningChanged(bool running);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTabs();
  void ConnectEvents();
  QWidget* Page(int index) const;

  Controls& controls_;
  FormState& form_;
  SharedState& shared_;
  ControlsBinding* binding_ = nullptr;
  QTabWidget* pageControl_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* image2_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  std::map<std::string, Handler> handlers_;
  int running_ = 0;
};

}  // namespace tovi
