// The study context of a CLI command.
#include "cli/cli_study.h"

#include <ostream>

namespace tovi {

StudyContext CliStudy(CliContext& ctx) {
  StudyContext study(ctx.controls, ctx.form, ctx.shared, ctx.ui, ctx.channel, ctx.model);
  study.exeFolder = ctx.exeFolder;
  study.headless = true;
  return study;
}

bool NeedModel(CliContext& ctx, const char* command) {
  if (ctx.model.HasModel()) return true;
  ctx.err << "tovi-cli: " << command << ": 建物データがありません（先に acquire を実行して下さい）\n";
  return false;
}

}  // namespace tovi
