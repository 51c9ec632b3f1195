// The city latitude list: the built-in lines, the user's file in either encoding, and reading a line.
#include "form/city_list.h"

#include <gtest/gtest.h>

#include "form/controls.h"
#include "temp_dir.h"

namespace tovi {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TOVI_FIXTURES) / "shell";

TEST(CityList, BuiltInListHasTheReferenceLineAndThe47Prefectures) {
  const auto& list = BuiltInCityList();
  ASSERT_EQ(list.size(), 48u);
  EXPECT_EQ(list[0], "基準  ,36°00′");
  EXPECT_EQ(list[1], "北海道,43°04′");
  EXPECT_EQ(list[13], "東京  ,35°40′");
  EXPECT_EQ(list[14], "神奈川,35°27′");
  EXPECT_EQ(list[30], "和歌山,34°13′");
  EXPECT_EQ(list[46], "鹿児島,31°36′");
  EXPECT_EQ(list[47], "沖縄  ,26°12′");
}

TEST(CityList, FileReplacesTheListInEitherEncoding) {
  const std::vector<std::string> expected = {"基準  ,36°00′", "札幌  ,43°03′27″", "那覇  ,26°12′"};
  EXPECT_EQ(LoadCityList(kFixtures / "tovi_ido_sjis.txt"), expected);
  EXPECT_EQ(LoadCityList(kFixtures / "tovi_ido_utf8_bom.txt"), expected);
}

TEST(CityList, MissingEmptyOrUnreadableFileKeepsTheBuiltInList) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "empty.txt", "\r\n\n");
  std::filesystem::create_directory(dir / "folder.txt");
  EXPECT_EQ(LoadCityList(dir / "missing.txt"), BuiltInCityList());
  EXPECT_EQ(LoadCityList(dir / "empty.txt"), BuiltInCityList());
  EXPECT_EQ(LoadCityList(dir / "folder.txt"), BuiltInCityList());
}

struct MarksCase {
  const char* name;
  const char* start;
  const char* end;
  const char* text;
  const char* expected;
};

class BetweenMarksTest : public ::testing::TestWithParam<MarksCase> {};

TEST_P(BetweenMarksTest, CutsAtTheMarks) {
  const MarksCase& row = GetParam();
  EXPECT_EQ(BetweenMarks(row.start, row.end, row.text), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BetweenMarksTest,
    ::testing::Values(MarksCase{"Degrees", ",", "°", "東京  ,35°40′", "35"},
                      MarksCase{"Minutes", "°", "′", "東京  ,35°40′", "40"},
                      MarksCase{"SecondsMissing", "′", "″", "東京  ,35°40′", ""},
                      MarksCase{"Seconds", "′", "″", "札幌,43°03′27″", "27"},
                      MarksCase{"StartMissing", ",", "°", "35°40′", ""},
                      MarksCase{"EndMissing", ",", "°", "東京,35", ""},
                      MarksCase{"EndFirst", ",", "°", "東京,°40′", ""},
                      MarksCase{"Trimmed", ",", "°", "x, 35 \t°", "35"},
                      // The start mark is cut again and again, so the last one counts.
                      MarksCase{"RepeatedStart", ",", "°", "a,b,36°", "36"},
                      // Cutting "aa" from "aaa1;" leaves "a1;", in which "aa" no longer occurs.
                      MarksCase{"OverlappingStart", "aa", ";", "aaa1;", "a1"},
                      MarksCase{"EndOnlyBeforeStart", ",", "°", "°x,35", ""},
                      MarksCase{"EmptyStart", "", "°", "35°", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ComboBox1Change, FillsTheLatitudeEditsWithFallbacks) {
  struct Row {
    const char* line;
    const char* degrees;
    const char* minutes;
    const char* seconds;
  };
  const Row rows[] = {{"東京  ,35°40′", "35", "40", "00"},
                      {"札幌  ,43°03′27″", "43", "03", "27"},
                      {"no marks at all", "36", "00", "00"},
                      {"名前, °′″", "36", "00", "00"}};
  for (const Row& row : rows) {
    Controls c;
    ComboBox1Change(row.line, c);
    EXPECT_EQ(c.text("Edit3"), row.degrees) << row.line;
    EXPECT_EQ(c.text("Edit5"), row.minutes) << row.line;
    EXPECT_EQ(c.text("Edit23"), row.seconds) << row.line;
  }
}

}  // namespace
}  // namespace tovi
