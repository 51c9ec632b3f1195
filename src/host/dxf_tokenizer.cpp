// The DXF group tokenizer: line numbers for messages, tolerant of CR LF and stray blanks.
#include "host/dxf_tokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tovi {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<double> ParseReal(std::string_view s) {
  s = TrimDxf(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> ParseInteger(std::string_view s) {
  s = TrimDxf(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc() && ptr == s.data() + s.size()) return v;
  // Some writers put "1.0" where an integer belongs; accept it when it is whole.
  const auto real = ParseReal(s);
  if (real && std::floor(*real) == *real && std::fabs(*real) < 9.0e15) return static_cast<long long>(*real);
  return std::nullopt;
}

// Hands out lines one at a time: LF ends a line (a CR before it is dropped); files with CR alone end
// their lines with CR.
class LineCursor {
 public:
  explicit LineCursor(std::string_view content)
      : content_(content),
        end_(content.find('\n') == std::string_view::npos && content.find('\r') != std::string_view::npos ? '\r'
                                                                                                          : '\n') {}
  bool AtEnd() const { return pos_ >= content_.size(); }
  int Number() const { return number_; }  // of the line Next() will return
  std::string_view Next() {
    std::size_t next = content_.find(end_, pos_);
    if (next == std::string_view::npos) next = content_.size();
    std::string_view line = content_.substr(pos_, next - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = next + 1;
    ++number_;
    return line;
  }
  // True when nothing but blank lines is left.
  bool OnlyBlanksLeft() const { return TrimDxf(content_.substr(std::min(pos_, content_.size()))).empty(); }

 private:
  std::string_view content_;
  char end_;
  std::size_t pos_ = 0;
  int number_ = 1;
};

}  // namespace

std::string_view TrimDxf(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

DxfValueKind DxfValueKindOf(int code) {
  if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
      (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
    return DxfValueKind::Real;
  if ((code >= 60 && code <= 99) || (code >= 160 && code <= 179) || (code >= 270 && code <= 289) ||
      (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 459) ||
      (code >= 1060 && code <= 1071))
    return DxfValueKind::Integer;
  return DxfValueKind::Text;
}

double DxfGroup::Number() const { return ParseReal(value).value_or(0.0); }

int DxfGroup::Integer() const {
  const long long v = ParseInteger(value).value_or(0);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

DxfTokens TokenizeDxf(std::string_view content) {
  DxfTokens out;
  // Some writers start a UTF-8 file with a byte-order mark; it is no part of the first group code.
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  // Roughly one group per 14 bytes in typical files; a guess that saves most regrowth.
  out.groups.reserve(content.size() / 14 + 16);
  LineCursor lines(content);
  auto fail = [&out](int line, std::string what) {
    out.error = std::move(what);
    out.errorLine = line;
    return out;
  };
  int lastLine = 0;
  while (!lines.AtEnd()) {
    const int codeLine = lines.Number();
    const std::string_view codeText = TrimDxf(lines.Next());
    lastLine = codeLine;
    if (codeText.empty()) {
      // Blank lines after the last group are harmless; a blank code line elsewhere is not.
      if (lines.OnlyBlanksLeft()) break;
      return fail(codeLine, "グループコードの行が空です");
    }
    int code = 0;
    const auto [ptr, ec] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
    if (ec != std::errc() || ptr != codeText.data() + codeText.size() || code < -5 || code > 1071)
      return fail(codeLine, "グループコードが整数ではありません: \"" + std::string(codeText.substr(0, 40)) + "\"");
    if (lines.AtEnd()) return fail(codeLine, "グループコードの後に値の行がありません（ファイルが途中で切れています）");
    std::string_view value = lines.Next();
    lastLine = codeLine + 1;
    const DxfValueKind kind = DxfValueKindOf(code);
    if (!(code == 1 || code == 3)) value = TrimDxf(value);
    if (kind == DxfValueKind::Real && !ParseReal(value))
      return fail(codeLine + 1, "グループ " + std::to_string(code) + " の値が数値ではありません: \"" +
                                    std::string(value.substr(0, 40)) + "\"");
    if (kind == DxfValueKind::Integer && !ParseInteger(value))
      return fail(codeLine + 1, "グループ " + std::to_string(code) + " の値が整数ではありません: \"" +
                                    std::string(value.substr(0, 40)) + "\"");
    out.groups.push_back(DxfGroup{code, value, codeLine});
    if (code == 0 && value == "EOF") return out;
  }
  return fail(lastLine == 0 ? 1 : lastLine, "EOF がありません（ファイルが途中で切れています）");
}

}  // namespace tovi
