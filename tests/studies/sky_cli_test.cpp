// The sky factor commands through tovi-cli on the bundled sample: picked points give the grid with 計画,
// 適合 and AREA; DIMSCALE; refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "cli_run_fixture.h"

namespace tovi {
namespace {

using SkyCliTest = testing::SampleCliTest;

TEST_F(SkyCliTest, PickedPointsGiveThePlannedConformingAndAreaFactors) {
  // North and south of the whole district: the buildings stand to one side, as at a site's boundary.
  ASSERT_EQ(Run({"--select", "layer:建物", "--pick", "0,60000", "--pick", "8000,-45000", "acquire",
                 "sky-points-pick"}),
            0)
      << err.str();
  const auto rows = Tsv();
  ASSERT_EQ(rows.size(), 3u) << out.str();
  ASSERT_EQ(rows[0].size(), 8u);
  EXPECT_EQ(rows[0][5], " 計画");
  EXPECT_EQ(rows[0][6], " 適合");
  EXPECT_EQ(rows[0][7], " AREA");
  const std::regex factor(R"(\d+\.\d{3})");
  for (int r : {1, 2}) {
    for (int c : {5, 6, 7}) {
      EXPECT_TRUE(std::regex_match(rows[r][c], factor)) << r << "," << c << ": " << rows[r][c];
    }
    // The three methods measure the same obstruction.
    EXPECT_NEAR(std::stod(rows[r][5]), std::stod(rows[r][7]), 1.0);
    EXPECT_NEAR(std::stod(rows[r][6]), std::stod(rows[r][7]), 1.0);
  }
}

TEST_F(SkyCliTest, DimscaleAndRefusals) {
  ASSERT_EQ(Run({"dimscale"}), 0) << err.str();
  EXPECT_EQ(out.str(), "Edit19\t1.00\n");  // the sample's DIMSCALE
  EXPECT_EQ(Run({"sky-recalc"}), 1);
  EXPECT_NE(err.str().find("acquire"), std::string::npos);
  EXPECT_EQ(Run({"--select", "layer:建物", "acquire", "sky-recalc"}), 1);
  EXPECT_NE(err.str().find("測定点データがありません"), std::string::npos);
  EXPECT_EQ(Run({"--select", "layer:建物", "--set", "Edit15=abc", "--pick", "0,60000", "acquire", "sky-points-pick"}),
            1);
  EXPECT_NE(err.str().find("abc"), std::string::npos);
}

}  // namespace
}  // namespace tovi
