// Start-up and shut-down of the tool window's non-window half.
#include "form/form_lifecycle.h"

#include <system_error>

#include "form/city_list.h"
#include "form/controls.h"
#include "form/shared_tables.h"

namespace tovi {

std::filesystem::path CityFilePath(const std::filesystem::path& exePath, const std::filesystem::path& settingsPath) {
  const std::filesystem::path portable = exePath.parent_path() / "tovi_ido.txt";
  std::error_code ec;
  if (!exePath.empty() && std::filesystem::exists(portable, ec)) return portable;
  return settingsPath.parent_path() / "tovi_ido.txt";
}

void LayOutGrids(Controls& controls) {
  const auto layOut = [&](const std::string& grid, const std::vector<std::string>& headers,
                          const std::vector<int>& widths) {
    controls.setColCount(grid, static_cast<int>(headers.size()));
    for (int c = 0; c < static_cast<int>(headers.size()); ++c) {
      controls.setColWidth(grid, c, widths[c]);
      controls.setCell(grid, c, 0, headers[c]);
    }
  };
  layOut("StringGrid1", {"番号", " X座標", " Y座標", " 測定点", " 測定面", " 内接", " 外接"},
         {27, 44, 44, 50, 50, 40, 40});
  std::vector<int> widths(11, 64);
  widths[0] = 30;
  layOut("StringGrid2",
         {"番号", " X座標", " Y座標", " 測定点", " 日影時間", " 入時刻 1", " 出時刻 1", " 入時刻 2", " 出時刻 2",
          " 入時刻 3", " 出時刻 3"},
         widths);
}

namespace {
void EnableTableSwitches(Controls& controls, int areaTarget) {
  for (const char* name : {"CheckBox3", "CheckBox6", "CheckBox5", "CheckBox7"}) {
    controls.setEnabled(name, areaTarget > 0);
  }
}
}  // namespace

void RadioGroup2Click(Controls& controls) {
  const int index = controls.itemIndex("RadioGroup2");
  EnableTableSwitches(controls, index);
  controls.setItemIndex("RadioGroup4", index);
}

void RadioGroup4Click(Controls& controls) {
  controls.setItemIndex("RadioGroup2", controls.itemIndex("RadioGroup4"));
  EnableTableSwitches(controls, controls.itemIndex("RadioGroup2"));
}

bool PageControl1Change(const Controls& controls, SharedState& shared) {
  constexpr int kEqualTimeTab = 1;
  if (controls.itemIndex("PageControl1") != kEqualTimeTab) return false;
  shared.ProgressFlag = false;
  return controls.enabled("Button6");
}

StartupReport FormCreate(const StartupEnvironment& env, Controls& controls, FormState& form, SharedState& shared) {
  StartupReport report;
  shared.PrepareTempDxfPath(env.exePath, env.tmpDir, &report.tempDxfError);
  controls.setItems("ComboBox1", LoadCityList(env.cityFilePath));
  form.GB_hyoukaidx = -1;
  form.GB_toujiidx = -1;
  controls.setItemIndex("PageControl1", 0);
  LayOutGrids(controls);
  controls.setItemIndex("RadioGroup1", 0);
  controls.setItemChecked("CheckListBox1", 0, true);
  for (const char* label : {"Label22", "Label2", "Label24", "Label26"}) controls.setText(label, "");
  report.settingsRead = ReadSettings(env.settingsPath, env.screen, controls, form);
  RadioGroup1Click(controls, shared);
  RadioGroup2Click(controls);
  return report;
}

bool FormDestroy(const std::filesystem::path& settingsPath, const Controls& controls, const FormState& form,
                 std::string* error) {
  return WriteSettings(settingsPath, controls, form, error);
}

bool SetControlAndNotify(const std::string& name, const std::string& value, Controls& controls,
                         SharedState& shared, std::string* error) {
  if (!controls.Set(name, value, error)) return false;
  if (name == "RadioGroup1") RadioGroup1Click(controls, shared);
  if (name == "RadioGroup2") RadioGroup2Click(controls);
  if (name == "RadioGroup4") RadioGroup4Click(controls);
  if (name == "ComboBox1") ComboBox1Change(controls.text("ComboBox1"), controls);
  return true;
}

}  // namespace tovi
