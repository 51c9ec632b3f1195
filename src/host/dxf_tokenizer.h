// Splits ASCII DXF text into numbered group-code/value pairs, checking that numeric groups hold numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

struct DxfGroup {
  int code = 0;
  std::string_view value;  // the value line without its line end; trimmed except for text groups 1 and 3
  int line = 0;            // 1-based line number of the code line; the value is on line + 1

  double Number() const;  // only for groups the tokenizer has checked as numeric
  int Integer() const;
};

struct DxfTokens {
  std::vector<DxfGroup> groups;  // up to and including "0 EOF"
  std::string error;             // what went wrong, "" when all is well
  int errorLine = 0;
  bool ok() const { return error.empty(); }
};

// `content` must outlive the tokens, which point into it.
DxfTokens TokenizeDxf(std::string_view content);

// Whitespace (blank, tab, CR, LF) off both ends.
std::string_view TrimDxf(std::string_view s);

// Value kinds by group code, as the DXF reference assigns them.
enum class DxfValueKind { Text, Real, Integer };
DxfValueKind DxfValueKindOf(int code);

}  // namespace tovi
