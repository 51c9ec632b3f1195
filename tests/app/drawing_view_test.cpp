// The drawing window's pure parts: the view transform, box and click selection, colours and dashes.
#include <gtest/gtest.h>

#include <cmath>

#include "app/render_style.h"
#include "app/selection_rules.h"
#include "app/view_transform.h"
#include "host/drawing.h"

namespace tovi {
namespace {

struct TransformRow {
  const char* name;
  double scale;
  QPointF center;
  QPointF world;
  QPointF screen;  // on a 200 × 100 canvas
};

TEST(ViewTransform, MapsWorldToScreenAtSeveralZooms) {
  const TransformRow rows[] = {
      {"centre at any zoom", 3.0, {10, 20}, {10, 20}, {100, 50}},
      {"unit scale, y flips", 1.0, {0, 0}, {10, 10}, {110, 40}},
      {"zoomed out (1/1000)", 0.001, {5000, -2000}, {15000, -12000}, {110, 60}},
      {"zoomed in (x50)", 50.0, {1.5, 1.5}, {1.0, 2.0}, {75, 25}},
  };
  for (const auto& r : rows) {
    ViewTransform v;
    v.setViewport({200, 100});
    v.setScale(r.scale);
    v.setCenter(r.center);
    const QPointF s = v.WorldToScreen(r.world);
    EXPECT_NEAR(s.x(), r.screen.x(), 1e-9) << r.name;
    EXPECT_NEAR(s.y(), r.screen.y(), 1e-9) << r.name;
    const QPointF back = v.ScreenToWorld(s);
    EXPECT_NEAR(back.x(), r.world.x(), 1e-9 * std::max(1.0, std::abs(r.world.x()))) << r.name;
    EXPECT_NEAR(back.y(), r.world.y(), 1e-9 * std::max(1.0, std::abs(r.world.y()))) << r.name;
    // The painter's transform agrees with the point mapping.
    const QPointF t = v.ToScreen().map(r.world);
    EXPECT_NEAR(t.x(), s.x(), 1e-6) << r.name;
    EXPECT_NEAR(t.y(), s.y(), 1e-6) << r.name;
  }
}

TEST(ViewTransform, WheelZoomKeepsThePointUnderTheCursor) {
  ViewTransform v;
  v.setViewport({640, 480});
  v.setScale(0.5);
  v.setCenter({1000, 2000});
  const QPointF cursor(123, 400);
  const QPointF before = v.ScreenToWorld(cursor);
  for (double factor : {1.25, 1.25, 0.8, 10.0, 0.01}) {
    v.ZoomAbout(cursor, factor);
    const QPointF after = v.ScreenToWorld(cursor);
    EXPECT_NEAR(after.x(), before.x(), 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1e-6);
  }
  EXPECT_NEAR(v.scale(), 0.5 * 1.25 * 1.25 * 0.8 * 10 * 0.01, 1e-12);
  // Nonsense factors change nothing; the scale stays inside its bounds.
  v.ZoomAbout(cursor, 0.0);
  v.ZoomAbout(cursor, std::nan(""));
  EXPECT_NEAR(v.scale(), 0.0625, 1e-12);
  v.ZoomAbout(cursor, 1e30);
  EXPECT_EQ(v.scale(), ViewTransform::kMaxScale);
}

TEST(ViewTransform, PanAndFitExtents) {
  ViewTransform v;
  v.setViewport({200, 100});
  v.setScale(2.0);
  const QPointF grabbed = v.ScreenToWorld({50, 50});
  v.PanBy({30, -10});
  const QPointF moved = v.WorldToScreen(grabbed);
  EXPECT_NEAR(moved.x(), 80, 1e-9);
  EXPECT_NEAR(moved.y(), 40, 1e-9);

  // A wide box fills the width less the margins; a point box keeps a usable scale.
  v.FitExtents(QRectF(QPointF(0, 0), QPointF(1000, 10)), 0.05);
  EXPECT_NEAR(v.scale(), 180.0 / 1000.0, 1e-12);
  EXPECT_NEAR(v.center().x(), 500, 1e-9);
  v.FitExtents(QRectF(QPointF(7, 7), QPointF(7, 7)));
  EXPECT_EQ(v.scale(), 1.0);
  EXPECT_EQ(v.center(), QPointF(7, 7));
  v.FitExtents(QRectF(QPointF(0, 0), QPointF(0, 50)), 0.0);  // a vertical line
  EXPECT_NEAR(v.scale(), 2.0, 1e-12);
  const QRectF visible = v.VisibleWorld();
  EXPECT_NEAR(visible.height(), 50, 1e-9);
}

// A line, a circle and a text in a row along the x axis, plus a line on a layer that is off.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line = d.AddEntity(MakeLine({0, 0, 0}, {10, 0, 0}));
    circle = d.AddEntity(MakeCircle({20, 0, 0}, 5));
    text = d.AddEntity(MakeText("日影", {30, 0, 0}, 2.0));
    Layer hidden;
    hidden.name = "HIDDEN_LAYER";
    hidden.off = true;
    d.AddLayer(hidden);
    Entity e = MakeLine({0, 1, 0}, {10, 1, 0});
    e.layer = "HIDDEN_LAYER";
    offLine = d.AddEntity(e);
  }
  Drawing d;
  ObjectId line = 0, circle = 0, text = 0, offLine = 0;
};

TEST_F(SelectionTest, BoxesSelectInsideOrCrossingByDirection) {
  EXPECT_EQ(BoxModeFor({10, 10}, {50, 0}), BoxMode::Window);
  EXPECT_EQ(BoxModeFor({50, 10}, {10, 80}), BoxMode::Crossing);
  struct Row {
    const char* name;
    QPointF a, b;
    BoxMode mode;
    std::vector<std::string> filter;
    std::vector<ObjectId> expected;
  };
  const Row rows[] = {
      {"window around the line only", {-1, -2}, {12, 2}, BoxMode::Window, {}, {line}},
      {"window cutting the circle", {-1, -2}, {20, 2}, BoxMode::Window, {}, {line}},
      {"crossing into the circle", {5, -2}, {16, 2}, BoxMode::Crossing, {}, {line, circle}},
      {"window around everything", {-1, -6}, {40, 6}, BoxMode::Window, {}, {line, circle, text}},
      {"filtered to circles and texts", {-1, -6}, {40, 6}, BoxMode::Window, {"CIRCLE", "TEXT"}, {circle, text}},
      {"crossing inside the circle's hole", {19, -1}, {21, 1}, BoxMode::Crossing, {}, {}},
      {"empty space", {100, 100}, {200, 200}, BoxMode::Crossing, {}, {}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(SelectInBox(d, r.a, r.b, r.mode, r.filter), r.expected) << r.name;
  }
}

TEST_F(SelectionTest, ClickPicksTheNearestWithinTheAperture) {
  struct Row {
    const char* name;
    QPointF at;
    double tolerance;
    std::vector<std::string> filter;
    ObjectId expected;
  };
  const Row rows[] = {
      {"on the line", {5, 0.2}, 0.5, {}, line},
      {"just outside the aperture", {5, 0.6}, 0.5, {}, kNoObject},
      {"on the circle's rim", {25.3, 0}, 0.5, {}, circle},
      {"centre of the circle is no hit", {20, 0}, 0.5, {}, kNoObject},
      {"the off layer's line is skipped", {5, 1.0}, 0.3, {}, kNoObject},
      {"filter excludes the line", {5, 0}, 0.5, {"CIRCLE"}, kNoObject},
      {"a wide aperture takes the nearest", {14, 0}, 5.0, {}, circle},
  };
  for (const auto& r : rows) EXPECT_EQ(PickNearest(d, r.at, r.tolerance, r.filter), r.expected) << r.name;
}

TEST_F(SelectionTest, ExtentsCoverWhatIsVisible) {
  const QRectF box = DrawingExtents(d);
  EXPECT_NEAR(box.left(), 0, 1e-9);
  EXPECT_NEAR(box.bottom(), 5, 1e-6);  // QRectF's bottom is the larger y
  EXPECT_NEAR(box.top(), -5, 1e-6);
  EXPECT_GT(box.right(), 30);
  EXPECT_TRUE(DrawingExtents(Drawing()).isNull());
}

TEST(RenderStyle, AciPaletteAndDashes) {
  EXPECT_EQ(AciColor(1, CanvasTheme::Dark), QColor(255, 0, 0));
  EXPECT_EQ(AciColor(7, CanvasTheme::Dark), QColor(255, 255, 255));
  EXPECT_EQ(AciColor(7, CanvasTheme::Light), QColor(0, 0, 0));
  EXPECT_EQ(AciColor(10, CanvasTheme::Dark), QColor(255, 0, 0));
  EXPECT_EQ(AciColor(11, CanvasTheme::Dark).red(), 255);
  EXPECT_NEAR(AciColor(11, CanvasTheme::Dark).green(), 127, 1);
  EXPECT_EQ(AciColor(14, CanvasTheme::Dark), QColor(127, 0, 0));
  EXPECT_EQ(AciColor(250, CanvasTheme::Dark), QColor(51, 51, 51));

  struct Row {
    const char* name;
    std::vector<double> pattern;
    double scale;
    QList<qreal> expected;
  };
  const Row rows[] = {
      {"continuous", {}, 1.0, {}},
      {"dash and gap", {6.35, -3.175}, 2.0, {12.7, 6.35}},
      {"dot becomes one pixel", {12.7, -6.35, 0, -6.35}, 1.0, {12.7, 6.35, 1.0, 6.35}},
      {"leading gap", {-2, 4}, 1.0, {0.0, 2.0, 4.0, 0.0}},
      {"too dense to show", {0.5, -0.5}, 1.0, {}},
  };
  for (const auto& r : rows) {
    const QList<qreal> dashes = ScreenDashes(r.pattern, r.scale);
    ASSERT_EQ(dashes.size(), r.expected.size()) << r.name;
    for (int i = 0; i < dashes.size(); ++i) EXPECT_NEAR(dashes[i], r.expected[i], 1e-9) << r.name << " " << i;
  }
}

TEST(RenderStyle, ByLayerAndByBlockResolve) {
  Drawing d;
  Layer red;
  red.name = "RED";
  red.color = 1;
  red.linetype = "HIDDEN2";
  d.AddLayer(red);
  d.LoadLinetype("HIDDEN2");
  Entity e = MakeLine({0, 0, 0}, {1, 0, 0});
  e.layer = "RED";
  EXPECT_EQ(ResolveColor(d, e, Inherited{}), 1);
  EXPECT_FALSE(ResolvePattern(d, e, Inherited{}).empty()) << "HIDDEN2 through the layer";
  e.color = kColorByBlock;
  e.linetype = "BYBLOCK";
  Inherited block{5, "RED", {}};
  EXPECT_EQ(ResolveColor(d, e, block), 5);
  EXPECT_TRUE(ResolvePattern(d, e, block).empty());
  // Layer 0 inside a reference takes the reference's layer.
  Entity zero = MakeLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(ResolveColor(d, zero, block), 1);
  EXPECT_EQ(ResolveColor(d, zero, Inherited{}), 7);
}

}  // namespace
}  // namespace tovi
