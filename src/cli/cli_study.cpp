// The study context of a CLI command.
#include "cli/cli_study.h"

#include <cstdio>
#include <ostream>

#include "form/controls.h"

namespace tovi {

StudyContext CliStudy(CliContext& ctx) {
  StudyContext study(ctx.controls, ctx.form, ctx.shared, ctx.ui, ctx.channel, ctx.model);
  study.exeFolder = ctx.exeFolder;
  study.headless = true;
  study.previewUnseen = true;
  return study;
}

bool NeedModel(CliContext& ctx, const char* command) {
  if (ctx.model.HasModel()) return true;
  ctx.err << "tovi-cli: " << command << ": 建物データがありません（先に acquire を実行して下さい）\n";
  return false;
}

void PrintGrid(CliContext& ctx, const std::string& grid) {
  const int cols = ctx.controls.colCount(grid);
  for (int r = 0; r < ctx.controls.rowCount(grid); ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c > 0) ctx.out << '\t';
      ctx.out << ctx.controls.cell(grid, c, r);
    }
    ctx.out << '\n';
  }
}

std::string Fixed3(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

}  // namespace tovi
