// Sheets of drawing items and how they go into the host.
#include "sky/sky_sheet.h"

#include <cmath>
#include <cstdio>

#include "host/automation.h"

namespace tovi {

namespace {

TAcadPoint Place(const TAcadPoint& p, const SheetPlacement& placement) {
  // Turning counter-clockwise by ρ is RotatePoint's clockwise turn by −ρ.
  const TAcadPoint q = placement.rotation != 0.0 ? RotatePoint(p, -placement.rotation) : p;
  return {q.x + placement.offset.x, q.y + placement.offset.y, 0.0};
}

void DrawText(AcadBlock& target, const SheetItem& item, const TAcadPoint& at) {
  AcadEntity e = target.AddText(item.text, at, item.height);
  e.SetLayer(item.layer);
  e.SetScaleFactor(item.widthFactor);
  if (item.rotation != 0.0) e.SetRotation(item.rotation);
  if (item.hAlign == acHorizontalAlignmentLeft && item.vAlign == acVerticalAlignmentBaseline) return;
  e.SetHorizontalAlignment(item.hAlign);
  e.SetVerticalAlignment(item.vAlign);
  e.SetTextAlignmentPoint(at);
}

}  // namespace

void Sheet::Line(const std::string& layer, const TAcadPoint& a, const TAcadPoint& b, const std::string& linetype) {
  SheetItem item;
  item.kind = SheetItem::Kind::Line;
  item.layer = layer;
  item.a = a;
  item.b = b;
  item.linetype = linetype;
  items.push_back(std::move(item));
}

void Sheet::Circle(const std::string& layer, const TAcadPoint& centre, double radius, const std::string& linetype) {
  SheetItem item;
  item.kind = SheetItem::Kind::Circle;
  item.layer = layer;
  item.a = centre;
  item.radius = radius;
  item.linetype = linetype;
  items.push_back(std::move(item));
}

void Sheet::Polyline(const std::string& layer, std::vector<TAcadPoint> points) {
  SheetItem item;
  item.kind = SheetItem::Kind::Polyline;
  item.layer = layer;
  item.points = std::move(points);
  items.push_back(std::move(item));
}

SheetItem& Sheet::Text(const std::string& layer, const std::string& text, const TAcadPoint& at, double height,
                       double widthFactor, int hAlign, int vAlign) {
  SheetItem item;
  item.kind = SheetItem::Kind::Text;
  item.layer = layer;
  item.text = text;
  item.a = at;
  item.height = height;
  item.widthFactor = widthFactor;
  item.hAlign = hAlign;
  item.vAlign = vAlign;
  items.push_back(std::move(item));
  return items.back();
}

void Sheet::Append(const Sheet& other) { items.insert(items.end(), other.items.begin(), other.items.end()); }

void DrawSheet(AcadBlock& target, const Sheet& sheet, const SheetPlacement& placement) {
  for (const SheetItem& item : sheet.items) {
    switch (item.kind) {
      case SheetItem::Kind::Line: {
        AcadEntity e = target.AddLine(Place(item.a, placement), Place(item.b, placement));
        e.SetLayer(item.layer);
        if (!item.linetype.empty()) e.SetLinetype(item.linetype);
        break;
      }
      case SheetItem::Kind::Circle: {
        AcadEntity e = target.AddCircle(Place(item.a, placement), item.radius);
        e.SetLayer(item.layer);
        if (!item.linetype.empty()) e.SetLinetype(item.linetype);
        break;
      }
      case SheetItem::Kind::Polyline: {
        // The host takes a polyline of two vertices at least.
        if (item.points.size() < 2) break;
        std::vector<double> xy;
        xy.reserve(item.points.size() * 2);
        for (const TAcadPoint& p : item.points) {
          const TAcadPoint q = Place(p, placement);
          xy.push_back(q.x);
          xy.push_back(q.y);
        }
        target.AddLightWeightPolyline(xy).SetLayer(item.layer);
        break;
      }
      case SheetItem::Kind::Text:
        DrawText(target, item, Place(item.a, placement));
        break;
    }
  }
}

std::string Fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

}  // namespace tovi
