// Colours and dash patterns of the drawing window: the CAD program's 256-colour index and the
// linetype patterns turned into screen dashes.
#pragma once

#include <QColor>
#include <QList>

#include <string>
#include <vector>

namespace tovi {

class Drawing;
struct Entity;

enum class CanvasTheme { Dark, Light };

// The RGB of an ACI colour number 1…255; 7 is white on the dark canvas and black on the light one.
QColor AciColor(int aci, CanvasTheme theme);

// What an entity inside a block reference inherits from that reference (already resolved).
struct Inherited {
  int color = 7;                // for BYBLOCK
  std::string layer;            // for entities on layer "0"; "" at the top level
  std::vector<double> pattern;  // for a BYBLOCK linetype
};

// The layer whose properties a BYLAYER entity takes: its own, or the reference's for layer "0".
std::string EffectiveLayer(const Entity& e, const Inherited& inherited);
// The ACI number an entity is drawn in (BYLAYER and BYBLOCK resolved).
int ResolveColor(const Drawing& drawing, const Entity& e, const Inherited& inherited);
// The linetype pattern of an entity in drawing units, scaled by its linetype scale and LTSCALE
// (BYLAYER and BYBLOCK resolved); empty = continuous.
std::vector<double> ResolvePattern(const Drawing& drawing, const Entity& e, const Inherited& inherited);

// A linetype pattern (drawing units: dash > 0, gap < 0, dot 0) scaled to pixels as a QPen dash
// pattern for a 1-px pen: alternating dash and gap lengths, starting with a dash. Empty (draw
// continuous) when the pattern is empty or its repeat would be shorter than a few pixels, which
// would only grey the line.
QList<qreal> ScreenDashes(const std::vector<double>& pattern, double pixelsPerUnit);

// Dashes shorter than this on screen merge into a solid line.
inline constexpr double kMinDashRepeatPixels = 4.0;

}  // namespace tovi
