// Which characters each edit of the tool window accepts, and where Enter sends the focus.
#pragma once

#include <string_view>

namespace tovi {

struct EditFilter {
  std::string_view edit;
  std::string_view extra;  // accepted besides the digits
  std::string_view next;   // "" = Enter only is swallowed
};

// The filter of an edit, or nullptr for an edit that takes every key.
const EditFilter* FindEditFilter(std::string_view edit);

// Digits and the filter's extra characters; Backspace and Enter are handled by the caller.
bool FilterAccepts(const EditFilter& filter, char32_t ch);

}  // namespace tovi
