// Generated districts for the benchmarks: a square grid of rectangular buildings 8–20 m wide and deep,
// 6–45 m high, on 30 m plots. A fixed generator keeps every run on the same district.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/entity.h"
#include "model/acquired_entity.h"

namespace tovi::bench {

// The districts' own dice: every district of a size is the same from run to run and machine to machine.
struct DistrictDice {
  std::uint32_t seed = 12345;
  int operator()(int lo, int hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
  }
};

// Plots are laid out in a square of this many a side, enough for all the buildings.
inline int PlotsPerSide(int buildings) {
  int side = 1;
  while (side * side < buildings) ++side;
  return side;
}

struct BoxBuilding {
  double x, y, w, d, height;
};

inline std::vector<BoxBuilding> BoxDistrict(int buildings) {
  DistrictDice next;
  const int side = PlotsPerSide(buildings);
  std::vector<BoxBuilding> district;
  for (int i = 0; i < buildings; ++i) {
    const double x = (i % side) * 30000.0, y = (i / side) * 30000.0;
    const double w = next(8, 20) * 1000.0, d = next(8, 20) * 1000.0;
    district.push_back({x, y, w, d, next(6, 45) * 1000.0});
  }
  return district;
}

// As acquisition hands the buildings to the model: closed polylines with a thickness.
inline std::vector<AcquiredEntity> AcquiredDistrict(int buildings) {
  std::vector<AcquiredEntity> out;
  for (const BoxBuilding& b : BoxDistrict(buildings)) {
    AcquiredEntity e;
    e.className = kClassPolyline;
    e.handle = std::to_string(out.size() + 1);
    e.closed = true;
    e.thickness = b.height;
    e.coordinates = {b.x, b.y, b.x + b.w, b.y, b.x + b.w, b.y + b.d, b.x, b.y + b.d};
    out.push_back(std::move(e));
  }
  return out;
}

// The same as drawing entities on a layer, for runs that read a DXF file.
inline std::vector<Entity> DistrictEntities(int buildings, const std::string& layer) {
  std::vector<Entity> out;
  for (const BoxBuilding& b : BoxDistrict(buildings)) {
    Entity e = MakeLwPolyline(
        {{{b.x, b.y, 0}}, {{b.x + b.w, b.y, 0}}, {{b.x + b.w, b.y + b.d, 0}}, {{b.x, b.y + b.d, 0}}}, true);
    e.thickness = b.height;
    e.layer = layer;
    out.push_back(std::move(e));
  }
  return out;
}

// The scale districts: on the same 30 m plots, six in ten buildings boxes, two L-shapes and two boxes
// turned by 1-89°, as closed polylines with a thickness on `layer`.
inline std::vector<Entity> MixedDistrictEntities(int buildings, const std::string& layer) {
  DistrictDice next;
  const int side = PlotsPerSide(buildings);
  std::vector<Entity> out;
  out.reserve(static_cast<std::size_t>(buildings));
  for (int i = 0; i < buildings; ++i) {
    const double px = (i % side) * 30000.0, py = (i / side) * 30000.0;
    const double w = next(8, 20) * 1000.0, d = next(8, 20) * 1000.0;
    const double x = px + (28000.0 - w) / 2.0, y = py + (28000.0 - d) / 2.0;
    const double height = next(6, 45) * 1000.0;
    const int kind = next(0, 9);
    std::vector<PolyVertex> v;
    if (kind < 6) {
      v = {{{x, y, 0}}, {{x + w, y, 0}}, {{x + w, y + d, 0}}, {{x, y + d, 0}}};
    } else if (kind < 8) {
      const double cw = std::round(w / 2.0), cd = std::round(d / 2.0);
      v = {{{x, y, 0}},           {{x + w, y, 0}},          {{x + w, y + d - cd, 0}},
           {{x + w - cw, y + d - cd, 0}}, {{x + w - cw, y + d, 0}}, {{x, y + d, 0}}};
    } else {
      // Turned about the plot's centre, small enough to stay on the plot.
      const double angle = next(1, 89) * 3.14159265358979323846 / 180.0;
      const double cx = px + 14000.0, cy = py + 14000.0, half = std::min(w, d) * 0.45;
      const double c = std::cos(angle), s = std::sin(angle);
      for (const auto& [u, t] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
        v.push_back({{cx + half * (u * c - t * s), cy + half * (u * s + t * c), 0}});
      }
    }
    Entity e = MakeLwPolyline(std::move(v), true);
    e.thickness = height;
    e.layer = layer;
    out.push_back(std::move(e));
  }
  return out;
}

// One round tower 100 m across and 30 m high with `vertices` corners, its facade fluted (the radius
// alternates by 20 mm) so that no two neighbouring walls are collinear and every corner stays a corner.
inline Entity FlutedTowerEntity(int vertices, const std::string& layer) {
  std::vector<PolyVertex> v;
  v.reserve(static_cast<std::size_t>(vertices));
  for (int k = 0; k < vertices; ++k) {
    const double a = 2.0 * 3.14159265358979323846 * k / vertices;
    const double r = k % 2 == 0 ? 50000.0 : 49980.0;
    v.push_back({{r * std::cos(a), r * std::sin(a), 0}});
  }
  Entity e = MakeLwPolyline(std::move(v), true);
  e.thickness = 30000.0;
  e.layer = layer;
  return e;
}

// Closed lightweight polylines as acquisition hands them to the model.
inline std::vector<AcquiredEntity> AcquiredPolylines(const std::vector<Entity>& polylines) {
  std::vector<AcquiredEntity> out;
  out.reserve(polylines.size());
  for (const Entity& p : polylines) {
    AcquiredEntity e;
    e.className = kClassPolyline;
    e.handle = std::to_string(out.size() + 1);
    e.closed = p.closed;
    e.thickness = p.thickness;
    for (const PolyVertex& v : p.vertices) {
      e.coordinates.push_back(v.pt.x);
      e.coordinates.push_back(v.pt.y);
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace tovi::bench
