// The result grids' popup commands on the control model.
#include "form/grid_ops.h"

#include "form/controls.h"

namespace tovi {

namespace {
constexpr int kSpecificPointsTab = 2;
}  // namespace

const std::string& PopupTargetGrid(const Controls& controls, FormState& form) {
  form.sg = controls.itemIndex("PageControl1") == kSpecificPointsTab ? "StringGrid2" : "StringGrid1";
  return form.sg;
}

void ReverseGridRows(Controls& controls, FormState& form) {
  const std::string& grid = PopupTargetGrid(controls, form);
  for (int a = 1, b = controls.rowCount(grid) - 1; a < b; ++a, --b) controls.swapRows(grid, a, b);
}

std::string CopyGridToClipboardText(const Controls& controls, FormState& form) {
  const std::string& grid = PopupTargetGrid(controls, form);
  std::string text;
  for (int r = 0; r < controls.rowCount(grid); ++r) {
    for (int c = 0; c < controls.colCount(grid); ++c) {
      if (c > 0) text += '\t';
      text += controls.cell(grid, c, r);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace tovi
