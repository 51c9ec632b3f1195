// What every study command of tovi-cli does first: a study context over the CLI's objects, and the
// check that a building model has been acquired.
#pragma once

#include "cli/cli.h"
#include "shadow/study_context.h"

namespace tovi {

StudyContext CliStudy(CliContext& ctx);
// The studies do nothing without a model; on the command line that is worth saying.
bool NeedModel(CliContext& ctx, const char* command);

}  // namespace tovi
