// Convex quadrilaterals whose whole inside is known to be covered by the union being outlined: a segment
// that lies deep inside one of them can be no part of an outer outline, nor touch one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/large_pages.h"
#include "kernel/point.h"

namespace tovi {

class CoveredQuads {
 public:
  void Clear();
  // Corners in order round the quadrilateral. Degenerate, non-convex or non-finite ones are passed over.
  void Add(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c, const TAcadPoint& d);
  // Indexes what was added; `margin` is the least distance from every side a held point keeps, enlarged by
  // a share of the coordinates' magnitude for rounding.
  void Freeze(double margin);
  bool empty() const { return quads_.empty(); }
  std::size_t size() const { return quads_.size(); }

  // p and q both lie inside one quadrilateral, at least the margin from each of its sides.
  bool Holds(const TAcadPoint& p, const TAcadPoint& q) const;

 private:
  // The inside is where nx * x + ny * y >= c for all four sides (unit inward normals, margin included).
  // The box is that of the shrunk quadrilateral in the grid's frame, turned to the longest side: wall
  // shadows are long parallelograms along the sun, which a box in the plan's axes would cover badly.
  struct Quad {
    double umin, vmin, umax, vmax;
    double nx[4], ny[4], c[4];
  };
  static bool Inside(const Quad& q, const TAcadPoint& p) {
    for (int k = 0; k < 4; ++k) {
      if (!(q.nx[k] * p.x + q.ny[k] * p.y >= q.c[k])) return false;
    }
    return true;
  }
  double U(const TAcadPoint& p) const { return p.x * cos_ + p.y * sin_; }
  double V(const TAcadPoint& p) const { return p.y * cos_ - p.x * sin_; }
  std::size_t CellOf(double u, double v) const;

  std::vector<TAcadPoint> corners_;  // four per quadrilateral until Freeze
  std::vector<Quad> quads_;
  double cos_ = 1.0, sin_ = 0.0;
  double u0_ = 0.0, v0_ = 0.0, cellU_ = 1.0, cellV_ = 1.0;
  std::size_t nx_ = 0, ny_ = 0;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> items_;
};

}  // namespace tovi
