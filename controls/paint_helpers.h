#ifndef TALLWICK_CONTROLS_PAINT_HELPERS_H_
#define TALLWICK_CONTROLS_PAINT_HELPERS_H_

#include <QColor>
#include <QFont>

#include "controls/rgb.h"

class QPainter;

namespace tallwick {

inline QColor ToQColor(TRgb c) { return QColor(c.r, c.g, c.b); }

// Outlines the rectangle from (x0, y0) to (x1, y1), right and bottom edges
// exclusive, one pixel wide, without any antialiasing.
void OutlineRect(QPainter& painter, int x0, int y0, int x1, int y1,
                 const QColor& color);

// Arial at a character height of 11 pixels (8 point on the screens these
// windows were laid out for), falling back to Liberation Sans, then DejaVu
// Sans.
QFont ControlFont(bool bold = false);

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_PAINT_HELPERS_H_
