// Qt answers to the user interface channel.
#include "app/qt_user_interface.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>

namespace tovi {

void QtUserInterface::MessageBox(const std::string& text) {
  // A box owned by a minimised window may never show; then it stands alone, above the other windows.
  QWidget* owner = toolWindow_ && !toolWindow_->isMinimized() ? toolWindow_.data() : nullptr;
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), QString::fromStdString(text),
                  QMessageBox::Ok, owner);
  if (owner == nullptr) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void QtUserInterface::MinimizeToolWindow() {
  if (toolWindow_) toolWindow_->showMinimized();
}

void QtUserInterface::RestoreToolWindow() {
  if (!toolWindow_) return;
  toolWindow_->showNormal();
  toolWindow_->raise();
}

bool QtUserInterface::IsMinimized() const { return toolWindow_ && toolWindow_->isMinimized(); }

void QtUserInterface::ProcessEvents() { QCoreApplication::processEvents(); }

void QtUserInterface::Sleep(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, std::max<qint64>(0, deadline.remainingTime()))));
  }
}

}  // namespace tovi
