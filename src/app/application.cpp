// Start and stop: settings read into the tool window, both windows shown, settings written when the
// tool window closes.
#include "app/application.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdlib>

#include "app/drawing_canvas.h"
#include "app/drawing_window.h"
#include "app/fonts.h"
#include "app/form_lifecycle.h"
#include "app/qt_user_interface.h"
#include "form/controls.h"
#include "form/settings.h"
#include "form/shared_tables.h"
#include "form/user_interface.h"
#include "app/study_wiring.h"
#include "app/tool_window.h"
#include "host/automation.h"
#include "host/drawing.h"
#include "host/host_channel.h"
#include "model/building_model.h"
#include "shadow/study_context.h"

namespace tovi {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int RunApplication(QApplication& /*app*/, const AppOptions& options) {
  QApplication::setApplicationName(QStringLiteral("tovi"));
  QApplication::setOrganizationName(QStringLiteral("tovi"));
  // The application title is the caption of every message box, set on each box. It is not made the
  // display name: Qt on X11 appends that to every window title, and the tool window's caption must
  // read exactly as designed.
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

  // The host's document lives here, for as long as both windows; opening a file moves into it.
  Drawing drawing;
  DrawingWindow drawingWindow(drawing, ui);
  AcadApplication host(drawing, drawingWindow);
  drawingWindow.AttachHost(host);

  // The study commands reach the host through the channel and the user through the window; the building
  // model lives as long as the program.
  HostChannel::Hooks hooks;
  hooks.processEvents = [] { QApplication::processEvents(); };
  hooks.sleep = [&ui](int ms) { ui.Sleep(ms); };
  hooks.bringToFront = [&drawingWindow] {
    drawingWindow.raise();
    drawingWindow.activateWindow();
  };
  HostChannel channel(&host, hooks);
  BuildingModel model;
  StudyContext study(window.controls(), window.form(), window.shared(), ui, channel, model);
  study.headless = false;
  study.exeFolder = QApplication::applicationDirPath().toStdString();
  WireStudyCommands(window, study, ui);

  // Either window closing ends the program; an unsaved drawing is asked about first.
  window.canClose = [&] { return drawingWindow.ConfirmDiscard(); };

  bool settingsWritten = false;
  auto finish = [&] {
    if (settingsWritten) return;
    settingsWritten = true;
    std::string error;
    // Writing the settings happens without any message, as it always did; a failure goes to stderr.
    if (!FormDestroy(window, start.settingsPath, &error)) qWarning("%s", error.c_str());
    QApplication::quit();
  };
  QObject::connect(&drawingWindow, &DrawingWindow::closed, &window, finish);

  drawingWindow.show();
  window.show();
  window.raise();
  if (!options.drawing.isEmpty()) drawingWindow.OpenFile(options.drawing);

  if (!options.screenshotDir.isEmpty()) {
    QApplication::processEvents();
    bool ok = window.SaveTabScreenshots(options.screenshotDir);
    drawingWindow.canvas()->ZoomExtents();
    QApplication::processEvents();
    ok = drawingWindow.grab().save(QDir(options.screenshotDir).filePath(QStringLiteral("drawing-window.png"))) && ok;
    return ok ? 0 : 1;
  }
  QObject::connect(&window, &TForm1::closing, &window, finish);
  if (!startMessage.empty()) ui.MessageBox(startMessage);
  const int code = QApplication::exec();
  return code;
}

}  // namespace tovi
