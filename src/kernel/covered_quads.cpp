#include "kernel/covered_quads.h"

#include <algorithm>
#include <cmath>

namespace tovi {

namespace {

double Cross(const TAcadPoint& o, const TAcadPoint& a, const TAcadPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

void CoveredQuads::Clear() {
  corners_.clear();
  quads_.clear();
  start_.clear();
  items_.clear();
  nx_ = ny_ = 0;
}

void CoveredQuads::Add(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c, const TAcadPoint& d) {
  const TAcadPoint v[4] = {a, b, c, d};
  for (const TAcadPoint& p : v) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  }
  // Every corner must turn the same way, clearly: a sliver or a fold holds nothing worth the risk.
  int sign = 0;
  for (int k = 0; k < 4; ++k) {
    const TAcadPoint& o = v[k];
    const TAcadPoint& p = v[(k + 1) % 4];
    const TAcadPoint& q = v[(k + 2) % 4];
    const double turn = Cross(o, p, q);
    const double scale = Distance2D(o, p) * Distance2D(p, q);
    if (!(std::fabs(turn) > 1e-6 * scale) || !(scale > 0.0)) return;
    const int s = turn > 0.0 ? 1 : -1;
    if (sign != 0 && s != sign) return;
    sign = s;
  }
  if (sign > 0) {
    corners_.insert(corners_.end(), {a, b, c, d});
  } else {
    corners_.insert(corners_.end(), {d, c, b, a});
  }
}

void CoveredQuads::Freeze(double margin) {
  quads_.clear();
  start_.clear();
  items_.clear();
  nx_ = ny_ = 0;
  double magnitude = 0.0;
  double longest = 0.0;
  cos_ = 1.0;
  sin_ = 0.0;
  for (std::size_t at = 0; at < corners_.size(); ++at) {
    const TAcadPoint& p = corners_[at];
    const TAcadPoint& q = corners_[at % 4 == 3 ? at - 3 : at + 1];
    magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
    const double len = Distance2D(p, q);
    if (len > longest) {
      longest = len;
      cos_ = (q.x - p.x) / len;
      sin_ = (q.y - p.y) / len;
    }
  }
  const double m = margin + 1e-9 * magnitude;
  double sumU = 0.0, sumV = 0.0;
  for (std::size_t at = 0; at + 4 <= corners_.size(); at += 4) {
    const TAcadPoint* v = &corners_[at];
    Quad q{};
    // A disc of the margin round a held point fits inside the quadrilateral, so inside its box in any frame;
    // a point the turn's rounding puts just outside is merely not held.
    q.umin = std::min({U(v[0]), U(v[1]), U(v[2]), U(v[3])}) + m;
    q.vmin = std::min({V(v[0]), V(v[1]), V(v[2]), V(v[3])}) + m;
    q.umax = std::max({U(v[0]), U(v[1]), U(v[2]), U(v[3])}) - m;
    q.vmax = std::max({V(v[0]), V(v[1]), V(v[2]), V(v[3])}) - m;
    if (!(q.umin < q.umax && q.vmin < q.vmax)) continue;
    for (int k = 0; k < 4; ++k) {
      const TAcadPoint& s = v[k];
      const TAcadPoint& e = v[(k + 1) % 4];
      const double len = Distance2D(s, e);
      q.nx[k] = -(e.y - s.y) / len;
      q.ny[k] = (e.x - s.x) / len;
      q.c[k] = q.nx[k] * s.x + q.ny[k] * s.y + m;
    }
    sumU += q.umax - q.umin;
    sumV += q.vmax - q.vmin;
    quads_.push_back(q);
  }
  corners_.clear();
  if (quads_.empty()) return;
  double umin = quads_[0].umin, vmin = quads_[0].vmin, umax = quads_[0].umax, vmax = quads_[0].vmax;
  for (const Quad& q : quads_) {
    umin = std::min(umin, q.umin);
    vmin = std::min(vmin, q.vmin);
    umax = std::max(umax, q.umax);
    vmax = std::max(vmax, q.vmax);
  }
  const double n = static_cast<double>(quads_.size());
  const double w = umax - umin, h = vmax - vmin;
  // Cells about as long and as wide as a quadrilateral's box, coarsened while there are too many of them
  // or the registrations grow out of bounds.
  double cu = std::max({sumU / n, w / 4096.0, 1e-300});
  double cv = std::max({sumV / n, h / 4096.0, 1e-300});
  for (;;) {
    const double cols = std::floor(w / cu) + 1.0, rows = std::floor(h / cv) + 1.0;
    double registrations = 0.0;
    for (const Quad& q : quads_) {
      registrations += (std::floor((q.umax - umin) / cu) - std::floor((q.umin - umin) / cu) + 1.0) *
                       (std::floor((q.vmax - vmin) / cv) - std::floor((q.vmin - vmin) / cv) + 1.0);
    }
    if ((cols * rows <= 4.0 * n + 16.0 && registrations <= 8.0 * n) || (cols <= 1.0 && rows <= 1.0)) {
      nx_ = static_cast<std::size_t>(cols);
      ny_ = static_cast<std::size_t>(rows);
      break;
    }
    cu *= 1.25;
    cv *= 1.25;
  }
  u0_ = umin;
  v0_ = vmin;
  cellU_ = cu;
  cellV_ = cv;
  start_.assign(nx_ * ny_ + 1, 0);
  auto each = [&](const Quad& q, auto&& f) {
    const std::size_t c0 = CellOf(q.umin, q.vmin), c1 = CellOf(q.umax, q.vmax);
    const std::size_t col0 = c0 % nx_, row0 = c0 / nx_, col1 = c1 % nx_, row1 = c1 / nx_;
    for (std::size_t r = row0; r <= row1; ++r) {
      for (std::size_t c = col0; c <= col1; ++c) f(r * nx_ + c);
    }
  };
  for (const Quad& q : quads_) each(q, [&](std::size_t at) { ++start_[at + 1]; });
  for (std::size_t k = 0; k + 1 < start_.size(); ++k) start_[k + 1] += start_[k];
  items_.resize(start_.back());
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t k = 0; k < quads_.size(); ++k) {
    each(quads_[k], [&](std::size_t at) { items_[fill[at]++] = static_cast<std::uint32_t>(k); });
  }
}

std::size_t CoveredQuads::CellOf(double u, double v) const {
  auto clamped = [](double x, std::size_t count) -> std::size_t {
    if (!(x > 0.0)) return 0;
    return x >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(x);
  };
  return clamped((v - v0_) / cellV_, ny_) * nx_ + clamped((u - u0_) / cellU_, nx_);
}

bool CoveredQuads::Holds(const TAcadPoint& p, const TAcadPoint& q) const {
  if (quads_.empty()) return false;
  const double pu = U(p), pv = V(p), qu = U(q), qv = V(q);
  const std::size_t cell = CellOf(pu, pv);
  for (std::uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
    const Quad& quad = quads_[items_[k]];
    if (!(pu >= quad.umin && pu <= quad.umax && pv >= quad.vmin && pv <= quad.vmax)) continue;
    if (!(qu >= quad.umin && qu <= quad.umax && qv >= quad.vmin && qv <= quad.vmax)) continue;
    if (Inside(quad, p) && Inside(quad, q)) return true;
  }
  return false;
}

}  // namespace tovi
