// The ACI colour numbers of the drawing as RGB, for every picture the project renders itself.
#pragma once

#include <cstdint>

namespace tovi {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// ACI 1…255 on a dark background (7 is white); anything else gives white. 1–9 are the named colours, 10–249
// 24 hues in 15° steps at five shades, full and half saturated, 250–255 six greys.
Rgb AciToRgb(int aci);

}  // namespace tovi
