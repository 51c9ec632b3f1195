// Paints a Drawing's model space in plan: layer colours, linetype dashes, texts and block references.
#pragma once

#include <set>

#include "app/render_style.h"
#include "host/drawing.h"

class QPainter;
class QTransform;

namespace tovi {

class ViewTransform;

struct RenderOptions {
  CanvasTheme theme = CanvasTheme::Dark;
  const std::set<ObjectId>* highlighted = nullptr;  // model-space ids drawn highlighted
};

// Paints the background and every visible model-space entity in drawing order.
void PaintDrawing(QPainter& painter, const Drawing& drawing, const ViewTransform& view, const RenderOptions& options);

// Paints one entity on its own: one not (yet) in model space, such as a block being placed under the
// cursor, or one just added to it (`id`, highlighted when the options say so).
void PaintLooseEntity(QPainter& painter, const Drawing& drawing, const ViewTransform& view, const Entity& e,
                      const RenderOptions& options, ObjectId id = kNoObject);

// The canvas background of a theme.
QColor CanvasBackground(CanvasTheme theme);

}  // namespace tovi
