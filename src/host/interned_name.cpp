// The program's table of names.
#include "host/interned_name.h"

#include <mutex>
#include <unordered_set>

namespace tovi {

namespace {

struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

const std::string& InternedName::Intern(std::string_view text) {
  // Shared by every thread that makes entities; a node set keeps each copy where it is.
  static std::mutex mutex;
  static std::unordered_set<std::string, Hash, std::equal_to<>> names;
  const std::lock_guard lock(mutex);
  auto it = names.find(text);
  if (it == names.end()) it = names.emplace(text).first;
  return *it;
}

}  // namespace tovi
