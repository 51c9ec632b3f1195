// Splits ASCII DXF text into numbered group-code/value pairs, checking that numeric groups hold numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

struct DxfGroup {
  int code = 0;
  std::string_view value;  // the value line without its line end; trimmed except for text groups 1 and 3
  int line = 0;            // 1-based line number of the code line; the value is on line + 1
  std::size_t offset = 0;  // byte offset of the code line in the text
  std::size_t next = 0;    // byte offset just past the value line (its line end included)
  // The value as the reader checked it, so that it is not parsed twice: a real for real groups, an
  // integer for integer groups (`checked` says which one holds).
  enum class Checked : std::uint8_t { None, Real, Integer };
  Checked checked = Checked::None;
  double real = 0.0;
  long long integer = 0;

  double Number() const;  // only for groups the tokenizer has checked as numeric
  int Integer() const;
};

// Reads groups one at a time without copying the text, which must outlive the reader and its groups.
// A byte-order mark is skipped; LF ends a line (a CR before it is dropped), and files with CR alone
// end their lines with CR.
class DxfGroupReader {
 public:
  explicit DxfGroupReader(std::string_view content);

  // The next group, or nothing at the end of the text or after an error. "0 EOF" ends the reading.
  std::optional<DxfGroup> Next();
  const std::string& error() const { return error_; }  // "" unless a group was malformed or cut
  int errorLine() const { return errorLine_; }
  bool AtEof() const { return sawEof_; }
  char LineEnd() const { return end_; }
  std::string_view Text() const { return content_; }
  // The position of the next group, for a caller that measures progress.
  std::size_t Position() const { return pos_; }

 private:
  std::string_view NextLine();
  bool Fail(int line, std::string what);

  std::string_view content_;
  char end_ = '\n';
  std::size_t pos_ = 0;
  int number_ = 1;
  bool sawEof_ = false;
  bool failed_ = false;
  std::string error_;
  int errorLine_ = 0;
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

// A real or integer value's text as a number; nothing when it is not one (or not finite).
std::optional<double> ParseDxfReal(std::string_view s);
std::optional<long long> ParseDxfInteger(std::string_view s);

}  // namespace tovi
