// Start and stop: settings read into the tool window, both windows shown, settings written when the
// tool window closes.
#include "app/application.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdlib>

#include "app/fonts.h"
#include "app/form_lifecycle.h"
#include "app/qt_user_interface.h"
#include "app/shell/controls.h"
#include "app/shell/settings.h"
#include "app/shell/shared_tables.h"
#include "app/shell/user_interface.h"
#include "app/tool_window.h"

namespace tovi {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int RunApplication(QApplication& app, const AppOptions& options) {
  QApplication::setApplicationName(QStringLiteral("tovi"));
  QApplication::setOrganizationName(QStringLiteral("tovi"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
  QApplication::setWindowIcon(ProgramIcon());

  Controls controls;
  FormState form;
  SharedState shared;
  TForm1 window(ToolState{controls, form, shared});
  QtUserInterface ui(&window);

  StartOptions start;
  start.exePath = QApplication::applicationFilePath().toStdString();
  start.settingsPath = SettingsPath(start.exePath, SettingsEnvironment{Env("XDG_CONFIG_HOME"), Env("HOME")},
                                    options.iniOverride);
  start.tmpDir = Env("TMPDIR");
  const std::string startMessage = FormCreate(window, start);

  QObject::connect(&window, &TForm1::closing, &window, [&] {
    std::string error;
    // Writing the settings happens without any message, as it always did; a failure goes to stderr.
    if (!FormDestroy(window, start.settingsPath, &error)) qWarning("%s", error.c_str());
  });

  if (!options.screenshotDir.isEmpty()) {
    window.show();
    QApplication::processEvents();
    const bool ok = window.SaveTabScreenshots(options.screenshotDir);
    return ok ? 0 : 1;
  }
  window.show();
  if (!startMessage.empty()) ui.MessageBox(startMessage);
  return QApplication::exec();
}

}  // namespace tovi
