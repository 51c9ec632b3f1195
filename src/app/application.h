// The program: both windows, the settings around them, the screenshot mode.
#pragma once

#include <QString>

#include <string>

class QApplication;

namespace tovi {

struct AppOptions {
  std::string iniOverride;  // --ini FILE
  QString drawing;          // DXF to open at start; empty = a new drawing
  QString screenshotDir;    // --screenshots DIR: save pictures and exit
};

int RunApplication(QApplication& app, const AppOptions& options);

}  // namespace tovi
