// The settings file: where it lives, its INI text, and how its keys map onto the controls.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

class Controls;
struct FormState;

// Environment values the settings location depends on; passed in so nothing is looked up deep inside.
struct SettingsEnvironment {
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME, may be empty
  std::string home;           // $HOME
};

// The override when given; else "<exe dir>/<exe base name>.ini" when that file exists (portable use);
// else $XDG_CONFIG_HOME (default $HOME/.config) + "/tovi/tovi.ini".
std::filesystem::path SettingsPath(const std::filesystem::path& exePath, const SettingsEnvironment& env,
                                   const std::string& iniOverride);

// Screen and outer window size in pixels, for centring the window and checking a stored position.
struct ScreenGeometry {
  int screenWidth = 1920;
  int screenHeight = 1080;
  int windowWidth = 0;
  int windowHeight = 0;
};

// A stored position that would push the window past the right or bottom edge is re-centred on that
// axis alone.
void CheckWindowPosition(const ScreenGeometry& screen, int& left, int& top);

// INI text with the platform's semantics: sections and keys compare without regard to ASCII case, the
// first occurrence wins, values are trimmed; setting a key keeps the order of what is already there and
// appends what is new.
class IniDocument {
 public:
  static IniDocument Parse(std::string_view utf8);
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  void Set(std::string_view section, std::string_view key, std::string_view value);
  std::string Serialize() const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  Section* Find(std::string_view section);
  const Section* Find(std::string_view section) const;

  std::vector<Section> sections_;
};

// Applies every key of the settings to the controls and the window position, in the file's key order;
// missing keys and unusable values give the defaults.
void ApplySettings(const IniDocument& ini, const ScreenGeometry& screen, Controls& controls, FormState& form);
// Stores every key from the controls and the window position into `ini`, in the file's key order.
void CollectSettings(const Controls& controls, const FormState& form, IniDocument& ini);

// Reads the file (UTF-8, or Shift-JIS when the bytes are not UTF-8); a missing or unreadable file
// yields the defaults. Returns whether a file was read.
bool ReadSettings(const std::filesystem::path& path, const ScreenGeometry& screen, Controls& controls,
                  FormState& form);
// Writes the file as UTF-8, keeping keys of other versions that it holds. False with a message on failure.
bool WriteSettings(const std::filesystem::path& path, const Controls& controls, const FormState& form,
                   std::string* error);

// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`, so a crash
// leaves either the old or the new file, never half of one. Creates the folder when missing.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, std::string* error);

}  // namespace tovi
