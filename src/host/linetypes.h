// The host's own built-in linetype table (what "Linetypes.Load" draws from).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/drawing.h"

namespace tovi {

// CONTINUOUS, HIDDEN, HIDDEN2, DASHED, CENTER, DASHDOT, PHANTOM with patterns in millimetres.
const std::vector<Linetype>& BuiltinLinetypes();
// Case-insensitive lookup; the returned linetype has no handle.
std::optional<Linetype> FindBuiltinLinetype(std::string_view name);

}  // namespace tovi
