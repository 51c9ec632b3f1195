// The study side's DXF reader: strings in the files' encodings, the record arrays and their defaults,
// and the two ways a reading fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "model/dxf_read.h"

namespace tovi::dxfread {
namespace {

using Groups = std::vector<std::pair<int, std::string>>;

std::string Pairs(const Groups& groups) {
  std::string s;
  for (const auto& [code, value] : groups) s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

// A file with a header naming the version (and code page), the given tables and entities.
std::string File(const std::string& version, const std::string& codepage, const Groups& tables,
                 const Groups& entities, const Groups& blocks = {}) {
  Groups header{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}};
  if (!codepage.empty()) header.insert(header.end(), {{9, "$DWGCODEPAGE"}, {3, codepage}});
  header.push_back({0, "ENDSEC"});
  std::string s = Pairs(header);
  s += Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}}) + Pairs(tables) +
       Pairs({{0, "ENDTAB"}, {0, "ENDSEC"}});
  s += Pairs({{0, "SECTION"}, {2, "BLOCKS"}}) + Pairs(blocks) + Pairs({{0, "ENDSEC"}});
  s += Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + Pairs(entities) + Pairs({{0, "ENDSEC"}, {0, "EOF"}});
  return s;
}

DxfArrays Read(const std::string& text, DxfReadResult* result = nullptr) {
  DxfArrays a;
  const DxfReadResult r = DxfReadText(text, a);
  if (result) *result = r;
  return a;
}

// 建物 and 日影 in the Japanese ANSI code page.
const std::string kSjisBuilding = "\x8C\x9A\x95\xA8";
const std::string kSjisShadow = "\x93\xFA\x89\x65";

struct EncodingCase {
  const char* name;
  const char* version;
  const char* codepage;
  std::string layer;  // as the file's bytes
  std::string text;
  const char* expectedLayer;
  const char* expectedText;
};

class DxfReadEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(DxfReadEncodingTest, NamesAndTextsComeOutAsTheSameUnicode) {
  const EncodingCase& c = GetParam();
  DxfReadResult r;
  const DxfArrays a = Read(File(c.version, c.codepage, {{0, "LAYER"}, {2, c.layer}, {62, "5"}, {6, "Continuous"}},
                                {{0, "TEXT"}, {8, c.layer}, {10, "1"}, {20, "2"}, {40, "300"}, {1, c.text}}),
                           &r);
  EXPECT_EQ(r.version, c.version);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(a.layers.size(), 1u);
  EXPECT_EQ(a.layers[0].Name, c.expectedLayer);
  EXPECT_EQ(a.layers[0].ltype, "CONTINUOUS");
  ASSERT_EQ(a.texts.size(), 1u);
  EXPECT_EQ(a.texts[0].layer, c.expectedLayer);
  EXPECT_EQ(a.texts[0].str, c.expectedText);
  EXPECT_EQ(a.texts[0].color, 5);  // by layer
}

INSTANTIATE_TEST_SUITE_P(
    Files, DxfReadEncodingTest,
    ::testing::Values(EncodingCase{"Utf8From2007", "AC1021", "", "建物", "日影", "建物", "日影"},
                      EncodingCase{"Utf8In2018", "AC1032", "ANSI_1252", "建物", "日影", "建物", "日影"},
                      EncodingCase{"ShiftJisIn2000", "AC1015", "ANSI_932", kSjisBuilding, kSjisShadow, "建物", "日影"},
                      EncodingCase{"ShiftJisWithoutCodePage", "AC1015", "", kSjisBuilding, kSjisShadow, "建物", "日影"},
                      EncodingCase{"UnicodeEscapes", "AC1015", "ANSI_932", "\\U+5EFA\\U+7269", "\\U+65e5\\U+5F71",
                                   "建物", "日影"},
                      EncodingCase{"WesternCodePageNamed", "AC1015", "ANSI_1252", "Caf\xE9", "x", "Café", "x"},
                      EncodingCase{"WesternPunctuation", "AC1015", "ANSI_1252", "A\x96" "B", "\x80\x95", "A–B", "€•"},
                      EncodingCase{"Cyrillic", "AC1015", "ansi_1251", "\xC4\xEE\xEC", "x", "Дом", "x"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DxfReadTest, LwPolylineAndTheSamePolylineGiveTheSameRecords) {
  const DxfArrays lw = Read(File("AC1015", "", {},
                                 {{0, "LWPOLYLINE"}, {8, "A"}, {90, "4"}, {70, "1"}, {38, "500"}, {39, "3000"},
                                  {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}, {42, "0.5"}, {10, "10"}, {20, "10"},
                                  {10, "0"}, {20, "10"}}));
  const DxfArrays heavy =
      Read(File("AC1015", "", {},
                {{0, "POLYLINE"}, {8, "A"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "500"}, {39, "3000"}, {70, "1"},
                 {0, "VERTEX"}, {8, "A"}, {10, "0"}, {20, "0"}, {30, "500"},
                 {0, "VERTEX"}, {8, "A"}, {10, "10"}, {20, "0"}, {30, "500"}, {42, "0.5"},
                 {0, "VERTEX"}, {8, "A"}, {10, "10"}, {20, "10"}, {30, "500"},
                 {0, "VERTEX"}, {8, "A"}, {10, "0"}, {20, "10"}, {30, "500"},
                 {0, "SEQEND"}, {8, "A"},
                 {0, "LINE"}, {10, "1"}, {11, "2"}}));
  for (const DxfArrays* a : {&lw, &heavy}) {
    ASSERT_EQ(a->lwps.size(), 1u);
    EXPECT_EQ(a->lwps[0].code70, 1);
    EXPECT_EQ(a->lwps[0].ihand, 0);
    EXPECT_EQ(a->lwps[0].Koudo, 500.0);
    EXPECT_EQ(a->lwps[0].atsumi, 3000.0);
    EXPECT_EQ(a->lwps[0].layer, "A");
    EXPECT_EQ(a->lwps[0].color, kDefaultLayerColor);
    ASSERT_EQ(a->lwpEles.size(), 4u);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lw.lwpEles[i].ihand, 0);
    EXPECT_EQ(lw.lwpEles[i].code10, heavy.lwpEles[i].code10) << i;
    EXPECT_EQ(lw.lwpEles[i].code42, heavy.lwpEles[i].code42) << i;
  }
  EXPECT_EQ(lw.lwpEles[1].code42, 0.5);
  EXPECT_EQ(lw.lwpEles[2].code10, (TAcadPoint{10, 10, 500}));
  // SEQEND closed the polyline: what follows is read again.
  EXPECT_EQ(heavy.lines.size(), 1u);
}

TEST(DxfReadTest, TextsJoinTheirChunksAndEmptyOnesAreDropped) {
  const DxfArrays a = Read(File("AC1015", "ANSI_932", {},
                                {{0, "MTEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {3, "first part, "},
                                 {3, "second part, "}, {1, "last part"}, {71, "1"}, {72, "5"},
                                 {0, "TEXT"}, {8, "0"}, {10, "5"}, {20, "6"}, {1, ""},
                                 {0, "TEXT"}, {10, "7"}, {20, "8"}, {1, "  kept with its blanks "}, {74, "2"}}));
  ASSERT_EQ(a.texts.size(), 2u);
  EXPECT_EQ(a.texts[0].str, "first part, second part, last part");
  EXPECT_TRUE(a.texts[0].mtflag);
  EXPECT_EQ(a.texts[0].code72, 5);
  EXPECT_EQ(a.texts[1].str, "  kept with its blanks ");
  EXPECT_FALSE(a.texts[1].mtflag);
  EXPECT_EQ(a.texts[1].code41, 1.0);
  EXPECT_EQ(a.texts[1].code73, 2);  // group 74 of a TEXT lands there too
}

TEST(DxfReadTest, DefaultsLayerColoursAndMissingLayers) {
  const DxfArrays a = Read(File("AC1015", "", {{0, "LAYER"}, {2, "WALLS"}, {62, "3"}, {70, "0"}, {0, "LAYER"},
                                               {2, "OFF"}, {62, "-4"}},
                                {{0, "LINE"}, {8, "WALLS"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"},
                                 {31, "6"}, {39, "100"}, {210, "0"}, {220, "0"}, {230, "-1"},
                                 {0, "CIRCLE"}, {8, "NOWHERE"}, {10, "0"}, {20, "0"}, {40, "2"}, {62, "1"},
                                 {0, "ARC"}, {8, "NOWHERE2"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "10"}, {51, "20"},
                                 {0, "POINT"}, {8, "marks"}, {10, "1"}, {20, "1"},
                                 {0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {40, "0.5"},
                                 {41, "0"}, {42, "3"}}));
  ASSERT_EQ(a.lines.size(), 1u);
  const TAcadLineBlk& l = a.lines[0];
  EXPECT_EQ(l.color, 3);
  EXPECT_EQ(l.ltype, "BYLAYER");
  EXPECT_EQ(l.st, (TAcadPoint{1, 2, 3}));
  EXPECT_EQ(l.ed, (TAcadPoint{4, 5, 6}));
  EXPECT_EQ(l.atsumi, 100.0);
  EXPECT_EQ(l.code210, (TAcadPoint{0, 0, -1}));
  EXPECT_EQ(l.bname, "");
  ASSERT_EQ(a.circles.size(), 1u);
  EXPECT_EQ(a.circles[0].color, 1);  // its own colour: the missing layer is not looked up
  ASSERT_EQ(a.arcs.size(), 1u);
  EXPECT_EQ(a.arcs[0].color, kDefaultLayerColor);
  EXPECT_EQ(a.arcs[0].st, 10.0);
  EXPECT_EQ(a.arcs[0].ed, 20.0);
  ASSERT_EQ(a.ellipses.size(), 1u);
  EXPECT_EQ(a.ellipses[0].layer, "0");
  EXPECT_EQ(a.ellipses[0].owari, 3.0);
  ASSERT_EQ(a.points.size(), 1u);
  EXPECT_EQ(a.points[0].layer, "MARKS");
  // The layer the arc named is added with the defaults; "0", asked for by the ellipse, too.
  ASSERT_EQ(a.layers.size(), 4u);
  EXPECT_EQ(a.layers[1].Name, "OFF");
  EXPECT_FALSE(a.layers[1].visible);
  EXPECT_EQ(a.layers[2].Name, "NOWHERE2");
  EXPECT_EQ(a.layers[2].color, kDefaultLayerColor);
  EXPECT_EQ(a.layers[2].ltype, "CONTINUOUS");
  EXPECT_EQ(a.layers[3].Name, "0");
  EXPECT_EQ(a.EntityCount(), 4);
}

TEST(DxfReadTest, BlockDefinitionsKeepTheirOwnArraysAndReferencesStayUnexpanded) {
  const DxfArrays a = Read(
      File("AC1015", "", {},
           {{0, "INSERT"}, {2, "DOOR"}, {8, "0"}, {10, "20"}, {20, "30"}, {41, "2"}, {42, "3"}, {50, "90"}, {66, "0"},
            {0, "3DFACE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "1"}, {22, "1"}, {13, "0"}, {23, "1"},
            {0, "3DFACE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "1"}, {22, "1"}},
           {{0, "BLOCK"}, {8, "0"}, {2, "DOOR"}, {70, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {3, "DOOR"},
            {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
            {0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"},
            {0, "INSERT"}, {2, "NESTED"},
            {0, "ENDBLK"}, {8, "0"},
            {0, "BLOCK"}, {2, "EMPTY"}, {0, "ENDBLK"}}));
  ASSERT_EQ(a.blocks.size(), 2u);
  EXPECT_EQ(a.blocks[0].name, "DOOR");
  EXPECT_EQ(a.blocks[0].base, (TAcadPoint{1, 1, 0}));
  ASSERT_EQ(a.blockLines.size(), 1u);
  EXPECT_EQ(a.blockLines[0].bname, "DOOR");
  ASSERT_EQ(a.blockLwps.size(), 1u);
  EXPECT_EQ(a.blockLwps[0].bname, "DOOR");
  EXPECT_EQ(a.blockLwpEles.size(), 2u);
  EXPECT_TRUE(a.lines.empty());
  EXPECT_TRUE(a.lwps.empty());
  ASSERT_EQ(a.inserts.size(), 1u);  // the nested one inside the definition is not kept
  EXPECT_EQ(a.inserts[0].name, "DOOR");
  EXPECT_EQ(a.inserts[0].base, (TAcadPoint{20, 30, 0}));
  EXPECT_EQ(a.inserts[0].scale, (TAcadPoint{2, 3, 1}));
  EXPECT_EQ(a.inserts[0].rotate, 90.0);
  ASSERT_EQ(a.faces.size(), 2u);
  EXPECT_EQ(a.faces[0].count, 4);
  EXPECT_EQ(a.faces[1].count, 3);
}

TEST(DxfReadTest, ViewsAndNamesThatLookLikeKeywords) {
  std::string text = File("AC1015", "", {}, {{0, "INSERT"}, {2, "ENTITIES"}, {10, "1"}, {20, "1"}});
  const std::string views = Pairs({{0, "TABLE"}, {2, "VIEW"}, {0, "VIEW"}, {2, "TOP"}, {10, "5"}, {20, "6"},
                                   {40, "100"}, {41, "200"}, {70, "0"}, {0, "ENDTAB"}});
  text.insert(text.find("0\nENDSEC\n0\nSECTION\n2\nBLOCKS"), views);
  const DxfArrays a = Read(text);
  ASSERT_EQ(a.views.size(), 1u);
  EXPECT_EQ(a.views[0].name, "TOP");
  EXPECT_EQ(a.views[0].center, (TAcadPoint{5, 6, 0}));
  EXPECT_EQ(a.views[0].width, 200.0);
  // A block named like a section is only a name.
  ASSERT_EQ(a.inserts.size(), 1u);
  EXPECT_EQ(a.inserts[0].name, "ENTITIES");
}

TEST(DxfReadTest, ABadNumberStopsTheReadingWithTheLinesInTheReport) {
  const std::string text = Pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"},
                                  {21, "4"}, {0, "LINE"}, {10, "1"}, {20, "x2"}, {0, "ENDSEC"}, {0, "EOF"}});
  std::vector<std::pair<std::string, std::string>> boxes;
  DxfReadHooks hooks;
  hooks.messageBox = [&](const std::string& caption, const std::string& msg) { boxes.emplace_back(caption, msg); };
  DxfArrays a;
  const DxfReadResult r = DxfReadText(text, a, hooks);
  // The 10th pair holds the bad number: lines 19 and 20.
  EXPECT_EQ(r.error, "19:20/20:x2");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, kReportCaption);
  EXPECT_EQ(boxes[0].second, "19 : 20 / 20 : x2");
  // The finished line stays; the one being read when the reading stopped does not.
  ASSERT_EQ(a.lines.size(), 1u);
  EXPECT_EQ(a.lines[0].ed, (TAcadPoint{3, 4, 0}));
}

TEST(DxfReadTest, AFileCutShortIsNotTakenForWhole) {
  std::string text = File("AC1015", "", {}, {{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}});
  const DxfArrays whole = Read(text);
  EXPECT_EQ(whole.lines.size(), 1u);
  text.resize(text.find("ENDSEC\n0\nEOF"));
  DxfReadResult r;
  const DxfArrays cut = Read(text, &r);
  EXPECT_NE(r.error, "");
  EXPECT_TRUE(cut.lines.empty());
  // A code line without its value line is reported as a pair.
  Read(Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + "0\n", &r);
  EXPECT_EQ(r.error, "5:0/6:");
}

class DxfReadFileTest : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("tovi-dxfread-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(DxfReadFileTest, AMissingFileReadsAsEmptyAndAnUnreadableOneAsBusy) {
  DxfArrays a;
  a.lines.resize(3);
  DxfReadResult r = DxfRead((dir / "none.dxf").string(), a);
  EXPECT_TRUE(a.lines.empty());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.version, "");

  std::vector<std::string> boxes;
  DxfReadHooks hooks;
  hooks.messageBox = [&](const std::string& caption, const std::string& text) { boxes.push_back(caption + text); };
  // A folder where the file should be cannot be read, as a file another program holds cannot.
  const auto locked = dir / "locked.dxf";
  std::filesystem::create_directories(locked);
  r = DxfRead(locked.string(), a, hooks);
  EXPECT_EQ(r.error, kBusyError);
  EXPECT_TRUE(boxes.empty());  // without an owner window nothing is shown
  hooks.ownerWindow = true;
  r = DxfRead(locked.string(), a, hooks);
  EXPECT_EQ(r.error, kBusyError);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(kBusyCaption) + kBusyMessage);
}

TEST_F(DxfReadFileTest, ProgressMovesInAtMostFiftyStepsAndEndsAtZero) {
  Groups entities;
  for (int i = 0; i < 2000; ++i) entities.insert(entities.end(), {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  const auto file = dir / "many.dxf";
  std::ofstream(file, std::ios::binary) << File("AC1015", "", {}, entities);
  int maximum = -1, last = -1, highest = 0, calls = 0;
  DxfReadHooks hooks;
  hooks.setProgressMax = [&](int m) { maximum = m; };
  hooks.setProgress = [&](int p) {
    last = p;
    highest = std::max(highest, p);
    ++calls;
  };
  DxfArrays a;
  const DxfReadResult r = DxfRead(file.string(), a, hooks);
  EXPECT_EQ(r.version, "AC1015");
  EXPECT_EQ(a.lines.size(), 2000u);
  EXPECT_EQ(maximum, 50);
  EXPECT_GT(highest, 10);
  EXPECT_LE(highest, 50);
  EXPECT_LE(calls, 52);
  EXPECT_EQ(last, 0);
}

}  // namespace
}  // namespace tovi::dxfread
