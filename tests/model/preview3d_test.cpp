// The 3D preview: line kinds, projection sides, scale fit, pixel rounding and the rotation arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/preview3d.h"

namespace tovi {
namespace {

TLineEnt Seg(TAcadPoint a, TAcadPoint b) {
  TLineEnt l;
  l.st = a;
  l.ed = b;
  l.code210 = {0, 0, 1};
  return l;
}

// A box building: base outline at z = base, top at base + height, four verticals.
LineList Box(double x0, double y0, double size, double base, double height) {
  const double xs[4] = {x0, x0 + size, x0 + size, x0};
  const double ys[4] = {y0, y0, y0 + size, y0 + size};
  LineList lines;
  for (double z : {base, base + height}) {
    for (int i = 0; i < 4; ++i) lines.push_back(Seg({xs[i], ys[i], z}, {xs[(i + 1) % 4], ys[(i + 1) % 4], z}));
  }
  for (int i = 0; i < 4; ++i) lines.push_back(Seg({xs[i], ys[i], base}, {xs[i], ys[i], base + height}));
  return lines;
}

int CountKind(const LineList& lines, int kind) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [kind](const TLineEnt& l) { return l.id == kind; }));
}

struct StepCase {
  const char* name;
  int start;
  bool next;
  int expected;
};

class RotationStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(RotationStep, WrapsAtTheEnds) {
  const StepCase& c = GetParam();
  PreviewState state;
  state.GB_Draw3dHdeg = c.start;
  state.GB_Draw3dVdeg = c.start;
  state.GB_cvsc = 12.5;
  UpDown3Click(state, c.next);
  UpDown4Click(state, c.next);
  EXPECT_EQ(state.GB_Draw3dHdeg, c.expected);
  EXPECT_EQ(state.GB_Draw3dVdeg, c.expected);
  EXPECT_EQ(state.GB_cvsc, 12.5) << "turning keeps the scale";
}

INSTANTIATE_TEST_SUITE_P(Arrows, RotationStep,
                         ::testing::Values(StepCase{"PreviousAtZero", 0, false, 360},
                                           StepCase{"PreviousAtFive", 5, false, 360},
                                           StepCase{"NextAt360", 360, true, 0},
                                           StepCase{"NextAt355", 355, true, 0},
                                           StepCase{"NextInside", 315, true, 320},
                                           StepCase{"PreviousInside", 60, false, 55}),
                         [](const ::testing::TestParamInfo<StepCase>& row) { return std::string(row.param.name); });

struct SideCase {
  const char* name;
  int hdeg;
  int vdeg;
  int dxSign;  // sign of the pixel x of the west building minus that of the building at the origin
  int dySign;  // the same for pixel y (pixels count downwards)
};

class PreviewSides : public ::testing::TestWithParam<SideCase> {};

int Sign(double v, double tol) { return v > tol ? 1 : (v < -tol ? -1 : 0); }

TEST_P(PreviewSides, WestBuildingLandsOnTheRightSide) {
  const SideCase& c = GetParam();
  LineList model = Box(0, 0, 1000, 0, 3000);
  const LineList west = Box(-11000, 0, 1000, 0, 3000);
  model.insert(model.end(), west.begin(), west.end());
  PreviewState state;
  state.GB_Draw3dHdeg = c.hdeg;
  state.GB_Draw3dVdeg = c.vdeg;
  const PreviewPicture picture = ProjectPreview(model, false, state);
  ASSERT_EQ(picture.pixels.size(), model.size());
  auto centre = [&picture](std::size_t from, std::size_t to, bool xAxis) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
      const PreviewPixelLine& p = picture.pixels[i];
      sum += xAxis ? p.x1 + p.x2 : p.y1 + p.y2;
    }
    return sum / static_cast<double>(2 * (to - from));
  };
  const std::size_t n = model.size() / 2;
  EXPECT_EQ(Sign(centre(n, 2 * n, true) - centre(0, n, true), 2.0), c.dxSign);
  EXPECT_EQ(Sign(centre(n, 2 * n, false) - centre(0, n, false), 2.0), c.dySign);
  for (const PreviewPixelLine& p : picture.pixels) {
    for (int v : {p.x1, p.y1, p.x2, p.y2}) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, kPreviewImageSize);
    }
  }
}

// The horizontal angle turns the model counter-clockwise; a vertical angle of 0 looks straight down and
// one of 90 looks level, showing heights only.
INSTANTIATE_TEST_SUITE_P(Views, PreviewSides,
                         ::testing::Values(SideCase{"TopNorthUp", 360, 0, -1, 0},
                                           SideCase{"TopZero", 0, 0, -1, 0},
                                           SideCase{"TopTurned90", 90, 0, 0, 1},
                                           SideCase{"TopTurned180", 180, 0, 1, 0},
                                           SideCase{"TopTurned270", 270, 0, 0, -1},
                                           SideCase{"AcquisitionView", 315, 60, -1, -1},
                                           SideCase{"FrontView", 45, 90, -1, 0}, SideCase{"NearPlanView", 45, 10, -1, 1}),
                         [](const ::testing::TestParamInfo<SideCase>& row) { return std::string(row.param.name); });

TEST(Preview, GroundLinesOnlyWhenAskedAndDropsOnlyFromRaisedEnds) {
  const LineList flat = {Seg({0, 0, 0}, {1000, 0, 0}), Seg({1000, 0, 0}, {1000, 1000, 0})};
  LineList lines = BuildPreviewLines(flat, true);
  EXPECT_EQ(CountKind(lines, kPreviewModelLine), 2);
  EXPECT_EQ(CountKind(lines, kPreviewFootprintLine), 2);
  EXPECT_EQ(CountKind(lines, kPreviewDropLine), 0) << "a model at z = 0 has no drop lines";

  const LineList box = Box(0, 0, 1000, 0, 3000);
  lines = BuildPreviewLines(box, true);
  ASSERT_EQ(lines.size(), 12u + 12u + 12u);  // 8 top ends + 4 vertical tops drop
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int expectedKind = i < 12 ? kPreviewModelLine : (i < 24 ? kPreviewFootprintLine : kPreviewDropLine);
    EXPECT_EQ(lines[i].id, expectedKind) << i;
  }
  EXPECT_EQ(lines[12 + 4].st.z, 0.0) << "footprint of a top line";
  EXPECT_EQ(lines.back().ed.z, 0.0);
  EXPECT_EQ(lines.back().st.z, 3000.0);
  EXPECT_EQ(BuildPreviewLines(box, false).size(), 12u);
}

TEST(Preview, UncheckingGroundLinesRefitsToTheSmallerExtent) {
  // Standing on a podium 20 m up: the footprint and the drop lines reach far below the building.
  const LineList model = Box(0, 0, 1000, 20000, 3000);
  PreviewState state;
  ProjectPreview(model, true, state);
  const double withGround = state.GB_cvsc;
  ASSERT_GT(withGround, 0.0);

  ProjectPreview(model, false, state);
  EXPECT_EQ(state.GB_cvsc, withGround) << "only the check box click refits";

  CheckBox1Click(state);
  const PreviewPicture picture = ProjectPreview(model, false, state);
  EXPECT_LT(state.GB_cvsc, withGround);
  const double span = std::max(picture.xmax - picture.xmin, picture.ymax - picture.ymin);
  EXPECT_DOUBLE_EQ(state.GB_cvsc, 1.2 * span / kPreviewImageSize);
}

TEST(Preview, PixelsRoundHalvesToEvenAndCountDownwards) {
  PreviewState state;
  state.GB_Draw3dHdeg = 360;  // no turn at all
  state.GB_Draw3dVdeg = 0;    // plan view: Y is y
  state.GB_cvsc = 1.0;
  const PreviewPicture picture = ProjectPreview({Seg({0, 0, 0}, {3, 0, 0}), Seg({0, 0, 0}, {0, 2, 0})}, false, state);
  ASSERT_EQ(picture.pixels.size(), 2u);
  EXPECT_EQ(state.GB_xcen, 1.5);
  EXPECT_EQ(state.GB_ycen, 1.0);
  // 72.5 and 75.5 go to the even neighbours.
  EXPECT_EQ(picture.pixels[0].x1, 72);
  EXPECT_EQ(picture.pixels[0].x2, 76);
  EXPECT_EQ(picture.pixels[0].y1, 148 - 73);
  EXPECT_EQ(picture.pixels[1].y2, 148 - 75) << "larger y is higher up in the picture";
}

TEST(Preview, FittedPictureFillsFiveSixthsOfTheWidth) {
  PreviewState state;
  state.GB_Draw3dHdeg = 360;
  state.GB_Draw3dVdeg = 0;
  const PreviewPicture picture = ProjectPreview(Box(-500, -500, 1000, 0, 0), false, state);
  int lo = kPreviewImageSize, hi = 0;
  for (const PreviewPixelLine& p : picture.pixels) {
    lo = std::min({lo, p.x1, p.x2});
    hi = std::max({hi, p.x1, p.x2});
  }
  EXPECT_EQ(lo, 12);
  EXPECT_EQ(hi, 136);
}

TEST(Preview, EmptyAndSinglePointModels) {
  PreviewState state;
  state.GB_xcen = 7;
  const PreviewPicture empty = ProjectPreview({}, true, state);
  EXPECT_TRUE(empty.pixels.empty());
  EXPECT_EQ(state.GB_xcen, 7.0);
  EXPECT_EQ(state.GB_cvsc, 0.0);

  const PreviewPicture dot = ProjectPreview({Seg({5, 5, 0}, {5, 5, 0})}, true, state);
  ASSERT_EQ(dot.pixels.size(), 2u);
  EXPECT_EQ(dot.pixels[0].x1, 74);
  EXPECT_EQ(dot.pixels[0].y1, 74);
  EXPECT_EQ(state.GB_cvsc, 0.0) << "nothing to fit yet; the next pass tries again";
}

TEST(Preview, DrawingLinesStartAtTheLowerLeftCornerWithTheirColours) {
  PreviewState state;
  const PreviewPicture picture = ProjectPreview(Box(-3000, 2000, 1000, 500, 3000), true, state);
  const std::vector<PreviewDrawingLine> lines = PreviewDrawingLines(picture);
  ASSERT_EQ(lines.size(), picture.projected.size());
  double minX = 1e300, minY = 1e300;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const PreviewDrawingLine& l = lines[i];
    minX = std::min({minX, l.st.x, l.ed.x});
    minY = std::min({minY, l.st.y, l.ed.y});
    EXPECT_EQ(l.st.z, 0.0);
    EXPECT_EQ(l.color, PreviewDrawingColor(picture.projected[i].kind));
  }
  EXPECT_EQ(minX, 0.0);
  EXPECT_EQ(minY, 0.0);
  EXPECT_EQ(PreviewDrawingColor(kPreviewModelLine), 1);
  EXPECT_EQ(PreviewDrawingColor(kPreviewFootprintLine), 9);
  EXPECT_EQ(PreviewDrawingColor(kPreviewDropLine), 8);
  EXPECT_EQ(PreviewScreenColor(kPreviewModelLine), 0xFF0000u);
}

}  // namespace
}  // namespace tovi
