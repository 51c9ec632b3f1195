// Reading a selected entity's properties for the acquisition.
#include "model/read_acquired.h"

namespace tovi {

namespace {

void ReadPolyline(const AcadEntity& entity, AcquiredEntity& e, bool withBulges) {
  e.handle = entity.Handle();
  e.closed = entity.Closed();
  e.coordinates = entity.Coordinates();
  if (!withBulges) return;
  const std::size_t stride = e.className == kClassPolyline ? 2 : 3;
  const int vertices = static_cast<int>(e.coordinates.size() / stride);
  e.bulges.reserve(vertices);
  for (int i = 0; i < vertices; ++i) e.bulges.push_back(entity.GetBulge(i));
}

}  // namespace

AcquiredEntity ReadAcquiredEntity(const AcadEntity& entity) {
  AcquiredEntity e;
  e.className = entity.ObjectName();
  const std::string& kind = e.className;
  if (kind == kClassLine) {
    e.startPoint = entity.StartPoint();
    e.endPoint = entity.EndPoint();
    e.thickness = entity.Thickness();
    e.normal = entity.Normal();
  } else if (kind == kClassCircle || kind == kClassArc) {
    e.center = entity.Center();
    e.radius = entity.Radius();
    e.thickness = entity.Thickness();
    if (kind == kClassArc) {
      e.startAngle = entity.StartAngle();
      e.endAngle = entity.EndAngle();
    }
    e.normal = entity.Normal();
  } else if (kind == kClassEllipse) {
    e.center = entity.Center();
    e.radiusRatio = entity.RadiusRatio();
    e.majorAxis = entity.MajorAxis();
    e.startAngle = entity.StartAngle();
    e.endAngle = entity.EndAngle();
    e.normal = entity.Normal();
  } else if (kind == kClassPolyline || kind == kClass2dPolyline) {
    e.normal = entity.Normal();
    e.elevation = entity.Elevation();
    e.thickness = entity.Thickness();
    ReadPolyline(entity, e, true);
  } else if (kind == kClass3dPolyline) {
    // A 3D polyline has neither normal, elevation, thickness nor bulges: the model takes defaults.
    ReadPolyline(entity, e, false);
  }
  return e;
}

}  // namespace tovi
