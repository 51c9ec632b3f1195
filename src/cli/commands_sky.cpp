// The sky factor commands of tovi-cli that draw nothing: sky-points-pick, sky-points-marks, sky-recalc and
// dimscale. The measurement-point commands print StringGrid1 as TSV afterwards.
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "cli/cli_study.h"
#include "form/controls.h"
#include "host/host_channel.h"
#include "model/building_model.h"
#include "sky/measurement_points.h"

namespace tovi {

namespace {

constexpr const char* kGrid = "StringGrid1";

// Whether every row of the grid has coordinates that read as numbers: a recalculation stops at the first
// that has not, which fails the run.
bool AllRowsComputable(CliContext& ctx) {
  if (ctx.controls.rowCount(kGrid) < 2 || ctx.controls.cell(kGrid, 1, 1).empty()) {
    ctx.ui.MessageBox("測定点データがありません．");
    return false;
  }
  for (int r = 1; r < ctx.controls.rowCount(kGrid); ++r) {
    TAcadPoint p;
    if (!ParseCoords(ctx.controls.cell(kGrid, 1, r) + "," + ctx.controls.cell(kGrid, 2, r) + ",0", p)) return false;
  }
  return true;
}

bool InputsReadable(CliContext& ctx) {
  int typ = 1;
  SkyInputs in;
  std::string error;
  if (RecalculationType(ctx.controls, typ, &error) && ReadSkyInputs(ctx.controls, typ, in, &error)) return true;
  ctx.ui.MessageBox(error);
  return false;
}

int Run(CliContext& ctx, const char* command, void (*click)(StudyContext&)) {
  if (!NeedModel(ctx, command) || !InputsReadable(ctx)) return kExitCommandFailed;
  StudyContext study = CliStudy(ctx);
  click(study);
  PrintGrid(ctx, kGrid);
  return AllRowsComputable(ctx) ? kExitOk : kExitCommandFailed;
}

int Dimscale(CliContext& ctx) {
  StudyContext study = CliStudy(ctx);
  SpeedButton8Click(study);
  ctx.out << "Edit19\t" << ctx.controls.text("Edit19") << '\n';
  return kExitOk;
}

}  // namespace

void RegisterSkyCommands(CommandRegistry& registry) {
  registry.Register("sky-points-pick", "measurement points from --pick answers, then their sky factors (TSV)",
                    [](CliContext& ctx) { return Run(ctx, "sky-points-pick", Button12Click); });
  registry.Register("sky-points-marks", "measurement points from the circles and texts of --select, then factors",
                    [](CliContext& ctx) { return Run(ctx, "sky-points-marks", Button16Click); });
  registry.Register("sky-recalc", "sky factors (計画, 適合, AREA) of the measurement points in the grid (TSV)",
                    [](CliContext& ctx) { return Run(ctx, "sky-recalc", Button9Click); });
  registry.Register("dimscale", "the drawing's DIMSCALE as the sky diagrams' scale (Edit19)", Dimscale);
}

}  // namespace tovi
