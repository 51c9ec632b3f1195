// The drawing window's view: which world point sits at the centre of the canvas and how many pixels a
// drawing unit takes. Screen y grows downwards, world y upwards.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace tovi {

class ViewTransform {
 public:
  ViewTransform() = default;

  void setViewport(QSizeF size) { viewport_ = size; }
  QSizeF viewport() const { return viewport_; }
  double scale() const { return scale_; }
  QPointF center() const { return center_; }
  void setCenter(QPointF world) { center_ = world; }
  // Clamped to a range in which the arithmetic stays well away from overflow and underflow.
  void setScale(double pixelsPerUnit);

  QPointF WorldToScreen(QPointF world) const;
  QPointF ScreenToWorld(QPointF screen) const;
  // The world-to-screen mapping as a QTransform, for painting.
  QTransform ToScreen() const;
  // The part of the world the canvas shows.
  QRectF VisibleWorld() const;

  // Multiplies the scale by `factor` keeping the world point under `screen` where it is.
  void ZoomAbout(QPointF screen, double factor);
  // Moves the picture by a screen offset (the world follows the mouse).
  void PanBy(QPointF screenDelta);
  // Shows `world` whole, with `marginFraction` of the canvas left free on each side; an empty or
  // degenerate box is centred at the scale it needs in its larger dimension (or 1 when it is a point).
  void FitExtents(QRectF world, double marginFraction = 0.05);

  static constexpr double kMinScale = 1e-9;
  static constexpr double kMaxScale = 1e9;

 private:
  QSizeF viewport_{640, 480};
  QPointF center_{0, 0};
  double scale_ = 1.0;
};

}  // namespace tovi
