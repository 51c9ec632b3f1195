// The grid popup commands: which grid they act on, reversing data rows, and the clipboard text.
#include "form/grid_ops.h"

#include <gtest/gtest.h>

#include "form/controls.h"

namespace tovi {
namespace {

// Fills the number column of StringGrid1 with "1" … "n".
void FillRows(Controls& c, const std::string& grid, int rows) {
  c.setRowCount(grid, rows + 1);
  for (int r = 1; r <= rows; ++r) c.setCell(grid, 0, r, std::to_string(r));
}

std::vector<std::string> FirstColumn(const Controls& c, const std::string& grid) {
  std::vector<std::string> column;
  for (int r = 0; r < c.rowCount(grid); ++r) column.push_back(c.cell(grid, 0, r));
  return column;
}

TEST(ReverseGridRows, ReversesDataRowsAndKeepsTheHeader) {
  struct Row {
    int dataRows;
    std::vector<std::string> expected;
  };
  const Row rows[] = {{0, {"番号"}},
                      {1, {"番号", "1"}},
                      {2, {"番号", "2", "1"}},
                      {3, {"番号", "3", "2", "1"}},
                      {4, {"番号", "4", "3", "2", "1"}}};
  for (const Row& row : rows) {
    Controls c;
    FormState form;
    FillRows(c, "StringGrid1", row.dataRows);
    ReverseGridRows(c, form);
    EXPECT_EQ(FirstColumn(c, "StringGrid1"), row.expected) << row.dataRows;
  }
}

TEST(ReverseGridRows, MovesWholeRows) {
  Controls c;
  FormState form;
  FillRows(c, "StringGrid1", 2);
  c.setCell("StringGrid1", 3, 1, "A");
  c.setCell("StringGrid1", 3, 2, "B");
  ReverseGridRows(c, form);
  EXPECT_EQ(c.cell("StringGrid1", 0, 1), "2");
  EXPECT_EQ(c.cell("StringGrid1", 3, 1), "B");
  EXPECT_EQ(c.cell("StringGrid1", 3, 2), "A");
}

TEST(PopupTargetGrid, SpecificPointsTabUsesItsOwnGrid) {
  for (int tab = 0; tab < 7; ++tab) {
    Controls c;
    FormState form;
    c.setItemIndex("PageControl1", tab);
    const std::string expected = tab == 2 ? "StringGrid2" : "StringGrid1";
    EXPECT_EQ(PopupTargetGrid(c, form), expected) << tab;
    EXPECT_EQ(form.sg, expected);
  }
}

TEST(CopyGridToClipboardText, TabSeparatedRowsEndedByCrLfHeaderFirst) {
  Controls c;
  FormState form;
  c.setItemIndex("PageControl1", 2);
  c.setRowCount("StringGrid2", 3);
  c.setCell("StringGrid2", 0, 1, "1");
  c.setCell("StringGrid2", 3, 1, "P1");
  c.setCell("StringGrid2", 10, 2, "14:00'00\"");
  const std::string text = CopyGridToClipboardText(c, form);
  const std::string header =
      "番号\t X座標\t Y座標\t 測定点\t 日影時間\t 入時刻 1\t 出時刻 1\t 入時刻 2\t 出時刻 2\t 入時刻 3\t 出時刻 3\r\n";
  EXPECT_EQ(text, header + "1\t\t\tP1\t\t\t\t\t\t\t\r\n" + "\t\t\t\t\t\t\t\t\t\t14:00'00\"\r\n");
}

}  // namespace
}  // namespace tovi
