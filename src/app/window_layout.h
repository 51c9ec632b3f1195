// Where the two windows stand. On the first start the drawing window takes the left of the screen and
// the tool window stands beside it at its top right, never over the middle of the drawing; later starts
// put both back where they were.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tovi {

struct FirstStartLayout {
  QRect drawingFrame;  // the drawing window's outer rectangle, decorations included
  QPoint toolFrame;    // the tool window's outer top-left corner
};

// `available` is the screen less its panels, `toolFrame` the tool window's outer size and `decorations`
// what the window manager adds around a window's client area (an estimate before the windows show).
FirstStartLayout LayOutFirstStart(const QRect& available, const QSize& toolFrame, const QSize& decorations);

// Applies the first-start layout to both windows on the tool window's screen.
void PlaceWindowsForFirstStart(QWidget& drawingWindow, QWidget& toolWindow);

// The drawing window's place and size, kept in the program's own settings beside the recent files.
void SaveDrawingWindowGeometry(const QWidget& drawingWindow);
bool RestoreDrawingWindowGeometry(QWidget& drawingWindow);

}  // namespace tovi
