// Generated districts for the scale benchmarks: a square grid of 30 m plots, each with one building drawn
// as a closed polyline with a thickness on layer 建物: boxes, L-shapes and boxes turned by any angle, 8-20 m
// across and 6-45 m high. A fixed generator keeps every run on the same district. Millimetres.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/drawing.h"
#include "host/entity.h"

namespace tovi::benchdistrict {

inline constexpr const char* kLayer = "建物";

struct Building {
  std::vector<PolyVertex> outline;
  double height = 0.0;
};

class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : seed_(seed) {}
  int Next(int lo, int hi) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return lo + static_cast<int>((seed_ >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
  }

 private:
  std::uint32_t seed_;
};

inline std::vector<Building> District(int buildings, std::uint32_t seed = 12345) {
  Lcg rng(seed);
  int side = 1;
  while (side * side < buildings) ++side;
  std::vector<Building> district;
  district.reserve(static_cast<std::size_t>(buildings));
  for (int i = 0; i < buildings; ++i) {
    const double px = (i % side) * 30000.0, py = (i / side) * 30000.0;
    const double w = rng.Next(8, 20) * 1000.0, d = rng.Next(8, 20) * 1000.0;
    const double x = px + (28000.0 - w) / 2.0, y = py + (28000.0 - d) / 2.0;
    Building b;
    b.height = rng.Next(6, 45) * 1000.0;
    const int kind = rng.Next(0, 9);
    if (kind < 6) {
      b.outline = {{{x, y, 0}}, {{x + w, y, 0}}, {{x + w, y + d, 0}}, {{x, y + d, 0}}};
    } else if (kind < 8) {
      const double cw = std::round(w / 2.0), cd = std::round(d / 2.0);
      b.outline = {{{x, y, 0}},           {{x + w, y, 0}},      {{x + w, y + d - cd, 0}},
                   {{x + w - cw, y + d - cd, 0}}, {{x + w - cw, y + d, 0}}, {{x, y + d, 0}}};
    } else {
      // Turned about the plot's centre so that it stays inside the plot.
      const double angle = rng.Next(1, 89) * 3.14159265358979323846 / 180.0;
      const double cx = px + 14000.0, cy = py + 14000.0;
      const double half = std::min(w, d) * 0.45;
      const double c = std::cos(angle), s = std::sin(angle);
      for (const auto& [u, v] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
        b.outline.push_back({{cx + half * (u * c - v * s), cy + half * (u * s + v * c), 0}});
      }
    }
    district.push_back(std::move(b));
  }
  return district;
}

// One building of `vertices` corners: a round tower 100 m across whose facade is fluted (the radius
// alternates by 20 mm), so that no two neighbouring walls are collinear and every corner stays a corner.
inline std::vector<Building> HugeBuilding(int vertices) {
  Building b;
  b.height = 30000.0;
  b.outline.reserve(static_cast<std::size_t>(vertices));
  for (int k = 0; k < vertices; ++k) {
    const double a = 2.0 * 3.14159265358979323846 * k / vertices;
    const double r = k % 2 == 0 ? 50000.0 : 49980.0;
    b.outline.push_back({{r * std::cos(a), r * std::sin(a), 0}});
  }
  return {b};
}

// A drawing holding the buildings on their layer.
inline void AddToDrawing(Drawing& drawing, const std::vector<Building>& buildings) {
  Layer layer;
  layer.name = kLayer;
  layer.color = 3;
  drawing.AddLayer(layer);
  for (const Building& b : buildings) {
    Entity e = MakeLwPolyline(b.outline, true);
    e.layer = kLayer;
    e.thickness = b.height;
    drawing.AddEntity(std::move(e));
  }
}

}  // namespace tovi::benchdistrict
