/*
 * Measures and paints a recorded text operation with Qt: its cell spans the text's advance and the
 * font's height from its top-left point, and the text sits one ascent lower, on its baseline.
 */
#include "render/frame/textpaint.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>

namespace tess {

namespace {

QColor ToQColor(ColourInt c) {
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

TRect TextCell(const TTextOp& text) {
  const QFontMetrics metrics(text.font);
  return {text.x, text.y, text.x + metrics.horizontalAdvance(text.text), text.y + metrics.height()};
}

void PaintTextOp(QPainter& painter, const TTextOp& text) {
  const QFontMetrics metrics(text.font);
  // The brush fills exactly the cell TextCell reports, before the text.
  if (text.opaque) {
    const TRect cell = TextCell(text);
    painter.fillRect(cell.Left, cell.Top, cell.Width(), cell.Height(), ToQColor(text.brush));
  }
  painter.setFont(text.font);
  painter.setPen(ToQColor(text.colour));
  painter.drawText(text.x, text.y + metrics.ascent(), text.text);
}

}  // namespace tess
