// One question, one end, for both windows.
#include "app/program_end.h"

#include <QCloseEvent>
#include <QWidget>

#include "app/dialogs.h"
#include "app/drawing_window.h"
#include "app/tool_window.h"

namespace tovi {

ProgramEnd::ProgramEnd(TForm1& toolWindow, DrawingWindow& drawingWindow, std::function<void()> writeSettings,
                       QObject* parent)
    : QObject(parent), tool_(toolWindow), drawing_(drawingWindow), writeSettings_(std::move(writeSettings)) {
  tool_.installEventFilter(this);
  drawing_.installEventFilter(this);
  // While a command runs the drawing must stay the one it works on: no New, Open or Exit meanwhile.
  connect(&tool_, &TForm1::commandRunningChanged, &drawing_, &DrawingWindow::SetCommandRunning);
}

bool ProgramEnd::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || (watched != &tool_ && watched != &drawing_)) {
    return QObject::eventFilter(watched, event);
  }
  // Once the end is decided every window may close; the platform's own quit closes them all too.
  if (ending_) return false;
  // The window being closed goes on closing when the end was decided: Request closes only the other.
  if (Request(static_cast<QWidget*>(watched))) return false;
  event->ignore();
  return true;
}

bool ProgramEnd::Request(QWidget* asker) {
  if (ending_) return true;
  // A second close while the question is open (the other window's close button, a quit from the
  // session) waits for the answer to the first.
  if (asking_) return false;
  if (tool_.commandRunning()) {
    ShowMessage(asker, QStringLiteral("コマンドの実行中は終了できません。中止するか、終わるまでお待ちください。"));
    return false;
  }
  asking_ = true;
  const bool leave = drawing_.ConfirmDiscard(asker);
  asking_ = false;
  if (!leave) return false;
  ending_ = true;
  // A typed command waiting for a pick ends as if cancelled before its window goes.
  drawing_.CancelRequest();
  if (writeSettings_) writeSettings_();
  tool_.close();
  drawing_.close();
  emit ended();
  return true;
}

}  // namespace tovi
