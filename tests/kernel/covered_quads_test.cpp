#include "kernel/covered_quads.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovi {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CoveredQuadsTest, HoldsOnlyWhatLiesAMarginInside) {
  CoveredQuads quads;
  quads.Add({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0});  // counter-clockwise
  quads.Add({20, 0, 0}, {20, 10, 0}, {30, 10, 0}, {30, 0, 0});  // clockwise
  quads.Freeze(1.0);
  struct Case {
    TAcadPoint p, q;
    bool held;
  };
  const Case cases[] = {
      {{5, 5, 0}, {5, 5, 0}, true},        {{1.01, 5, 0}, {8.99, 5, 0}, true},
      {{0.99, 5, 0}, {5, 5, 0}, false},    {{5, 5, 0}, {5, 9.5, 0}, false},
      {{21.5, 2, 0}, {28.5, 8, 0}, true},  {{5, 5, 0}, {25, 5, 0}, false},  // one end in each
      {{-5, 5, 0}, {-4, 5, 0}, false},     {{kNaN, 5, 0}, {5, 5, 0}, false},
      {{5, 5, 0}, {5, kNaN, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quads.Holds(c.p, c.q), c.held) << c.p.x << "," << c.p.y << " - " << c.q.x << "," << c.q.y;
  }
}

// Each shape with a point that a quadrilateral taken at its word would hold.
TEST(CoveredQuadsTest, PassesOverWhatCouldHoldWrongly) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    TAcadPoint v[4];
    TAcadPoint probe;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, {8, 5, 0}},    // crossed sides
      {{{0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {0, 10, 0}}, {2.5, 2.5, 0}},  // a dent: not convex
      {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 0}}, {7, 3, 0}},   // a side of no length
      {{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 10, 0}}, {5, 3, 0}},     // three corners in a line
      {{{0, 0, 0}, {10, 0, 0}, {10, kNaN, 0}, {0, 10, 0}}, {5, 5, 0}},
      {{{0, 0, 0}, {kInf, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {5, 5, 0}},
      {{{0, 0, 0}, {1.5, 0, 0}, {1.5, 10, 0}, {0, 10, 0}}, {0.75, 5, 0}},  // narrower than two margins
  };
  for (const Case& c : cases) {
    CoveredQuads quads;
    quads.Add(c.v[0], c.v[1], c.v[2], c.v[3]);
    quads.Freeze(1.0);
    EXPECT_FALSE(quads.Holds(c.probe, c.probe)) << c.probe.x << "," << c.probe.y;
  }
}

}  // namespace
}  // namespace tovi
