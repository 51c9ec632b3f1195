// Nasty drawings that must neither hang nor poison a picture: self-inserting blocks, values beyond any drawing.
#include <gtest/gtest.h>

#include "host/block_budget.h"
#include "host/dxf.h"
#include "host/interaction_geometry.h"
#include "host/svg_render.h"

namespace tovi {
namespace {

Drawing Load(const char* name) {
  DxfLoadResult r = LoadDxf(std::string(TOVI_FIXTURES) + "/hardening/" + name);
  EXPECT_TRUE(r.ok()) << r.error;
  return std::move(*r.drawing);
}

TEST(BlockBudget, ASelfInsertingBlockIsOpenedABoundedNumberOfTimes) {
  const Drawing d = Load("self_insert.dxf");
  // Three copies a level, sixteen levels deep: 3^16 references without a bound.
  SvgNotes notes;
  const std::string svg = RenderSvg(d, {}, &notes);
  EXPECT_TRUE(notes.blocksCut);
  EXPECT_EQ(notes.Message().find(kBlocksCutMessage), 0u);
  EXPECT_LT(svg.size(), 20'000'000u);
  std::size_t lines = 0;
  for (ObjectId id : d.ModelSpace()) lines += PlanOutline(d, *d.Find(id)).size();
  // Each opened reference gives its line, each refused one its insertion point.
  EXPECT_LE(lines, static_cast<std::size_t>(kMaxBlockInstances) * 4);
  EXPECT_GT(lines, 1000u) << "the budget cuts deep trees, not ordinary blocks";
}

TEST(SvgPicture, ValuesThatCannotBeDrawnAreLeftOutAndTheRestFitsThePicture) {
  const Drawing d = Load("huge_coordinates.dxf");
  SvgNotes notes;
  const std::string svg = RenderSvg(d, {}, &notes);
  EXPECT_EQ(notes.skipped, 2);  // the far polyline and the far text
  EXPECT_FALSE(notes.blocksCut);
  for (const char* poison : {"nan", "inf", "e+"}) EXPECT_EQ(svg.find(poison), std::string::npos) << poison;
  EXPECT_NE(svg.find("width=\"1600.00\""), std::string::npos) << svg.substr(0, 300);
}

}  // namespace
}  // namespace tovi
