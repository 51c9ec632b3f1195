// The tool window's start-up and end, in the order the settings and tables depend on.
#include "app/form_lifecycle.h"

#include <QGuiApplication>
#include <QScreen>

#include "form/form_lifecycle.h"
#include "form/settings.h"
#include "form/shared_tables.h"
#include "app/tool_window.h"

namespace tovi {
namespace {

ScreenGeometry GeometryOf(const TForm1& window) {
  ScreenGeometry g;
  if (const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
    g.screenWidth = screen->availableGeometry().width();
    g.screenHeight = screen->availableGeometry().height();
  }
  // The frame is unknown until the window is shown; the client size is what the original centred too.
  const QSize outer = window.frameGeometry().size();
  g.windowWidth = outer.width();
  g.windowHeight = outer.height();
  return g;
}

}  // namespace

StartupReport FormCreate(TForm1& window, const StartOptions& options) {
  StartupEnvironment env;
  env.exePath = options.exePath;
  env.settingsPath = options.settingsPath;
  env.cityFilePath = CityFilePath(options.exePath, options.settingsPath);
  env.tmpDir = options.tmpDir;
  env.screen = GeometryOf(window);
  const StartupReport report = tovi::FormCreate(env, window.controls(), window.form(), window.shared());
  // The stored (or centred) position, already checked against the screen; then to the top of the stack.
  window.move(window.form().Left, window.form().Top);
  window.raise();
  return report;
}

bool FormDestroy(TForm1& window, const std::filesystem::path& settingsPath, std::string* error) {
  FormState& form = window.form();
  form.Left = window.frameGeometry().left();
  form.Top = window.frameGeometry().top();
  return tovi::FormDestroy(settingsPath, window.controls(), form, error);
}

}  // namespace tovi
