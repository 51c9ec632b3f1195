// ACI palette, colour and linetype resolution, screen dashes.
#include "app/render_style.h"

#include <cmath>

#include "host/aci_colors.h"
#include "host/drawing.h"
#include "host/linetypes.h"

namespace tovi {

QColor AciColor(int aci, CanvasTheme theme) {
  // 7 and unreadable numbers are the foreground colour, which follows the theme; the rest is the palette
  // every picture of the project shares.
  if (aci == 7 || aci < 1 || aci > 255) return theme == CanvasTheme::Dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  const Rgb c = AciToRgb(aci);
  return QColor(c.r, c.g, c.b);
}

std::string EffectiveLayer(const Entity& e, const Inherited& inherited) {
  // Layer "0" inside a block takes the reference's layer, as in the CAD program.
  return e.layer == "0" && !inherited.layer.empty() ? inherited.layer : e.layer.str();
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
  const double factor = e.linetypeScale() * (ltscale > 0 ? ltscale : 1.0);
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
