// Text encodings met in drawings and settings: UTF-8 inside, CP932 (Windows Shift-JIS) at the edges.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovi {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Decodes CP932 as Windows does; a byte or pair without a mapping becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// Encodes UTF-8 as CP932; nothing when the input is not UTF-8 or holds a character CP932 lacks.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// Text files of this tool come from Windows or from here: UTF-8 with or without a byte-order mark,
// or CP932 when the bytes are not UTF-8. Returns UTF-8 without the mark.
std::string DecodeUtf8OrCp932(std::string_view bytes);

}  // namespace tovi
