// Text width estimates and the start point of aligned texts.
#include "host/text_metrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tovi {

namespace {

// How far below the baseline a text's bottom (its descenders) reaches, in heights: the bottom-aligned
// text stands this much above its alignment point.
constexpr double kDescentInHeights = 0.3;

}  // namespace

// The CAD program's %% codes as the characters they stand for.
std::string ExpandControlCodes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
      const char* glyph = c == 'd' ? "°" : c == 'c' ? "⌀" : c == 'p' ? "±" : c == '%' ? "%" : nullptr;
      if (glyph) {
        out += glyph;
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A rough width of the text in heights: full-width characters are square, the rest about half as wide.
double TextWidthInHeights(const std::string& text) {
  double w = 0.0, line = 0.0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      w = std::max(w, line);
      line = 0.0;
      ++i;
      continue;
    }
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    line += len >= 3 ? 1.0 : 0.6;
    i += len;
  }
  return std::max(w, line);
}

TAcadPoint AlignedTextStart(const Entity& e) {
  const bool leftBaseline = e.hAlign == TextHAlign::Left && e.vAlign == TextVAlign::Baseline;
  if (leftBaseline || e.hAlign == TextHAlign::Aligned || e.hAlign == TextHAlign::Fit) return e.position;
  const double w = TextWidthInHeights(ExpandControlCodes(e.text())) * e.height() * e.widthFactor();
  double dx = 0.0;
  if (e.hAlign == TextHAlign::Center || e.hAlign == TextHAlign::Middle) dx = -w / 2.0;
  if (e.hAlign == TextHAlign::Right) dx = -w;
  double dy = 0.0;
  if (e.hAlign == TextHAlign::Middle) {
    dy = -e.height() / 2.0;  // "middle" centres the text both ways, whatever the vertical alignment
  } else if (e.vAlign == TextVAlign::Bottom) {
    dy = kDescentInHeights * e.height();
  } else if (e.vAlign == TextVAlign::Middle) {
    dy = -e.height() / 2.0;
  } else if (e.vAlign == TextVAlign::Top) {
    dy = -e.height();
  }
  const double c = std::cos(e.rotation), s = std::sin(e.rotation);
  return {e.alignmentPoint().x + dx * c - dy * s, e.alignmentPoint().y + dx * s + dy * c, e.alignmentPoint().z};
}

}  // namespace tovi
