// The equal-time command of tovi-cli: the window's 等時間日影 on the CLI's objects, with one TSV row per
// line drawn on stdout.
#include <cstdio>
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_study.h"
#include "equaltime/equal_time.h"
#include "equaltime/equal_time_inputs.h"
#include "form/controls.h"

namespace tovi {

namespace {

int EqualTime(CliContext& ctx) {
  if (!NeedModel(ctx, "equal-time")) return 1;
  {
    // Numbers the window would refuse are a bad input, said before anything is drawn.
    FormState scratch = ctx.form;
    EqualTimeInputs in;
    std::string error;
    if (!ReadEqualTimeInputs(ctx.controls, ctx.shared, scratch, in, &error)) {
      ctx.ui.MessageBox(error);
      return kExitBadInput;
    }
  }
  StudyContext study = CliStudy(ctx);
  // Refusals (bad numbers, no shadow that long) have been said as messages already.
  const EqualTimeResult result = Button6Click(study);
  if (!result.ran) return 1;
  ctx.out << "level\tcolour\tpoints\tlabel_x\tlabel_y\n";
  for (const EqualTimeLine& line : result.lines) {
    ctx.out << line.level << '\t' << line.colour << '\t' << line.points << '\t' << Fixed3(line.label.x) << '\t'
            << Fixed3(line.label.y) << '\n';
  }
  char mesh[64];
  std::snprintf(mesh, sizeof mesh, "%.1f", result.mesh);
  ctx.err << "equal-time: " << result.lines.size() << " 本, ﾒｯｼｭｻｲｽﾞ " << mesh << " mm/mesh\n";
  return 0;
}

}  // namespace

void RegisterEqualTimeCommands(CommandRegistry& registry) {
  registry.Register("equal-time", "equal-time shadow diagram on layer Edit28 (--levels, --set RadioGroup5=10秒)",
                    EqualTime);
}

}  // namespace tovi
