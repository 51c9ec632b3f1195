// The tool window's start-up and end, in the order the settings and tables depend on.
#include "app/form_lifecycle.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/shell/city_list.h"
#include "app/shell/settings.h"
#include "app/shell/shared_tables.h"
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

std::string FormCreate(TForm1& window, const StartOptions& options) {
  Controls& controls = window.controls();
  FormState& form = window.form();
  std::string message;
  window.shared().PrepareTempDxfPath(options.exePath, options.tmpDir, &message);
  controls.setItems("ComboBox1", LoadCityList(options.exePath.parent_path() / "tovi_ido.txt"));
  form.GB_hyoukaidx = -1;
  form.GB_toujiidx = -1;
  controls.setItemIndex("PageControl1", 0);
  controls.setItemIndex("RadioGroup1", 0);
  controls.setItemChecked("CheckListBox1", 0, true);
  for (const char* label : {"Label22", "Label2", "Label24", "Label26"}) controls.setText(label, "");

  const ScreenGeometry screen = GeometryOf(window);
  // A missing file gives the defaults, the window centred among them.
  ReadSettings(options.settingsPath, screen, controls, form);
  window.move(form.Left, form.Top);

  RadioGroup1Click(controls, window.shared());
  window.RadioGroup2Click();
  window.raise();
  return message;
}

bool FormDestroy(TForm1& window, const std::filesystem::path& settingsPath, std::string* error) {
  FormState& form = window.form();
  form.Left = window.frameGeometry().left();
  form.Top = window.frameGeometry().top();
  return WriteSettings(settingsPath, window.controls(), form, error);
}

}  // namespace tovi
