// The city latitude list of the latitude combo box and the parsing of its lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

class Controls;

// "基準  ,36°00′" and the 47 prefectures, in the order of the combo box.
const std::vector<std::string>& BuiltInCityList();

// Lines of a "tovi_ido.txt" file (UTF-8 with or without a byte-order mark, or Shift-JIS; CR LF or
// LF; empty lines skipped). A file that is missing, unreadable or without a line gives the built-in list.
std::vector<std::string> LoadCityList(const std::filesystem::path& path);

// Cuts the text up to and including the first `start` again and again while `start` occurs, then
// returns the trimmed part before the first `end`; empty when `start` never occurs or `end` is missing
// from what remains.
std::string BetweenMarks(std::string_view start, std::string_view end, std::string_view text);

// Fills the latitude edits Edit3, Edit5, Edit23 from a city line, with "36", "00", "00" where a part is
// missing.
void ComboBox1Change(const std::string& line, Controls& controls);

}  // namespace tovi
