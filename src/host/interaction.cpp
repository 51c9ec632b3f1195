// Shared helpers of the interaction provider.
#include "host/interaction.h"

#include <cctype>

namespace tovi {

std::vector<std::string> ParseTypeFilter(const std::string& filter) {
  std::vector<std::string> names;
  std::string current;
  auto flush = [&] {
    const auto first = current.find_first_not_of(' ');
    if (first != std::string::npos) {
      const auto last = current.find_last_not_of(' ');
      names.push_back(current.substr(first, last - first + 1));
    }
    current.clear();
  };
  for (char c : filter) {
    if (c == ',') {
      flush();
    } else {
      current += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  flush();
  return names;
}

}  // namespace tovi
