// The end of the program, the same from either window: closing the tool window or the drawing window
// asks about an unsaved drawing once, in a box owned by the window being closed. Saving (when the save
// succeeds) or discarding ends the program: the settings are written, then both windows close.
// Cancelling keeps both windows as they were. Nothing ends while a command of the tool window runs, and
// the drawing window's File menu cannot replace the drawing meanwhile.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tovi {

class DrawingWindow;
class TForm1;

class ProgramEnd : public QObject {
  Q_OBJECT
 public:
  // `writeSettings` runs once, when the program really ends.
  ProgramEnd(TForm1& toolWindow, DrawingWindow& drawingWindow, std::function<void()> writeSettings,
             QObject* parent = nullptr);
  Q_DISABLE_COPY(ProgramEnd)

  // Asks as a close of `asker` would; true when the program is ending.
  bool Request(QWidget* asker);
  bool ending() const { return ending_; }

 signals:
  // Both windows are closed and the settings written.
  void ended();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm1& tool_;
  DrawingWindow& drawing_;
  std::function<void()> writeSettings_;
  bool ending_ = false;
  bool asking_ = false;
};

}  // namespace tovi
