#ifndef TALLWICK_TESTS_CONTROLS_WIDGET_TEST_UTIL_H_
#define TALLWICK_TESTS_CONTROLS_WIDGET_TEST_UTIL_H_

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <string>

namespace tallwick::test {

// Makes `host` paint its own background in `color`, so the shots of the
// widgets on it have a known backdrop.
inline void FillBackground(QWidget& host, QColor color) {
  QPalette palette = host.palette();
  palette.setColor(QPalette::Window, color);
  host.setPalette(palette);
  host.setAutoFillBackground(true);
}

// What the host window shows where `widget` is: the widget over its
// parent's background, as the screen would.
inline QImage Shot(QWidget& widget) {
  QWidget* host = widget.parentWidget() ? widget.parentWidget() : &widget;
  const QRect area = widget.parentWidget() ? widget.geometry() : widget.rect();
  return host->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

inline std::string Rgb(QColor c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
         std::to_string(c.blue());
}

inline std::string PixelAt(const QImage& image, int x, int y) {
  return Rgb(image.pixelColor(x, y));
}

// Smallest rectangle holding every pixel inside `within` that is not
// `background`: the ink of antialiased text drawn on it.
inline QRect InkBounds(const QImage& image, QColor background, QRect within) {
  QRect bounds;
  for (int y = within.top(); y <= within.bottom(); ++y) {
    for (int x = within.left(); x <= within.right(); ++x) {
      if (image.pixelColor(x, y).rgb() != background.rgb()) {
        bounds = bounds.united(QRect(x, y, 1, 1));
      }
    }
  }
  return bounds;
}

}  // namespace tallwick::test

#endif  // TALLWICK_TESTS_CONTROLS_WIDGET_TEST_UTIL_H_
