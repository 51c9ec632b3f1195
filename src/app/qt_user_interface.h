// The study commands' channel to the user, answered by Qt: message boxes, minimising the tool window
// while the user works in the drawing, and letting events run.
#pragma once

#include <QPointer>
#include <QWidget>

#include "form/user_interface.h"

namespace tovi {

class QtUserInterface : public UserInterface {
 public:
  explicit QtUserInterface(QWidget* toolWindow) : toolWindow_(toolWindow) {}

  void MessageBox(const std::string& text) override;
  void MinimizeToolWindow() override;
  void RestoreToolWindow() override;
  bool IsMinimized() const override;
  void ProcessEvents() override;
  // Sleeps with events running, so the windows stay live during a pause.
  void Sleep(int ms) override;

 private:
  QPointer<QWidget> toolWindow_;
};

}  // namespace tovi
