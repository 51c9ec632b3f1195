// The command channel: coordinates, waiting for the idle prompt, reading system variables.
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace tovi::testing {
namespace {

struct CoordsCase {
  const char* name;
  const char* text;
  bool ok;
  TAcadPoint point;
};

class ParseCoordsTest : public ::testing::TestWithParam<CoordsCase> {};

TEST_P(ParseCoordsTest, ReadsTwoOrThreeNumbers) {
  const auto& c = GetParam();
  TAcadPoint p{7, 7, 7};
  EXPECT_EQ(ParseCoords(c.text, p), c.ok);
  EXPECT_EQ(p, c.point);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseCoordsTest,
    ::testing::Values(CoordsCase{"TwoNumbers", "10,20", true, {10, 20, 0}},
                      CoordsCase{"OneNumber", "10", false, {0, 0, 0}},
                      CoordsCase{"Quoted", "\"1,2,3\"", true, {1, 2, 3}},
                      CoordsCase{"FourDecimals", "123.0000,456.0000,789.0000", true, {123, 456, 789}},
                      CoordsCase{"Negative", "-1.5,2.25", true, {-1.5, 2.25, 0}},
                      CoordsCase{"EmptyX", ",5", false, {0, 0, 0}},
                      CoordsCase{"BadY keeps x", "4,abc", false, {4, 0, 0}},
                      CoordsCase{"BadZ keeps x and y", "4,5,1e", false, {4, 5, 0}},
                      CoordsCase{"Empty", "", false, {0, 0, 0}}),
    [](const auto& row) {
      std::string n = row.param.name;
      for (auto& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(AfterLastTest, TrimmedTextBehindLastMarker) {
  EXPECT_EQ(AfterLast("SELECT", "SELECT a\nSELECT  b c \n"), "b c");
  EXPECT_EQ(AfterLast("SELECT", "no marker"), "");
}

using HostChannelTest = HostTest;

TEST_F(HostChannelTest, WaitForPromptOutcomes) {
  AddLine(0, 0, 100, 0);
  user.AddEntity("50,1", nullptr);
  ASSERT_TRUE(channel.PostCommandLine("SELECT SINGLE "));
  EXPECT_EQ(channel.WaitForPrompt("SELECT", 100, 600), kPromptDone);

  // The scripted user has no answer left: the pick is cancelled, and the history says so after SELECT.
  channel.PostCommandLine("SELECT SINGLE ");
  EXPECT_EQ(channel.WaitForPrompt("SELECT", 100, 600), kPromptCancelled);
  EXPECT_NE(AfterLast("SELECT", channel.ReadHistory()).find("キャンセル"), std::string::npos);

  // A command still waiting for typed text never shows the idle prompt: time-out.
  channel.PostCommandLine("DXFOUT ");
  EXPECT_EQ(channel.WaitForPrompt("DXFOUT", 100, 1), kPromptFailed);

  HostChannel none(nullptr);
  EXPECT_FALSE(none.HostIsRunning());
  EXPECT_FALSE(none.PostCommandLine("LINE "));
  EXPECT_EQ(none.WaitForPrompt("SELECT", 100, 600), kPromptFailed);
  EXPECT_EQ(none.QuerySysVar("LASTPOINT"), "");
}

TEST_F(HostChannelTest, WaitForPromptFailsWhileHostIsBusy) {
  HostChannel busy(&app, HostChannel::Hooks{{}, [](int) {}, {}, [] { return true; }});
  EXPECT_EQ(busy.WaitForPrompt("SELECT", 100, 600), kPromptFailed);
}

TEST_F(HostChannelTest, QuerySysVarReadsPromptDefaultAndReadOnlyLine) {
  channel.PostCommandLine("\x03\x03LASTPOINT 123,456,789 ");
  EXPECT_EQ(channel.QuerySysVar("LASTPOINT"), "123.0000,456.0000,789.0000");
  EXPECT_TRUE(app.GetAcadState().IsQuiescent);

  const std::string acadver = channel.QuerySysVar("ACADVER");
  EXPECT_EQ(acadver, "\"" + *drawing.GetVariable("ACADVER") + "\"");
  EXPECT_NE(channel.ReadHistory().find("ACADVER = " + acadver + " (読み込みのみ)"), std::string::npos);
  EXPECT_EQ(channel.QuerySysVar("NOSUCHVAR"), "");
}

TEST_F(HostChannelTest, VariablesRestoredFromTheirQueriedText) {
  // Set a variable, then put back what QuerySysVar read, the way the line conversion does.
  const std::string color = channel.QuerySysVar("CECOLOR");
  const std::string osmode = channel.QuerySysVar("OSMODE");
  channel.PostCommandLine("\x03\x03UNDO BE ");
  channel.PostCommandLine("CECOLOR 1 ");
  channel.PostCommandLine("OSMODE 0 ");
  channel.PostCommandLine("LINE 0.0000,0.0000,0.0000 10.0000,0.0000,5.0000\r\r");
  channel.PostCommandLine("CECOLOR " + color + " ");
  channel.PostCommandLine("OSMODE " + osmode + " ");
  channel.PostCommandLine("\x03\x03UNDO E ");
  ASSERT_EQ(drawing.ModelSpace().size(), 1u);
  const Entity* line = drawing.Find(drawing.ModelSpace()[0]);
  EXPECT_EQ(line->color, 1);
  EXPECT_EQ(line->end, (TAcadPoint{10, 0, 5}));
  EXPECT_EQ(drawing.GetVariable("CECOLOR"), "BYLAYER");
  EXPECT_EQ(drawing.GetVariable("OSMODE"), "4133");
}

}  // namespace
}  // namespace tovi::testing
