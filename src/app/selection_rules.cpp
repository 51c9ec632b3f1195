// Click and box selection on the host's plan geometry.
#include "app/selection_rules.h"

#include <algorithm>
#include <limits>

#include "host/interaction_geometry.h"

namespace tovi {
namespace {

TAcadPoint P(QPointF p) { return TAcadPoint{p.x(), p.y(), 0.0}; }

}  // namespace

BoxMode BoxModeFor(QPointF startScreen, QPointF endScreen) {
  return endScreen.x() >= startScreen.x() ? BoxMode::Window : BoxMode::Crossing;
}

bool IsVisible(const Drawing& drawing, const Entity& e) {
  const Layer* layer = drawing.FindLayer(e.layer);
  return layer == nullptr || (!layer->off && !layer->frozen);
}

bool PassesFilter(const Entity& e, const std::vector<std::string>& typeFilter) {
  if (typeFilter.empty()) return true;
  const std::string name = e.DxfName();
  return std::find(typeFilter.begin(), typeFilter.end(), name) != typeFilter.end();
}

std::vector<ObjectId> SelectInBox(const Drawing& drawing, QPointF cornerA, QPointF cornerB, BoxMode mode,
                                  const std::vector<std::string>& typeFilter) {
  const PlanWindow window = PlanWindow::FromCorners(P(cornerA), P(cornerB));
  std::vector<ObjectId> ids;
  for (ObjectId id : drawing.ModelSpace()) {
    const Entity* e = drawing.Find(id);
    if (e == nullptr || !IsVisible(drawing, *e) || !PassesFilter(*e, typeFilter)) continue;
    const bool hit = mode == BoxMode::Window ? InsideWindow(drawing, *e, window) : TouchesWindow(drawing, *e, window);
    if (hit) ids.push_back(id);
  }
  return ids;
}

ObjectId PickNearest(const Drawing& drawing, QPointF world, double tolerance,
                     const std::vector<std::string>& typeFilter) {
  ObjectId best = kNoObject;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (ObjectId id : drawing.ModelSpace()) {
    const Entity* e = drawing.Find(id);
    if (e == nullptr || !IsVisible(drawing, *e) || !PassesFilter(*e, typeFilter)) continue;
    const double d = PlanDistance(drawing, *e, P(world));
    // "<=" so that of two equally near entities the one drawn last, which lies on top, is taken.
    if (d <= tolerance && d <= bestDistance) {
      best = id;
      bestDistance = d;
    }
  }
  return best;
}

QRectF DrawingExtents(const Drawing& drawing) {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  for (ObjectId id : drawing.ModelSpace()) {
    const Entity* e = drawing.Find(id);
    if (e == nullptr || !IsVisible(drawing, *e)) continue;
    for (const auto& line : PlanOutline(drawing, *e)) {
      for (const TAcadPoint& p : line) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
      }
    }
  }
  if (minX > maxX) return {};
  return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

}  // namespace tovi
