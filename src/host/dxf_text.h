// String encodings met in DXF files: the file's code page, \U+XXXX and \M+nXXXX escapes, MTEXT codes.
#pragma once

#include <string>
#include <string_view>

namespace tovi {

enum class DxfCodepage {
  Utf8,     // AC1021 (2007) and later
  Cp932,    // $DWGCODEPAGE ANSI_932 (Japanese)
  Latin1,   // ISO8859-1 and the DOS Western pages, taken byte for byte
  Unknown,  // nothing said: UTF-8 when the bytes are valid UTF-8, else CP932 (what Japanese files hold)
  // The Windows single-byte pages ANSI_1250 … ANSI_1258, in order.
  Cp1250,
  Cp1251,
  Cp1252,
  Cp1253,
  Cp1254,
  Cp1255,
  Cp1256,
  Cp1257,
  Cp1258,
};

// The encoding of strings in a file with these header values (either may be "").
DxfCodepage DxfCodepageFor(std::string_view acadver, std::string_view dwgcodepage);
// 1250 … 1258 for the Windows single-byte pages, else 0.
int WindowsSingleBytePage(DxfCodepage codepage);
// The $DWGCODEPAGE value a fresh file in this code page says: "ANSI_932", "ANSI_1250" … "ANSI_1258";
// "ANSI_1252" for Latin1.
std::string DxfCodepageName(DxfCodepage codepage);

// File bytes to UTF-8, escapes decoded (\U+XXXX in either hex case; \M+1XXXX as CP932); MTEXT
// contents also lose their formatting codes, before the escapes are decoded.
std::string DecodeDxfString(std::string_view raw, DxfCodepage codepage, bool mtext = false);

// MTEXT contents to plain text: \P becomes a line break, formatting codes and grouping braces go,
// stacked fractions read "a/b". Escapes such as \U+ stay for DecodeDxfString's later pass.
std::string PlainMText(std::string_view mtext);

// UTF-8 to file bytes: CP932 or the Windows single-byte page where it can hold the character, ASCII
// otherwise, everything else as \U+XXXX. Control characters become blanks, as a value line cannot hold
// them.
std::string EncodeDxfString(std::string_view utf8, DxfCodepage codepage);

// Plain text to MTEXT contents: line breaks become \P; backslashes and braces are escaped.
std::string EscapeMText(std::string_view text);

// One Unicode code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace tovi
