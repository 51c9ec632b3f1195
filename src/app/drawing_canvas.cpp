// Painting and mouse handling of the drawing canvas.
#include "app/drawing_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/drawing_renderer.h"
#include "app/selection_rules.h"

namespace tovi {
namespace {

// One wheel notch (120 units) zooms by this factor.
constexpr double kWheelZoomPerNotch = 1.25;
// Half the crosshair's arm, in pixels; the pick box sits at its centre.
constexpr int kCrosshairArm = 2000;

}  // namespace

// Mouse tracking delivers moves without a pressed button, which the crosshair needs to follow the
// cursor. WA_OpaquePaintEvent stops Qt from clearing the background, so paintEvent has to cover
// the whole widget itself.
DrawingCanvas::DrawingCanvas(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  view_.setViewport(size());
}

// The drawing is not owned and may be null, in which case only the background is painted. The
// selection is dropped because its ids belong to the previous drawing.
void DrawingCanvas::setDrawing(const Drawing* drawing) {
  drawing_ = drawing;
  selection_.clear();
  DrawingChanged();
}

void DrawingCanvas::setTheme(CanvasTheme theme) {
  theme_ = theme;
  update();
}

void DrawingCanvas::ClearSelection() {
  if (selection_.empty()) return;
  selection_.clear();
  update();
}

// Sorts changes into those that can be painted onto the kept picture and those that invalidate it.
// Nothing is painted here; the work waits for the next paintEvent, so several changes in a row
// cost one update.
void DrawingCanvas::DrawingChanged(const DrawingChange& change) {
  switch (change.kind) {
    case ChangeKind::EntityAdded:
      pendingAdds_.push_back(change.id);
      break;
    case ChangeKind::EntityModified:
      // Properties set right after the entity was added (layer, linetype) are painted with it.
      if (std::find(pendingAdds_.begin(), pendingAdds_.end(), change.id) == pendingAdds_.end()) pictureValid_ = false;
      break;
    case ChangeKind::VariableChanged:
      // The one variable the picture depends on, LTSCALE, is part of the picture's key.
      break;
    default:
      pictureValid_ = false;
      break;
  }
  update();
}

// Collects what the picture's pixels depend on apart from entities and highlight. Pan, zoom,
// resize, theme and a changed LTSCALE therefore need no invalidation of their own: the differing
// key forces a full paint.
DrawingCanvas::PictureKey DrawingCanvas::CurrentKey() const {
  PictureKey key;
  key.size = size();
  key.dpr = devicePixelRatioF();
  key.center = view_.center();
  key.scale = view_.scale();
  key.theme = theme_;
  if (drawing_ != nullptr) key.ltscale = drawing_->GetVariable("LTSCALE").value_or("");
  return key;
}

std::set<ObjectId> DrawingCanvas::Highlighted() const {
  std::set<ObjectId> highlighted(selection_.begin(), selection_.end());
  if (externalHighlight_ && drawing_ != nullptr) {
    // The source is asked about each model-space entity on each paint, so it should answer
    // quickly.
    for (ObjectId id : drawing_->ModelSpace()) {
      if (externalHighlight_(id)) highlighted.insert(id);
    }
  }
  return highlighted;
}

// Needs a drawing, which paintEvent checks beforehand. A changed highlight forces a full paint
// because a highlighted line already in the picture cannot be taken back by painting over it.
void DrawingCanvas::UpdatePicture(const std::set<ObjectId>& highlighted) {
  RenderOptions options;
  options.theme = theme_;
  options.highlighted = &highlighted;
  const PictureKey key = CurrentKey();
  bool whole = !pictureValid_ || !(key == pictureKey_) || highlighted != pictureHighlight_;
  // Only entities of model space can be painted on their own: one added to a block shows through the
  // references, wherever they are.
  for (ObjectId id : pendingAdds_) {
    if (whole) break;
    const Entity* e = drawing_->Find(id);
    if (e != nullptr && !drawing_->OwnerBlock(id).empty()) whole = true;
  }
  if (whole) {
    // The image is sized in device pixels: 800 × 600 at a ratio of 1.5 gives 1200 × 900. Setting
    // the ratio on the image lets the painter go on working in widget coordinates.
    const QSize pixels = (QSizeF(key.size) * key.dpr).toSize();
    if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(key.dpr);
    QPainter painter(&picture_);
    PaintDrawing(painter, *drawing_, view_, options);
    ++fullPaints_;
  } else if (!pendingAdds_.empty()) {
    QPainter painter(&picture_);
    for (ObjectId id : pendingAdds_) {
      // An id that no longer resolves is passed over.
      if (const Entity* e = drawing_->Find(id)) PaintLooseEntity(painter, *drawing_, view_, *e, options, id);
    }
  }
  pendingAdds_.clear();
  pictureKey_ = key;
  pictureHighlight_ = highlighted;
  pictureValid_ = true;
}

// Drops whatever belonged to the previous request, including the base point and ghost block, so
// those must be set after the mode. Clearing leftPress_ also makes the release of a button still
// held down count for nothing.
void DrawingCanvas::setMode(Mode mode, std::vector<std::string> typeFilter) {
  mode_ = mode;
  typeFilter_ = std::move(typeFilter);
  selection_.clear();
  base_.reset();
  ghostBlock_.clear();
  leftPress_.reset();
  leftDragging_ = false;
  // The crosshair replaces the arrow while the canvas waits for a pick.
  setCursor(mode == Mode::Idle ? Qt::ArrowCursor : Qt::BlankCursor);
  update();
}

void DrawingCanvas::ZoomBy(double factor) {
  view_.ZoomAbout(QPointF(width() / 2.0, height() / 2.0), factor);
  update();
}

void DrawingCanvas::ZoomExtents() {
  if (drawing_ == nullptr) return;
  // An empty model space has no extents to fit, so the view goes back to the origin at scale 1.
  if (drawing_->ModelSpace().empty()) {
    view_.setCenter({0, 0});
    view_.setScale(1.0);
  } else {
    view_.FitExtents(DrawingExtents(*drawing_));
  }
  update();
}

// Converts the aperture from pixels to drawing units, so picking feels the same at any zoom: 5
// pixels at scale 2 would be 2.5 units.
double DrawingCanvas::PickTolerance() const { return kPickAperturePixels / view_.scale(); }

// Paints in layers: the kept picture, the ghost block, then the overlay. The last two go straight
// to the widget, so moving the cursor redraws them without touching the picture.
void DrawingCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (drawing_ == nullptr) {
    painter.fillRect(rect(), CanvasBackground(theme_));
    return;
  }
  UpdatePicture(Highlighted());
  painter.drawImage(QPointF(0, 0), picture_);
  if (!ghostBlock_.empty() && mode_ == Mode::Point && cursorInside_) {
    Entity ghost = MakeInsert(ghostBlock_, TAcadPoint{cursorWorld_.x(), cursorWorld_.y(), 0.0}, {1.0, 1.0, 1.0},
                              ghostRotation_);
    RenderOptions options;
    options.theme = theme_;
    PaintLooseEntity(painter, *drawing_, view_, ghost, options);
  }
  PaintOverlay(painter);
}

void DrawingCanvas::PaintOverlay(QPainter& painter) {
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink = theme_ == CanvasTheme::Dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  if (leftPress_ && leftDragging_ && mode_ == Mode::Select) {
    // Window boxes are drawn solid on blue, crossing boxes dashed on green, as the CAD program tells them apart.
    const bool window = BoxModeFor(*leftPress_, cursorScreen_) == BoxMode::Window;
    QColor fill = window ? QColor(60, 100, 220, 50) : QColor(60, 200, 90, 50);
    QPen pen(ink);
    pen.setStyle(window ? Qt::SolidLine : Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(fill);
    painter.drawRect(QRectF(*leftPress_, cursorScreen_).normalized());
    painter.setBrush(Qt::NoBrush);
  }
  if (base_ && mode_ == Mode::Point && cursorInside_) {
    painter.setPen(QPen(ink, 1, Qt::DashLine));
    painter.drawLine(view_.WorldToScreen(*base_), cursorScreen_);
  }
  // Point mode gets the long crosshair and the pick box, while Entity and Select get the box
  // alone.
  if (mode_ != Mode::Idle && cursorInside_) {
    painter.setPen(QPen(ink, 1));
    const QPointF c = cursorScreen_;
    if (mode_ == Mode::Point) {
      painter.drawLine(QPointF(c.x() - kCrosshairArm, c.y()), QPointF(c.x() + kCrosshairArm, c.y()));
      painter.drawLine(QPointF(c.x(), c.y() - kCrosshairArm), QPointF(c.x(), c.y() + kCrosshairArm));
    }
    const double a = kPickAperturePixels;
    painter.drawRect(QRectF(c.x() - a, c.y() - a, 2 * a, 2 * a));
  }
}

void DrawingCanvas::resizeEvent(QResizeEvent*) {
  view_.setViewport(size());
  update();
}

void DrawingCanvas::wheelEvent(QWheelEvent* event) {
  // An angle delta of 120 is one notch and zooms by 1.25; −240 is two notches back, 1.25 to the
  // power −2, or 0.64. Fine-grained devices give fractions of a notch.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  view_.ZoomAbout(event->position(), std::pow(kWheelZoomPerNotch, notches));
  cursorWorld_ = view_.ScreenToWorld(event->position());
  update();
  event->accept();
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::MiddleButton) {
    panFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  } else if (event->button() == Qt::LeftButton) {
    // A left press is only recorded. Whether it was a click or a drag is settled on release.
    leftPress_ = event->position();
    leftDragging_ = false;
  } else if (event->button() == Qt::RightButton && mode_ != Mode::Idle) {
    // A right click ends a selection, as Enter does.
    emit finished();
  }
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event) {
  cursorScreen_ = event->position();
  cursorWorld_ = view_.ScreenToWorld(cursorScreen_);
  cursorInside_ = true;
  if (panFrom_) {
    view_.PanBy(event->position() - *panFrom_);
    // Moving the reference point along makes each event pan by its own step instead of the whole
    // distance again.
    panFrom_ = event->position();
  } else if (leftPress_) {
    const QPointF d = event->position() - *leftPress_;
    // Once set, the flag stays until the button is released, so dragging back to the start does
    // not turn into a click. It also keeps a pan going after leftPress_ is moved along below.
    if (std::hypot(d.x(), d.y()) > kDragThresholdPixels) leftDragging_ = true;
    // Outside a selection a left drag pans, so a mouse without a middle button can move the view.
    if (leftDragging_ && mode_ != Mode::Select) {
      view_.PanBy(d);
      leftPress_ = event->position();
    }
  }
  emit cursorMoved(cursorWorld_);
  update();
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && panFrom_) {
    panFrom_.reset();
    setCursor(mode_ == Mode::Idle ? Qt::ArrowCursor : Qt::BlankCursor);
    return;
  }
  // A release without a recorded press is ignored, as after setMode cleared it or after a middle
  // double click.
  if (event->button() != Qt::LeftButton || !leftPress_) return;
  const QPointF from = *leftPress_;
  const bool dragged = leftDragging_;
  // The press is cleared before the click is handled, because slots of the signals sent from there
  // may start another mode.
  leftPress_.reset();
  leftDragging_ = false;
  if (dragged) {
    // Outside Select the drag has already panned the view during the moves, so nothing is left to
    // do.
    if (mode_ == Mode::Select) BoxDone(from, event->position());
  } else {
    LeftClick(event->position());
  }
  update();
}

void DrawingCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // A middle double click shows the whole drawing, as in the CAD program.
  if (event->button() == Qt::MiddleButton) {
    ZoomExtents();
    return;
  }
  // Qt sends a double click in place of the second press. Passing it on lets two quick clicks
  // count as two picks.
  mousePressEvent(event);
}

void DrawingCanvas::LeftClick(QPointF screen) {
  const QPointF world = view_.ScreenToWorld(screen);
  switch (mode_) {
    case Mode::Idle: {
      // Objects clicked while no command runs are selected for the next one (Delete erases them); a click
      // in empty space lets go of them.
      const ObjectId id = drawing_ ? PickNearest(*drawing_, world, PickTolerance(), {}) : kNoObject;
      if (id == kNoObject) {
        selection_.clear();
      } else if (std::find(selection_.begin(), selection_.end(), id) == selection_.end()) {
        selection_.push_back(id);
      }
      break;
    }
    case Mode::Point: emit pointPicked(world); break;
    case Mode::Entity: {
      const ObjectId id = drawing_ ? PickNearest(*drawing_, world, PickTolerance(), typeFilter_) : kNoObject;
      // A miss emits nothing, so the request stays open for another click.
      if (id != kNoObject) emit entityPicked(id, world);
      break;
    }
    case Mode::Select: {
      const ObjectId id = drawing_ ? PickNearest(*drawing_, world, PickTolerance(), typeFilter_) : kNoObject;
      // An object picked twice is kept once, in its first place. Unlike in Idle, a click in empty
      // space keeps the selection.
      if (id != kNoObject && std::find(selection_.begin(), selection_.end(), id) == selection_.end()) {
        selection_.push_back(id);
      }
      break;
    }
  }
}

void DrawingCanvas::BoxDone(QPointF from, QPointF to) {
  if (drawing_ == nullptr) return;
  // Window or crossing is decided from the screen points, the same ones the overlay uses, while
  // the search itself runs in world coordinates. The hits are added to what was already selected.
  const auto ids = SelectInBox(*drawing_, view_.ScreenToWorld(from), view_.ScreenToWorld(to), BoxModeFor(from, to),
                               typeFilter_);
  for (ObjectId id : ids) {
    if (std::find(selection_.begin(), selection_.end(), id) == selection_.end()) selection_.push_back(id);
  }
}

// Escape and Enter only emit signals here; the mode changes when a receiver calls setMode.
void DrawingCanvas::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape: emit cancelled(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: emit finished(); break;
    case Qt::Key_Home: ZoomExtents(); break;
    case Qt::Key_Delete:
      if (mode_ != Mode::Idle) return QWidget::keyPressEvent(event);
      emit eraseRequested();
      break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void DrawingCanvas::leaveEvent(QEvent*) {
  // Hides the crosshair, ghost and rubber band until the next mouse move brings them back.
  cursorInside_ = false;
  update();
}

}  // namespace tovi
