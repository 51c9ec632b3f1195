// Numbered blocks, the object created last, and placing a block interactively.
#include <gtest/gtest.h>

#include "host/drawing_helpers.h"
#include "host_fixture.h"

namespace tovi::testing {
namespace {

using DrawingHelpersTest = HostTest;

TEST_F(DrawingHelpersTest, UniqueBlockTakesTheNextNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    const char* prefix;
    const char* expected;
  };
  const Case cases[] = {
      {"none yet", {}, "TOVI_", "TOVI_1"},
      {"mixed case and gaps", {"TOVI_3", "tovi_10"}, "TOVI_", "TOVI_11"},
      {"no integer counts as 0", {"TOVI_X", "TOVI_"}, "TOVI_", "TOVI_1"},
      {"other prefix ignored", {"TENKU_7", "TOVI_2"}, "TENKU_", "TENKU_8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d;
    ScriptedUser nobody;
    AcadApplication a(d, nobody);
    for (const auto& name : c.existing) d.AddBlock(name, {});
    EXPECT_EQ(UniqueBlock(a.ActiveDocument(), c.prefix).Name(), c.expected);
    EXPECT_NE(d.FindBlock(c.expected), nullptr);
  }
}

TEST_F(DrawingHelpersTest, LastEntityIdAndTheTemporarySet) {
  EXPECT_EQ(LastEntityId(doc()), kNoObject);
  AddLine(0, 0, 1, 0);
  const ObjectId last = AddLine(0, 1, 1, 1);
  EXPECT_EQ(LastEntityId(doc()), last);
  EXPECT_EQ(doc().SelectionSets().Count(), 0);  // "ssTemp" is gone again

  AcadSelectionSet temp = GetTempSelectionSet(doc());
  temp.Select(acSelectionSetAll);
  EXPECT_EQ(GetTempSelectionSet(doc()).Count(), 0);  // the same set, emptied
  EXPECT_EQ(doc().SelectionSets().Count(), 1);
}

TEST_F(DrawingHelpersTest, LinetypesAndLayers) {
  EXPECT_TRUE(LoadLinetype(app, "HIDDEN2", "Acadiso.lin"));
  EXPECT_TRUE(LoadLinetype(app, "hidden2", "Acadiso.lin"));  // already there: no second load
  EXPECT_THROW(LoadLinetype(app, "NO_SUCH_TYPE", "Acadiso.lin"), AutomationError);

  EnsureLayer(app, "TOVI_JIKOKU");
  doc().Layers().Item("TOVI_JIKOKU").SetColor(3);
  EnsureLayer(app, "tovi_jikoku");
  EXPECT_EQ(doc().Layers().Item("TOVI_JIKOKU").color(), 3);
}

TEST_F(DrawingHelpersTest, PlaceBlockInteractively) {
  int minimized = 0, restored = 0;
  const ToolWindowHooks window{[&] { ++minimized; }, [&] { ++restored; }, {}, {}};
  auto makeBlock = [&] {
    AcadBlock block = UniqueBlock(doc(), "TOVI_");
    block.AddLine({0, 0, 0}, {10, 0, 0});
    block.AddCircle({0, 0, 0}, 5);
    return block;
  };

  // Cancelled: nothing placed, the definition stays.
  AcadBlock first = makeBlock();
  PlaceBlockInteractively(app, doc(), first, "0.0", window);
  EXPECT_TRUE(drawing.ModelSpace().empty());
  EXPECT_NE(drawing.FindBlock("TOVI_1"), nullptr);

  // Placed: the block's content lies loose at the point, the definition is gone.
  user.AddInsertionPoint({1000, 2000, 0});
  PlaceBlockInteractively(app, doc(), first, "0.0", window);
  EXPECT_EQ(drawing.FindBlock("TOVI_1"), nullptr);
  ASSERT_EQ(drawing.ModelSpace().size(), 2u);
  const Entity* line = drawing.Find(drawing.ModelSpace()[0]);
  EXPECT_EQ(line->kind, EntityKind::Line);
  EXPECT_EQ(line->start, (TAcadPoint{1000, 2000, 0}));
  EXPECT_EQ(minimized, 2);
  EXPECT_EQ(restored, 2);

  // Without a rotation answer the user gives the rotation too.
  AcadBlock second = makeBlock();
  const std::string secondName = second.Name();
  user.AddAngleDegrees(90);
  user.AddInsertionPoint({0, 0, 0});
  PlaceBlockInteractively(app, doc(), second, std::nullopt, window);
  EXPECT_EQ(drawing.FindBlock(secondName), nullptr);
  const Entity* turned = drawing.Find(drawing.ModelSpace()[2]);
  EXPECT_NEAR(turned->end.y, 10.0, 1e-9);
  EXPECT_TRUE(app.GetAcadState().IsQuiescent);
}

TEST_F(DrawingHelpersTest, ExplodeLastInsertOnlyForThatBlock) {
  drawing.AddBlock("B", {});
  drawing.AddEntityToBlock("B", MakeLine({0, 0, 0}, {1, 0, 0}));
  drawing.AddEntity(MakeInsert("B", {5, 6, 0}));
  TAcadPoint at;
  EXPECT_FALSE(ExplodeLastInsert(doc(), "b", at));  // the name must match exactly
  EXPECT_TRUE(ExplodeLastInsert(doc(), "B", at));
  EXPECT_EQ(at, (TAcadPoint{5, 6, 0}));
  EXPECT_FALSE(ExplodeLastInsert(doc(), "B", at));  // the last object is now a line
  EXPECT_EQ(doc().SelectionSets().Count(), 0);
  DeleteBlockByName(doc(), "b");
  EXPECT_EQ(drawing.FindBlock("B"), nullptr);
}

}  // namespace
}  // namespace tovi::testing
