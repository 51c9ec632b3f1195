// The key filters of the tool window's edits as one table.
#include "app/edit_filters.h"

#include <array>

namespace tovi {
namespace {

constexpr std::array kFilters{
    EditFilter{"Edit3", "", "Edit5"},     EditFilter{"Edit5", "", "Edit23"},   EditFilter{"Edit12", ".-", "Edit2"},
    EditFilter{"Edit2", ".", "Edit7"},    EditFilter{"Edit7", ".", "Edit11"},  EditFilter{"Edit11", ".", "Edit4"},
    EditFilter{"Edit4", ".", ""},         EditFilter{"Edit6", ".", ""},        EditFilter{"Edit17", ".-", ""},
    EditFilter{"Edit19", ".", ""},        EditFilter{"Edit18", ".", ""},       EditFilter{"Edit20", ".", ""},
    EditFilter{"Edit22", ".", ""},        EditFilter{"Edit15", "", ""},        EditFilter{"Edit13", "", ""},
    EditFilter{"Edit21", "", ""},         EditFilter{"Edit24", "", ""},        EditFilter{"Edit25", "", ""},
    EditFilter{"Edit26", ".-", "Edit10"},
};

}  // namespace

const EditFilter* FindEditFilter(std::string_view edit) {
  for (const auto& f : kFilters) {
    if (f.edit == edit) return &f;
  }
  return nullptr;
}

bool FilterAccepts(const EditFilter& filter, char32_t ch) {
  // Only ASCII digits: a full-width digit typed through the input method is no number to the parser.
  if (ch >= U'0' && ch <= U'9') return true;
  for (char c : filter.extra) {
    if (ch == static_cast<char32_t>(c)) return true;
  }
  return false;
}

}  // namespace tovi
