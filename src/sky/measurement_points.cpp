// Capture of measurement points.
#include "sky/measurement_points.h"

#include "shadow/point_capture.h"

namespace tovi {

void Button12Click(StudyContext& ctx) { PickPointsToGrid(ctx, CaptureMode::Measurement); }

void Button16Click(StudyContext& ctx) { SelectMarksToGrid(ctx, CaptureMode::Measurement); }

}  // namespace tovi
