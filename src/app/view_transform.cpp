// World <-> screen mapping of the drawing window.
#include "app/view_transform.h"

#include <algorithm>
#include <cmath>

namespace tovi {

void ViewTransform::setScale(double pixelsPerUnit) {
  if (!std::isfinite(pixelsPerUnit)) return;
  scale_ = std::clamp(pixelsPerUnit, kMinScale, kMaxScale);
}

QPointF ViewTransform::WorldToScreen(QPointF world) const {
  return {viewport_.width() / 2 + (world.x() - center_.x()) * scale_,
          viewport_.height() / 2 - (world.y() - center_.y()) * scale_};
}

QPointF ViewTransform::ScreenToWorld(QPointF screen) const {
  return {center_.x() + (screen.x() - viewport_.width() / 2) / scale_,
          center_.y() - (screen.y() - viewport_.height() / 2) / scale_};
}

QTransform ViewTransform::ToScreen() const {
  // x' = s·x + dx, y' = −s·y + dy with the centre mapped to the middle of the canvas.
  const double dx = viewport_.width() / 2 - center_.x() * scale_;
  const double dy = viewport_.height() / 2 + center_.y() * scale_;
  return QTransform(scale_, 0, 0, -scale_, dx, dy);
}

QRectF ViewTransform::VisibleWorld() const {
  const QPointF a = ScreenToWorld({0, 0});
  const QPointF b = ScreenToWorld({viewport_.width(), viewport_.height()});
  return QRectF(a, b).normalized();
}

void ViewTransform::ZoomAbout(QPointF screen, double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  const QPointF anchor = ScreenToWorld(screen);
  setScale(scale_ * factor);
  // Put the anchor back under the cursor: solve WorldToScreen(anchor) == screen for the centre.
  center_ = {anchor.x() - (screen.x() - viewport_.width() / 2) / scale_,
             anchor.y() + (screen.y() - viewport_.height() / 2) / scale_};
}

void ViewTransform::PanBy(QPointF screenDelta) {
  center_ -= QPointF(screenDelta.x() / scale_, -screenDelta.y() / scale_);
}

void ViewTransform::FitExtents(QRectF world, double marginFraction) {
  world = world.normalized();
  center_ = world.center();
  const double usableW = viewport_.width() * (1 - 2 * marginFraction);
  const double usableH = viewport_.height() * (1 - 2 * marginFraction);
  const double w = world.width();
  const double h = world.height();
  if (w <= 0 && h <= 0) {
    setScale(1.0);
    return;
  }
  const double sx = w > 0 ? usableW / w : kMaxScale;
  const double sy = h > 0 ? usableH / h : kMaxScale;
  setScale(std::min(sx, sy));
}

}  // namespace tovi
