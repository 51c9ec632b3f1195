// The Qt answers to the commands' user channel: message box caption, minimising, sleeping with events.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/qt_user_interface.h"

namespace tovi {
namespace {

TEST(QtUserInterface, MessageBoxIsCaptionedWithTheApplicationTitle) {
  QWidget tool;
  tool.show();
  QtUserInterface ui(&tool);
  QString caption, text;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    box->accept();
  });
  ui.MessageBox("有効な AutoCAD が見つかりません．");
  EXPECT_EQ(caption, "Tovi日影 2021～2023");
  EXPECT_EQ(text, "有効な AutoCAD が見つかりません．");
}

TEST(QtUserInterface, MinimiseRestoreAndSleepWithEvents) {
  QWidget tool;
  tool.show();
  QtUserInterface ui(&tool);
  ui.MinimizeToolWindow();
  EXPECT_TRUE(ui.IsMinimized());
  ui.RestoreToolWindow();
  EXPECT_FALSE(ui.IsMinimized());

  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  ui.Sleep(100);
  EXPECT_TRUE(fired) << "events run while sleeping";
}

}  // namespace
}  // namespace tovi
