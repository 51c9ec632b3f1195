// Start-up and shut-down of the tool window's non-window half, shared by the GUI and the CLI.
#pragma once

#include <filesystem>
#include <string>

#include "form/settings.h"

namespace tovi {

class Controls;
struct FormState;
class SharedState;

// Where the program runs and what it may touch; looked up once by main(), never inside.
struct StartupEnvironment {
  std::filesystem::path exePath;
  std::filesystem::path settingsPath;  // see SettingsPath()
  std::filesystem::path cityFilePath;  // see CityFilePath()
  std::string tmpDir;                  // $TMPDIR, may be empty
  ScreenGeometry screen;
};

struct StartupReport {
  bool settingsRead = false;
  std::string tempDxfError;  // empty when the scratch path is ready
};

// "tovi_ido.txt" beside the executable when it is there (portable use), else beside the settings file.
std::filesystem::path CityFilePath(const std::filesystem::path& exePath, const std::filesystem::path& settingsPath);

// Column count, widths and header texts of both result grids.
void LayOutGrids(Controls& controls);

// The two area-target groups keep one index; the table switches make sense only for 計画建物 and
// 適合建物, so they are enabled only above index 0.
void RadioGroup2Click(Controls& controls);
void RadioGroup4Click(Controls& controls);

// Tab change: leaving the sky commands' progress mode when the 等時間 tab opens. True when the caller
// should refresh the equal-time mesh label as a click on CheckListBox1 does (Button6 enabled).
bool PageControl1Change(const Controls& controls, SharedState& shared);

// Start-up in the window's order: scratch path, city list, −1 indices, first tab, grids, season item 0,
// first equal-time item checked, status labels emptied, settings read, then the season and area-target
// handlers once.
StartupReport FormCreate(const StartupEnvironment& env, Controls& controls, FormState& form, SharedState& shared);

// Shut-down: writes the settings. The window says nothing on failure; the result is for the CLI.
bool FormDestroy(const std::filesystem::path& settingsPath, const Controls& controls, const FormState& form,
                 std::string* error);

// Controls::Set followed by the change handler the window would run for that control (season, city
// line, area target), so a value set from the command line has the same effect as a click.
bool SetControlAndNotify(const std::string& name, const std::string& value, Controls& controls,
                         SharedState& shared, std::string* error);

}  // namespace tovi
