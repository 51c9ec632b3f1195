// The drawing window's canvas: paints the drawing, zooms and pans, and turns clicks into the answers
// of point, entity and selection requests.
#pragma once

#include <QImage>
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

  // The selection gathered so far in Select mode, in the order picked; in Idle mode the objects the user
  // clicked before typing a command.
  const std::vector<ObjectId>& selection() const { return selection_; }
  void ClearSelection();
  // Ids highlighted besides the selection (entities a command highlighted).
  void setHighlightSource(std::function<bool(ObjectId)> isHighlighted) { externalHighlight_ = std::move(isHighlighted); }

  void ZoomExtents();
  // Zooms about the centre of the canvas.
  void ZoomBy(double factor);
  // Called by the window after the drawing changed. The drawing's picture is kept between paints: an
  // entity added to model space is painted onto it, anything else paints the picture anew.
  void DrawingChanged(const DrawingChange& change);
  void DrawingChanged() { DrawingChanged(DrawingChange{ChangeKind::Reset, kNoObject}); }
  // How often the whole drawing was painted (the picture made anew) since the canvas was created.
  int fullPaints() const { return fullPaints_; }

  QPointF cursorWorld() const { return cursorWorld_; }

 signals:
  void pointPicked(QPointF world);
  void entityPicked(ObjectId id, QPointF world);
  // Enter or a right click in Select mode (or Point/Entity: Enter ends without an answer).
  void finished();
  void cancelled();
  void cursorMoved(QPointF world);
  void zoomExtentsRequested();
  // Delete pressed while nothing waits for a pick.
  void eraseRequested();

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
  // Brings the picture of the drawing up to date: entities added since are painted onto it; a changed
  // view, theme, highlight or anything else paints it whole.
  void UpdatePicture(const std::set<ObjectId>& highlighted);
  std::set<ObjectId> Highlighted() const;

  // What the picture was painted for.
  struct PictureKey {
    QSize size;
    qreal dpr = 1.0;
    QPointF center;
    double scale = 0.0;
    CanvasTheme theme = CanvasTheme::Dark;
    std::string ltscale;
    bool operator==(const PictureKey&) const = default;
  };
  PictureKey CurrentKey() const;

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

  QImage picture_;
  PictureKey pictureKey_;
  bool pictureValid_ = false;
  std::set<ObjectId> pictureHighlight_;
  std::vector<ObjectId> pendingAdds_;
  int fullPaints_ = 0;
};

}  // namespace tovi
