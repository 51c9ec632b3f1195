// The range check of an acquisition: values no building has are refused before the model is touched,
// so that the engine never meets them.
#include <cmath>
#include <initializer_list>

#include "model/building_model.h"

namespace tovi {

namespace {

bool Sane(double v) { return std::fabs(v) <= kMaxBuildingCoordinate; }  // false for NaN too
bool Sane(const TAcadPoint& p) { return Sane(p.x) && Sane(p.y) && Sane(p.z); }

bool SaneEntity(const AcquiredEntity& e) {
  for (const TAcadPoint& p : {e.startPoint, e.endPoint, e.center, e.majorAxis, e.normal})
    if (!Sane(p)) return false;
  for (double v : {e.thickness, e.radius, e.elevation, e.radiusRatio})
    if (!Sane(v)) return false;
  // Angles and bulges only need to be numbers: angles are read within one turn.
  for (double v : {e.startAngle, e.endAngle})
    if (!std::isfinite(v)) return false;
  for (double v : e.coordinates)
    if (!Sane(v)) return false;
  for (double v : e.bulges)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

std::string AcquisitionRangeError(const std::vector<AcquiredEntity>& entities) {
  for (const AcquiredEntity& e : entities)
    if (!SaneEntity(e))
      return "図形 (ハンドル " + (e.handle.empty() ? std::string("なし") : e.handle) +
             ") の座標・厚さ・半径が範囲外か数値ではありません。絶対値 1e9 mm 以内の値にしてください";
  return "";
}

}  // namespace tovi
