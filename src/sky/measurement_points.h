// The measurement points of the sky factor tabs: capture into StringGrid1.
#pragma once

#include "shadow/study_context.h"

namespace tovi {

// 測定点連続指示, 測定点一括取得: the points go into StringGrid1.
void Button12Click(StudyContext& ctx);
void Button16Click(StudyContext& ctx);

}  // namespace tovi
