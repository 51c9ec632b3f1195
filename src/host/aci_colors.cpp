// The ACI palette, generated from its scheme rather than stored as a table.
#include "host/aci_colors.h"

#include <cmath>

namespace tovi {

namespace {

Rgb Grey(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// HSV to RGB with the value as a 0–255 level; channels are truncated as the palette has them.
Rgb FromHsv(double hueDegrees, double saturation, double value) {
  const double h = hueDegrees / 60.0;
  const int sector = static_cast<int>(std::floor(h)) % 6;
  const double f = h - std::floor(h);
  const double p = value * (1.0 - saturation);
  const double q = value * (1.0 - saturation * f);
  const double t = value * (1.0 - saturation * (1.0 - f));
  double r = value, g = t, b = p;
  switch (sector) {
    case 0: r = value, g = t, b = p; break;
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    default: r = value, g = p, b = q; break;
  }
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

}  // namespace

Rgb AciToRgb(int aci) {
  switch (aci) {
    case 1: return {255, 0, 0};
    case 2: return {255, 255, 0};
    case 3: return {0, 255, 0};
    case 4: return {0, 255, 255};
    case 5: return {0, 0, 255};
    case 6: return {255, 0, 255};
    case 8: return Grey(128);
    case 9: return Grey(192);
    default: break;
  }
  if (aci >= 10 && aci <= 249) {
    static constexpr double kShade[5] = {255.0, 165.0, 127.0, 76.0, 38.0};
    const int hue = (aci - 10) / 10;
    const int row = (aci - 10) % 10;
    return FromHsv(hue * 15.0, row % 2 == 1 ? 0.5 : 1.0, kShade[row / 2]);
  }
  if (aci >= 250 && aci <= 255) {
    static constexpr int kGreys[6] = {51, 91, 132, 173, 214, 255};
    return Grey(kGreys[aci - 250]);
  }
  return Grey(255);  // 7, and anything unreadable, shows as the foreground colour
}

}  // namespace tovi
