// The true-north command.
#include "shadow/true_north.h"

#include <cstdio>
#include <string>

#include "host/command_line.h"
#include "kernel/tolerances.h"

namespace tovi {

void SpeedButton1Click(StudyContext& ctx) {
  if (!ctx.channel.HostIsRunning()) return;
  AcadDocument& doc = StartHostCommand(ctx);

  doc.SetVariable("BLIPMODE", 1.0);
  ctx.ui.MinimizeToolWindow();
  double angle = 0.0;
  try {
    angle = doc.Utility().GetAngle(std::nullopt, kTrueNorthPrompt);
  } catch (const UserCancelled&) {
    return;
  }
  char degrees[64];
  std::snprintf(degrees, sizeof degrees, "%.4f", angle * 180.0 / kPi);
  ctx.controls.setText("Edit12", degrees);
  doc.Utility().Prompt(std::string("指示された角度 : ") + degrees + "\r\n");
  doc.SetVariable("BLIPMODE", 0.0);
  ctx.ui.RestoreToolWindow();
}

}  // namespace tovi
