// The context's small services: the tool-window hooks for the host helpers and number parsing.
#include "shadow/study_context.h"

#include <cerrno>
#include <cmath>
#include <cctype>
#include <cstdlib>

namespace tovi {

ToolWindowHooks StudyContext::WindowHooks() const {
  UserInterface* user = &ui;
  ToolWindowHooks hooks;
  hooks.minimize = [user] { user->MinimizeToolWindow(); };
  hooks.restore = [user] { user->RestoreToolWindow(); };
  if (!headless) hooks.processEvents = [user] { user->ProcessEvents(); };
  hooks.sleep = [user](int ms) { user->Sleep(ms); };
  return hooks;
}

bool ParseReal(const std::string& text, double& value, std::string* error) {
  const auto fail = [&] {
    if (error) *error = "'" + text + "' は正しい数値ではありません．";
    return false;
  };
  std::size_t first = text.find_first_not_of(" \t");
  std::size_t last = text.find_last_not_of(" \t");
  if (first == std::string::npos) return fail();
  const std::string core = text.substr(first, last - first + 1);
  // strtod would also take hexadecimal, "inf" and "nan", which no number edit of the window accepts.
  for (char c : core) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
          c == 'E')) {
      return fail();
    }
  }
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(core.c_str(), &end);
  if (end != core.c_str() + core.size() || errno == ERANGE || !std::isfinite(v)) return fail();
  value = v;
  return true;
}

}  // namespace tovi
