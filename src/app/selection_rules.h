// What a click or a dragged box selects in the drawing window, free of any widget so it can be tested
// without a screen.
#pragma once

#include <QPointF>
#include <QRectF>

#include <string>
#include <vector>

#include "host/drawing.h"

namespace tovi {

// Half the side of the pick box around the cursor, in pixels.
inline constexpr double kPickAperturePixels = 5.0;
// A press and release closer than this (pixels) is a click, not a box.
inline constexpr double kDragThresholdPixels = 3.0;

// Left to right: only what lies wholly inside (window); right to left: also what crosses the border
// (crossing), as the CAD program does.
enum class BoxMode { Window, Crossing };
BoxMode BoxModeFor(QPointF startScreen, QPointF endScreen);

// Entities on a layer that is off or frozen are neither shown nor selectable.
bool IsVisible(const Drawing& drawing, const Entity& e);
// `typeFilter` lists upper-case DXF names; empty lets everything through.
bool PassesFilter(const Entity& e, const std::vector<std::string>& typeFilter);

// Model-space entities in the box spanned by two world corners, in drawing order.
std::vector<ObjectId> SelectInBox(const Drawing& drawing, QPointF cornerA, QPointF cornerB, BoxMode mode,
                                  const std::vector<std::string>& typeFilter = {});
// The visible model-space entity nearest to `world` within `tolerance` (world units); the topmost
// (latest drawn) wins a tie. kNoObject when none is that close.
ObjectId PickNearest(const Drawing& drawing, QPointF world, double tolerance,
                     const std::vector<std::string>& typeFilter = {});

// The plan box of every visible model-space entity; an empty QRectF for an empty drawing.
QRectF DrawingExtents(const Drawing& drawing);

}  // namespace tovi
