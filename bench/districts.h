// Generated districts for the benchmarks: a square grid of rectangular buildings 8–20 m wide and deep,
// 6–45 m high, on 30 m plots. A fixed generator keeps every run on the same district.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/entity.h"
#include "model/acquired_entity.h"

namespace tovi::bench {

struct BoxBuilding {
  double x, y, w, d, height;
};

inline std::vector<BoxBuilding> BoxDistrict(int buildings) {
  std::uint32_t seed = 12345;
  const auto next = [&](int lo, int hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
  };
  int side = 1;
  while (side * side < buildings) ++side;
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

}  // namespace tovi::bench
