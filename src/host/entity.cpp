// Entity kind names, factories and the polyline area.
#include "host/entity.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "host/dxf_source.h"

namespace tovi {

EntityHandle::EntityHandle(std::string_view text) : value_(ParseHandle(text).value_or(0)) {}

std::string EntityHandle::str() const { return value_ ? FormatHandle(value_) : std::string(); }

const char* ObjectNameOf(EntityKind kind) {
  switch (kind) {
    case EntityKind::Line: return "AcDbLine";
    case EntityKind::Circle: return "AcDbCircle";
    case EntityKind::Arc: return "AcDbArc";
    case EntityKind::Ellipse: return "AcDbEllipse";
    case EntityKind::LwPolyline: return "AcDbPolyline";
    case EntityKind::Polyline2d: return "AcDb2dPolyline";
    case EntityKind::Polyline3d: return "AcDb3dPolyline";
    case EntityKind::Text: return "AcDbText";
    case EntityKind::Insert: return "AcDbBlockReference";
    case EntityKind::Point: return "AcDbPoint";
    case EntityKind::Face3d: return "AcDbFace";
  }
  return "";
}

const char* DxfNameOf(EntityKind kind) {
  switch (kind) {
    case EntityKind::Line: return "LINE";
    case EntityKind::Circle: return "CIRCLE";
    case EntityKind::Arc: return "ARC";
    case EntityKind::Ellipse: return "ELLIPSE";
    case EntityKind::LwPolyline: return "LWPOLYLINE";
    case EntityKind::Polyline2d:
    case EntityKind::Polyline3d: return "POLYLINE";
    case EntityKind::Text: return "TEXT";
    case EntityKind::Insert: return "INSERT";
    case EntityKind::Point: return "POINT";
    case EntityKind::Face3d: return "3DFACE";
  }
  return "";
}

const InternedName& DefaultLayerName() {
  static const InternedName name("0");
  return name;
}

const InternedName& DefaultLinetypeName() {
  static const InternedName name("BYLAYER");
  return name;
}

const InternedName& DefaultStyleName() {
  static const InternedName name("STANDARD");
  return name;
}

bool Entity::IsPolyline() const {
  return kind == EntityKind::LwPolyline || kind == EntityKind::Polyline2d || kind == EntityKind::Polyline3d;
}

namespace {
Entity Of(EntityKind kind) {
  Entity e;
  e.kind = kind;
  return e;
}
}  // namespace

Entity MakeLine(const TAcadPoint& start, const TAcadPoint& end) {
  Entity e = Of(EntityKind::Line);
  e.start = start;
  e.end = end;
  return e;
}

Entity MakeCircle(const TAcadPoint& center, double radius) {
  Entity e = Of(EntityKind::Circle);
  e.center = center;
  e.radius = radius;
  return e;
}

Entity MakeArc(const TAcadPoint& center, double radius, double startAngle, double endAngle) {
  Entity e = Of(EntityKind::Arc);
  e.center = center;
  e.radius = radius;
  e.startAngle = startAngle;
  e.endAngle = endAngle;
  return e;
}

Entity MakeEllipse(const TAcadPoint& center, const TAcadPoint& majorAxis, double ratio, double startParam,
                   double endParam) {
  Entity e = Of(EntityKind::Ellipse);
  e.center = center;
  e.majorAxis() = majorAxis;
  e.ratio() = ratio;
  e.startAngle = startParam;
  e.endAngle = endParam;
  return e;
}

Entity MakeLwPolyline(std::vector<PolyVertex> vertices, bool closed, double elevation) {
  Entity e = Of(EntityKind::LwPolyline);
  e.vertices = std::move(vertices);
  e.closed = closed;
  e.elevation = elevation;
  return e;
}

Entity MakePolyline2d(std::vector<PolyVertex> vertices, bool closed, double elevation) {
  Entity e = MakeLwPolyline(std::move(vertices), closed, elevation);
  e.kind = EntityKind::Polyline2d;
  return e;
}

Entity MakePolyline3d(std::vector<TAcadPoint> points, bool closed) {
  Entity e = Of(EntityKind::Polyline3d);
  for (const TAcadPoint& p : points) e.vertices.push_back({p, 0.0});
  e.closed = closed;
  return e;
}

Entity MakeText(std::string text, const TAcadPoint& position, double height, double rotation) {
  Entity e = Of(EntityKind::Text);
  e.text() = std::move(text);
  e.position = position;
  e.alignmentPoint() = position;
  e.height() = height;
  e.rotation = rotation;
  return e;
}

Entity MakeInsert(InternedName blockName, const TAcadPoint& position, const TAcadPoint& scale, double rotation) {
  Entity e = Of(EntityKind::Insert);
  e.blockName() = std::move(blockName);
  e.position = position;
  e.scale() = scale;
  e.rotation = rotation;
  return e;
}

Entity MakePoint(const TAcadPoint& position) {
  Entity e = Of(EntityKind::Point);
  e.position = position;
  return e;
}

Entity MakeFace3d(const TAcadPoint& c0, const TAcadPoint& c1, const TAcadPoint& c2, const TAcadPoint& c3) {
  Entity e = Of(EntityKind::Face3d);
  e.corners[0] = c0;
  e.corners[1] = c1;
  e.corners[2] = c2;
  e.corners[3] = c3;
  return e;
}

double PolylineArea(const Entity& e) {
  if (!e.IsPolyline() || e.vertices.size() < 2) return 0.0;
  const std::size_t n = e.vertices.size();
  double twice = 0.0;  // twice the signed area of the straight polygon
  double arcs = 0.0;   // signed areas of the circular segments between chord and arc
  for (std::size_t i = 0; i < n; ++i) {
    const PolyVertex& a = e.vertices[i];
    const PolyVertex& b = e.vertices[(i + 1) % n];
    twice += a.pt.x * b.pt.y - b.pt.x * a.pt.y;
    if (a.bulge == 0.0) continue;
    // A positive bulge turns counter-clockwise, so its arc lies right of the chord: outside a
    // counter-clockwise outline, adding area; the segment formula's odd sign does the rest.
    const double theta = 4.0 * std::atan(a.bulge);
    const double chord2 = (b.pt.x - a.pt.x) * (b.pt.x - a.pt.x) + (b.pt.y - a.pt.y) * (b.pt.y - a.pt.y);
    const double s = std::sin(theta / 2.0);
    if (s == 0.0) continue;
    const double r2 = chord2 / (4.0 * s * s);
    arcs += 0.5 * r2 * (theta - std::sin(theta));
  }
  return std::fabs(0.5 * twice + arcs);
}

}  // namespace tovi
