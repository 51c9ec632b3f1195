// FormCreate and FormDestroy of the tool window: start-up in its fixed order, and the settings written
// back at the end.
#pragma once

#include <filesystem>
#include <string>

#include "form/form_lifecycle.h"

namespace tovi {

class TForm1;

struct StartOptions {
  std::filesystem::path exePath;       // for the settings, the city file and the scratch DXF name
  std::filesystem::path settingsPath;  // resolved by SettingsPath
  std::string tmpDir;                  // $TMPDIR, may be empty
};

// Start-up: scratch DXF path, city list, −1 indices, tab 0, season 0, first level checked, status labels
// emptied, settings read (position first, checked against the screen), season declination and the
// sky table switches, then the window raised. The report tells whether a settings file was read (else
// this is the first start) and holds a message when the scratch folder could not be made (the window
// still works; commands that need it will fail).
StartupReport FormCreate(TForm1& window, const StartOptions& options);

// Writes the settings with the window's current position; false with a message on failure.
bool FormDestroy(TForm1& window, const std::filesystem::path& settingsPath, std::string* error);

}  // namespace tovi
