// GoogleTest entry for the window tests: one QApplication for all of them, offscreen unless told otherwise.
#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // setenv's last argument 0: a platform chosen by the caller wins.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Recent files and view settings go to a test folder, never into the user's own configuration.
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
