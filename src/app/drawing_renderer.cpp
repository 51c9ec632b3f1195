// Plan rendering of the drawing: outlines come from the host's plan geometry, texts are laid out here.
#include "app/drawing_renderer.h"

#include "host/block_budget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

#include "app/fonts.h"
#include "app/selection_rules.h"
#include "app/view_transform.h"
#include "host/interaction_geometry.h"

namespace tovi {
namespace {

// References nested deeper than this are not drawn: a block that contains itself would never end.
// Texts smaller than this on screen are not worth their layout.
constexpr double kMinTextPixels = 1.0;
// The size the text font is laid out at before it is scaled to the text's height.
constexpr int kTextLayoutPixels = 100;
// Line spacing of multi-line (MTEXT) texts, in text heights.
constexpr double kLineSpacing = 5.0 / 3.0;

struct Context {
  QPainter& painter;
  const Drawing& drawing;
  const RenderOptions& options;
  BlockBudget& budget;  // references opened by this paint
};

QFont CadTextFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(kTextLayoutPixels);
  return font;
}

QPen PenFor(const Context& ctx, int aci, const std::vector<double>& pattern, double pixelsPerUnit, bool highlight) {
  QPen pen(AciColor(aci, ctx.options.theme));
  pen.setCosmetic(true);
  pen.setWidthF(1.0);
  const QList<qreal> dashes = ScreenDashes(pattern, pixelsPerUnit);
  if (!dashes.isEmpty()) pen.setDashPattern(dashes);
  if (highlight) {
    // The CAD program shows a selection dashed; a thicker dash reads on both themes.
    pen.setWidthF(2.0);
    pen.setDashPattern({3, 3});
  }
  return pen;
}

// Anchor, direction and stretch of a text line as the alignment codes place it.
void PaintText(const Context& ctx, const Entity& e, const QTransform& toScreen, const QPen& pen) {
  const double height = e.height() > 0 ? e.height() : 1.0;
  const double pixelsPerUnit = std::sqrt(std::abs(toScreen.determinant()));
  if (height * pixelsPerUnit < kMinTextPixels || e.text().empty()) return;
  const QFont font = CadTextFont();
  const QFontMetricsF metrics(font);
  const double cap = metrics.capHeight() > 0 ? metrics.capHeight() : metrics.ascent() * 0.7;
  const double k = height / cap;  // font units to drawing units
  const QStringList lines = QString::fromStdString(e.text()).split('\n');
  double widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));

  QPointF anchor(e.position.x, e.position.y);
  double rotation = e.rotation;
  // Font units to drawing units along and across the baseline.
  double xs = k * (e.widthFactor() > 0 ? e.widthFactor() : 1.0);
  double ys = k;
  double dx = 0;  // offset in font units before scaling
  double dy = 0;  // baseline offset in font units, y down
  const bool plain = e.hAlign == TextHAlign::Left && e.vAlign == TextVAlign::Baseline;
  if (!plain) anchor = QPointF(e.alignmentPoint().x, e.alignmentPoint().y);
  switch (e.hAlign) {
    case TextHAlign::Left: break;
    case TextHAlign::Center: dx = -widest / 2; break;
    case TextHAlign::Right: dx = -widest; break;
    case TextHAlign::Middle: dx = -widest / 2; dy = cap / 2; break;
    case TextHAlign::Aligned:
    case TextHAlign::Fit: {
      // The text fills the baseline from the first to the second point (Aligned keeps its proportions).
      const QPointF a(e.position.x, e.position.y);
      const QPointF b(e.alignmentPoint().x, e.alignmentPoint().y);
      const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
      anchor = a;
      if (length > 0 && widest > 0) {
        rotation = std::atan2(b.y() - a.y(), b.x() - a.x());
        xs = length / widest;
        if (e.hAlign == TextHAlign::Aligned) ys = xs;
      }
      break;
    }
  }
  if (e.hAlign != TextHAlign::Middle) {
    switch (e.vAlign) {
      case TextVAlign::Baseline: break;
      case TextVAlign::Bottom: dy = -metrics.descent(); break;
      case TextVAlign::Middle: dy = cap / 2; break;
      case TextVAlign::Top: dy = cap; break;
    }
  }
  QTransform local;
  local.translate(anchor.x(), anchor.y());
  local.rotateRadians(rotation);
  local.shear(std::tan(e.obliqueAngle()), 0);
  local.scale(xs, -ys);  // font y grows downwards, the world's upwards
  ctx.painter.save();
  ctx.painter.setTransform(local * toScreen);
  ctx.painter.setFont(font);
  QPen textPen = pen;
  textPen.setStyle(Qt::SolidLine);
  ctx.painter.setPen(textPen);
  const double spacing = metrics.height() > 0 ? cap * kLineSpacing : 0;
  for (int i = 0; i < lines.size(); ++i) ctx.painter.drawText(QPointF(dx, dy + i * spacing), lines[i]);
  ctx.painter.restore();
}

void PaintEntity(const Context& ctx, const Entity& e, const QTransform& toScreen, const Inherited& inherited,
                 bool highlight, int depth);

void PaintInsert(const Context& ctx, const Entity& e, const QTransform& toScreen, const Inherited& inherited,
                 bool highlight, int depth) {
  const BlockDef* block = ctx.drawing.FindBlock(e.blockName());
  if (block == nullptr || depth >= kMaxBlockDepth || !ctx.budget.Take()) return;
  QTransform local;
  local.translate(e.position.x, e.position.y);
  local.rotateRadians(e.rotation);
  local.scale(e.scale().x, e.scale().y);
  local.translate(-block->base.x, -block->base.y);
  Inherited inner;
  inner.color = ResolveColor(ctx.drawing, e, inherited);
  inner.layer = EffectiveLayer(e, inherited);
  inner.pattern = ResolvePattern(ctx.drawing, e, inherited);
  const QTransform childToScreen = local * toScreen;
  for (ObjectId id : block->entities) {
    if (const Entity* child = ctx.drawing.Find(id)) PaintEntity(ctx, *child, childToScreen, inner, highlight, depth + 1);
  }
}

void PaintEntity(const Context& ctx, const Entity& e, const QTransform& toScreen, const Inherited& inherited,
                 bool highlight, int depth) {
  if (!IsVisible(ctx.drawing, e)) return;
  if (e.kind == EntityKind::Insert) {
    PaintInsert(ctx, e, toScreen, inherited, highlight, depth);
    return;
  }
  // Pixels per drawing unit of this entity: the view's scale times that of the references around it.
  const double pixelsPerUnit = std::sqrt(std::abs(toScreen.determinant()));
  const QPen pen = PenFor(ctx, ResolveColor(ctx.drawing, e, inherited), ResolvePattern(ctx.drawing, e, inherited),
                          pixelsPerUnit, highlight);
  if (e.kind == EntityKind::Text) {
    PaintText(ctx, e, toScreen, pen);
    return;
  }
  ctx.painter.setPen(pen);
  if (e.kind == EntityKind::Point) {
    const QPointF p = toScreen.map(QPointF(e.position.x, e.position.y));
    ctx.painter.drawLine(p + QPointF(-2, 0), p + QPointF(2, 0));
    ctx.painter.drawLine(p + QPointF(0, -2), p + QPointF(0, 2));
    return;
  }
  for (const auto& line : PlanOutline(ctx.drawing, e)) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(line.size()));
    for (const TAcadPoint& p : line) polygon << toScreen.map(QPointF(p.x, p.y));
    // One polyline per call keeps the dash pattern running on across the vertices.
    ctx.painter.drawPolyline(polygon);
  }
}

}  // namespace

QColor CanvasBackground(CanvasTheme theme) {
  return theme == CanvasTheme::Dark ? QColor(33, 40, 48) : QColor(255, 255, 255);
}

void PaintDrawing(QPainter& painter, const Drawing& drawing, const ViewTransform& view, const RenderOptions& options) {
  painter.fillRect(QRectF(QPointF(0, 0), view.viewport()), CanvasBackground(options.theme));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  BlockBudget budget;
  const Context ctx{painter, drawing, options, budget};
  const QTransform toScreen = view.ToScreen();
  for (ObjectId id : drawing.ModelSpace()) {
    const Entity* e = drawing.Find(id);
    if (e == nullptr) continue;
    const bool highlight = options.highlighted != nullptr && options.highlighted->count(id) != 0;
    PaintEntity(ctx, *e, toScreen, Inherited{}, highlight, 0);
  }
  if (budget.Cut()) {
    // Said on the picture itself, which is what it concerns.
    painter.save();
    painter.resetTransform();
    painter.setPen(options.theme == CanvasTheme::Dark ? QColor(255, 200, 80) : QColor(160, 80, 0));
    painter.drawText(QPointF(8, 18), QString::fromUtf8(kBlocksCutMessage));
    painter.restore();
  }
}

void PaintLooseEntity(QPainter& painter, const Drawing& drawing, const ViewTransform& view, const Entity& e,
                      const RenderOptions& options, ObjectId id) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  BlockBudget budget;
  const Context ctx{painter, drawing, options, budget};
  const bool highlight = id != kNoObject && options.highlighted != nullptr && options.highlighted->count(id) != 0;
  PaintEntity(ctx, e, view.ToScreen(), Inherited{}, highlight, 0);
  painter.restore();
}

}  // namespace tovi
