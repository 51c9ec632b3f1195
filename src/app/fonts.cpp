// Font choices that stand in for the Japanese Windows fonts of the original window.
#include "app/fonts.h"

#include <QPainter>
#include <QPixmap>

namespace tovi {

QFont ToolWindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(12);
  return font;
}

QFont ComboFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
  font.setPixelSize(12);
  return font;
}

QIcon ProgramIcon() {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A sun over a building and its shadow.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 170, 30));
  p.drawEllipse(QPointF(34, 12), 8, 8);
  p.setBrush(QColor(70, 90, 130));
  p.drawRect(10, 18, 14, 24);
  p.setBrush(QColor(120, 120, 120, 140));
  p.drawPolygon(QPolygonF({QPointF(10, 42), QPointF(24, 42), QPointF(4, 46), QPointF(0, 46)}));
  return QIcon(pixmap);
}

}  // namespace tovi
