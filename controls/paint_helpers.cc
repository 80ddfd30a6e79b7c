/*
 * Draws one-pixel outlines as four filled strips, not pen strokes, and builds the shared 11-pixel
 * control font.
 */
#include "controls/paint_helpers.h"

#include <QPainter>

namespace tallwick {

void OutlineRect(QPainter& painter, int x0, int y0, int x1, int y1,
                 const QColor& color) {
  const int w = x1 - x0;
  const int h = y1 - y0;
  // An empty or inverted rectangle draws nothing; (0, 0) to (10, 5) fills rows 0 and 4 and columns
  // 0 and 9.
  if (w <= 0 || h <= 0) return;
  painter.fillRect(x0, y0, w, 1, color);
  painter.fillRect(x0, y1 - 1, w, 1, color);
  painter.fillRect(x0, y0, 1, h, color);
  painter.fillRect(x1 - 1, y0, 1, h, color);
}

QFont ControlFont(bool bold) {
  QFont font;
  // Metric-compatible faces first where Arial itself is missing.
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  font.setBold(bold);
  return font;
}

}  // namespace tallwick
