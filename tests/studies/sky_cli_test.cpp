// The sky factor commands through tovi-cli on the bundled sample: picked points give the grid with 計画,
// 適合 and AREA; DIMSCALE; refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "cli/cli.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(TOVI_FIXTURES) + "/../../samples/district.dxf";

class SkyCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tovi_sky_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.begin(), kSample);
    return RunCli(args, out, err, CliEnvironment{"tovi-cli", dir.string()});
  }
  std::vector<std::vector<std::string>> Tsv() const {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cells;
      std::size_t start = 0;
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        cells.push_back(line.substr(start, tab - start));
      }
      cells.push_back(line.substr(start));
      rows.push_back(cells);
    }
    return rows;
  }

  fs::path dir;
  std::ostringstream out, err;
};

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
