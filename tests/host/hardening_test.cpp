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

// Drawings of the Windows code pages keep their punctuation and letters: read as Windows reads them, written
// back as the same bytes, the page named in the header.
TEST(CodePages, WindowsPagesAreReadAndWrittenAsTheirOwnBytes) {
  struct Row {
    const char* page;
    const char* bytes;
    const char* text;
  };
  const Row rows[] = {
      {"ANSI_1252", "\x96\x91\x92\x80\x95", "–‘’€•"}, {"ANSI_1250", "\x8A\xE8", "Šč"},
      {"ANSI_1251", "\xC4\xEE\xEC", "Дом"},          {"ANSI_1253", "\xC1\xE8\xDE\xED\xE1", "Αθήνα"},
      {"ANSI_1254", "\xD0\xFE", "Ğş"},                {"ANSI_1257", "\xC0\xE8", "Ąč"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    Drawing d;
    d.AddEntity(MakeText(std::string(row.text) + " 日", {0, 0, 0}, 2.5));
    DxfSaveOptions options;
    options.codepage = row.page;
    const std::string file = WriteDxfString(d, options);
    EXPECT_NE(file.find(std::string("$DWGCODEPAGE\n  3\n") + row.page + "\n"), std::string::npos);
    // What the page holds is its bytes; what it lacks is escaped.
    EXPECT_NE(file.find(std::string(row.bytes) + " \\U+65E5"), std::string::npos);
    const DxfLoadResult back = LoadDxfFromString(file, "page.dxf");
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.drawing->ModelSpace().size(), 1u);
    EXPECT_EQ(back.drawing->Find(back.drawing->ModelSpace()[0])->text(), std::string(row.text) + " 日");
    EXPECT_EQ(back.drawing->fileInfo.codepage, row.page);
  }
}

TEST(LoadRefusals, AFolderAndAUtf16FileAreNamedForWhatTheyAre) {
  const DxfLoadResult folder = LoadDxf(TOVI_FIXTURES);
  EXPECT_NE(folder.error.find("フォルダです"), std::string::npos) << folder.error;

  std::string wide = "\xFF\xFE";
  for (char c : std::string("  0\r\nSECTION\r\n")) wide += {c, '\0'};
  const DxfLoadResult utf16 = LoadDxfFromString(wide, "wide.dxf");
  EXPECT_NE(utf16.error.find("UTF-16 のテキストです"), std::string::npos) << utf16.error;
  EXPECT_EQ(utf16.error.find('\0'), std::string::npos);

  // A bad value is quoted short and printable, however long the line.
  const DxfLoadResult junk = LoadDxfFromString("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n" +
                                                   std::string(1'000'000, 'x') + "\n", "junk.dxf");
  EXPECT_LT(junk.error.size(), 300u) << junk.error.substr(0, 300);
}

}  // namespace
}  // namespace tovi
