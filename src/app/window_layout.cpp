// First-start layout and the drawing window's remembered geometry.
#include "app/window_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace tovi {
namespace {

constexpr int kMargin = 8;
constexpr int kMinDrawingWidth = 480;
constexpr int kMinDrawingHeight = 360;
constexpr int kMaxDrawingWidth = 1400;
constexpr int kMaxDrawingHeight = 1000;
// Title bar and borders of a usual window manager; the real ones are known only once a window shows.
constexpr QSize kDecorations(8, 32);
constexpr const char* kGeometryKey = "drawingWindow/geometry";

}  // namespace

FirstStartLayout LayOutFirstStart(const QRect& available, const QSize& toolFrame, const QSize& decorations) {
  FirstStartLayout layout;
  // Beside the drawing window when the screen has room for both, else over its top right corner, below
  // the title bar, with the drawing window as wide as the screen.
  const int besideWidth = available.width() - toolFrame.width() - 3 * kMargin;
  const bool beside = besideWidth >= kMinDrawingWidth;
  const int width = beside ? std::min(besideWidth, kMaxDrawingWidth) : std::max(available.width() - 2 * kMargin, 1);
  const int height = std::clamp(available.height() - 2 * kMargin, std::min(kMinDrawingHeight, available.height()),
                                kMaxDrawingHeight);
  layout.drawingFrame = QRect(available.left() + kMargin, available.top() + kMargin, width, height);
  const int right = layout.drawingFrame.right() + 1;
  if (beside) {
    layout.toolFrame = QPoint(right + kMargin, layout.drawingFrame.top());
  } else {
    layout.toolFrame = QPoint(std::max(available.left(), right - toolFrame.width() - kMargin),
                              layout.drawingFrame.top() + decorations.height() + kMargin);
  }
  return layout;
}

void PlaceWindowsForFirstStart(QWidget& drawingWindow, QWidget& toolWindow) {
  const QScreen* screen = toolWindow.screen() != nullptr ? toolWindow.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const FirstStartLayout layout =
      LayOutFirstStart(screen->availableGeometry(), toolWindow.size() + kDecorations, kDecorations);
  drawingWindow.resize(layout.drawingFrame.size() - kDecorations);
  drawingWindow.move(layout.drawingFrame.topLeft());
  toolWindow.move(layout.toolFrame);
}

void SaveDrawingWindowGeometry(const QWidget& drawingWindow) {
  QSettings().setValue(QString::fromUtf8(kGeometryKey), drawingWindow.saveGeometry());
}

bool RestoreDrawingWindowGeometry(QWidget& drawingWindow) {
  const QByteArray stored = QSettings().value(QString::fromUtf8(kGeometryKey)).toByteArray();
  return !stored.isEmpty() && drawingWindow.restoreGeometry(stored);
}

}  // namespace tovi
