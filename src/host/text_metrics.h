// How wide a single-line text stands and where it starts: the estimate the picture lays texts out by, and
// the start point (DXF group 10) an aligned text carries beside its alignment point (group 11).
#pragma once

#include <string>

#include "host/entity.h"

namespace tovi {

// The CAD program's %% codes as the characters they stand for.
std::string ExpandControlCodes(const std::string& text);
// A rough width of the text in heights: full-width characters are square, the rest about half as wide.
double TextWidthInHeights(const std::string& text);
// Where an aligned text's baseline starts when it stands at its alignment point (the insertion point the
// CAD program computes from its font); the position itself for left/baseline texts and for texts fitted
// or aligned between two points, whose start is a point of their own.
TAcadPoint AlignedTextStart(const Entity& text);

}  // namespace tovi
