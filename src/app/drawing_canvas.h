// The drawing window's canvas: paints the drawing, zooms and pans, and turns clicks into the answers
// of point, entity and selection requests.
#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/render_style.h"
#include "app/view_transform.h"
#include "host/drawing.h"

namespace tovi {

class DrawingCanvas : public QWidget {
  Q_OBJECT
 public:
  // What a left click means at the moment.
  enum class Mode { Idle, Point, Entity, Select };

  explicit DrawingCanvas(QWidget* parent = nullptr);
  Q_DISABLE_COPY(DrawingCanvas)

  void setDrawing(const Drawing* drawing);
  ViewTransform& view() { return view_; }
  const ViewTransform& view() const { return view_; }

  void setTheme(CanvasTheme theme);
  CanvasTheme theme() const { return theme_; }

  // Entering a mode clears the selection highlight; `typeFilter` applies to Entity and Select.
  void setMode(Mode mode, std::vector<std::string> typeFilter = {});
  Mode mode() const { return mode_; }
  // A base point rubber-bands a line to the cursor during a point request.
  void setBasePoint(std::optional<QPointF> world) { base_ = world; update(); }

  // A block drawn under the cursor during a point request, where it would be inserted; "" = none.
  void setGhostBlock(std::string blockName, double rotation) {
    ghostBlock_ = std::move(blockName);
    ghostRotation_ = rotation;
    update();
  }

  // The selection gathered so far in Select mode, in the order picked.
  const std::vector<ObjectId>& selection() const { return selection_; }
  // Ids highlighted besides the selection (entities a command highlighted).
  void setHighlightSource(std::function<bool(ObjectId)> isHighlighted) { externalHighlight_ = std::move(isHighlighted); }

  void ZoomExtents();
  // Called by the window after the drawing changed.
  void DrawingChanged() { update(); }

  QPointF cursorWorld() const { return cursorWorld_; }

 signals:
  void pointPicked(QPointF world);
  void entityPicked(ObjectId id, QPointF world);
  // Enter or a right click in Select mode (or Point/Entity: Enter ends without an answer).
  void finished();
  void cancelled();
  void cursorMoved(QPointF world);
  void zoomExtentsRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void LeftClick(QPointF screen);
  void BoxDone(QPointF from, QPointF to);
  void PaintOverlay(QPainter& painter);
  double PickTolerance() const;

  const Drawing* drawing_ = nullptr;
  ViewTransform view_;
  CanvasTheme theme_ = CanvasTheme::Dark;
  Mode mode_ = Mode::Idle;
  std::vector<std::string> typeFilter_;
  std::optional<QPointF> base_;
  std::string ghostBlock_;
  double ghostRotation_ = 0.0;
  std::vector<ObjectId> selection_;
  std::function<bool(ObjectId)> externalHighlight_;

  QPointF cursorScreen_;
  QPointF cursorWorld_;
  bool cursorInside_ = false;
  // A left press: where, and whether the mouse has moved far enough to be a box or a pan.
  std::optional<QPointF> leftPress_;
  bool leftDragging_ = false;
  std::optional<QPointF> panFrom_;
};

}  // namespace tovi
