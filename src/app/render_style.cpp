// ACI palette, colour and linetype resolution, screen dashes.
#include "app/render_style.h"

#include <cmath>

#include "host/drawing.h"
#include "host/linetypes.h"

namespace tovi {

QColor AciColor(int aci, CanvasTheme theme) {
  switch (aci) {
    case 1: return QColor(255, 0, 0);
    case 2: return QColor(255, 255, 0);
    case 3: return QColor(0, 255, 0);
    case 4: return QColor(0, 255, 255);
    case 5: return QColor(0, 0, 255);
    case 6: return QColor(255, 0, 255);
    case 7: return theme == CanvasTheme::Dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    case 8: return QColor(128, 128, 128);
    case 9: return QColor(192, 192, 192);
    default: break;
  }
  if (aci >= 250 && aci <= 255) {
    static const int greys[] = {51, 91, 132, 173, 214, 255};
    const int g = greys[aci - 250];
    return QColor(g, g, g);
  }
  if (aci >= 10 && aci <= 249) {
    // 24 hues 15° apart; within a hue, pairs of shades from bright to dark, the odd one half-saturated.
    static const int values[] = {255, 165, 127, 76, 38};
    const int hue = (aci / 10 - 1) * 15;
    const int shade = (aci % 10) / 2;
    const bool pale = (aci % 2) == 1;
    return QColor::fromHsv(hue, pale ? 127 : 255, values[shade]).toRgb();
  }
  return theme == CanvasTheme::Dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

std::string EffectiveLayer(const Entity& e, const Inherited& inherited) {
  // Layer "0" inside a block takes the reference's layer, as in the CAD program.
  return e.layer == "0" && !inherited.layer.empty() ? inherited.layer : e.layer;
}

int ResolveColor(const Drawing& drawing, const Entity& e, const Inherited& inherited) {
  if (e.color == kColorByBlock) return inherited.color;
  if (e.color == kColorByLayer) {
    const Layer* layer = drawing.FindLayer(EffectiveLayer(e, inherited));
    return layer != nullptr ? std::abs(layer->color) : 7;
  }
  return e.color;
}

std::vector<double> ResolvePattern(const Drawing& drawing, const Entity& e, const Inherited& inherited) {
  std::string name = e.linetype;
  if (SameName(name, "BYBLOCK")) return inherited.pattern;
  if (SameName(name, "BYLAYER") || name.empty()) {
    const Layer* layer = drawing.FindLayer(EffectiveLayer(e, inherited));
    name = layer != nullptr ? layer->linetype : "CONTINUOUS";
  }
  std::vector<double> pattern;
  if (const Linetype* lt = drawing.FindLinetype(name)) {
    pattern = lt->pattern;
  } else if (auto builtin = FindBuiltinLinetype(name)) {
    pattern = builtin->pattern;
  }
  double ltscale = 1.0;
  if (auto v = drawing.GetVariable("LTSCALE")) {
    try {
      ltscale = std::stod(*v);
    } catch (...) {
      ltscale = 1.0;
    }
  }
  const double factor = e.linetypeScale * (ltscale > 0 ? ltscale : 1.0);
  for (double& d : pattern) d *= factor;
  return pattern;
}

QList<qreal> ScreenDashes(const std::vector<double>& pattern, double pixelsPerUnit) {
  QList<qreal> dashes;
  double repeat = 0;
  for (double d : pattern) repeat += std::abs(d);
  if (pattern.empty() || repeat * pixelsPerUnit < kMinDashRepeatPixels) return dashes;
  // A dot is a dash of one pixel; consecutive dashes or gaps merge so the list alternates.
  bool wantDash = true;
  for (double d : pattern) {
    const bool isDash = d >= 0;
    const double px = d == 0 ? 1.0 : std::abs(d) * pixelsPerUnit;
    if (isDash != wantDash && !dashes.isEmpty()) {
      dashes.back() += px;
      continue;
    }
    if (isDash != wantDash) dashes.append(0.0);  // a pattern starting with a gap: a zero dash first
    dashes.append(px);
    wantDash = !isDash;
  }
  if (dashes.size() % 2 == 1) dashes.append(0.0);
  return dashes;
}

}  // namespace tovi
