/*
 * Implements the gradient gauge. Its numbers live in values_, and the fill pattern is cached in
 * cache_ at the widget's full size. UpdateCache rebuilds the cache only after a resize or when a
 * colour or style setter marks gradient_stale_. paintEvent composes the back colour, the left Fill
 * pixels of the cache, the centred formatted text and an optional border off screen, then draws
 * the result in one call. The sunken frame is a separate GaugeFrame on the parent, which event()
 * keeps aligned through PlaceFrame.
 */
#include "controls/gradient_gauge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "controls/paint_helpers.h"

namespace tallwick {

namespace {

// The alpha channel is dropped.
TRgb ToRgb(const QColor& c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue())};
}

// A sunken frame one pixel outside a gauge, drawn on the gauge's parent:
// shadow along the top and left, highlight along the bottom and right.
class GaugeFrame : public QWidget {
 public:
  explicit GaugeFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  // PlaceFrame makes the frame 2 pixels larger than the gauge each way, so w and h are the gauge's
  // own size.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int w = width() - 2;
    const int h = height() - 2;
    OutlineRect(painter, 0, 0, w + 1, h + 1, palette().color(QPalette::Dark));
    OutlineRect(painter, 1, 1, w + 2, h + 2, palette().color(QPalette::Light));
  }
};

}  // namespace

TGradientGauge::TGradientGauge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  QWidget::setFont(ControlFont());
  resize(100, 20);
  // Runs after resize so that the frame matches the initial 100 x 20 geometry.
  PlaceFrame();
}

// The frame is a child of the parent rather than of the gauge, so without this delete it would
// outlive the gauge.
TGradientGauge::~TGradientGauge() { delete frame_.data(); }

void TGradientGauge::SetBorderStyle(TBorderStyle style) {
  if (style == border_style_) return;
  border_style_ = style;
  repaint();
}

void TGradientGauge::SetMinValue(int v) {
  if (values_.SetMinValue(v)) repaint();
}

void TGradientGauge::SetMaxValue(int v) {
  if (values_.SetMaxValue(v)) repaint();
}

void TGradientGauge::SetProgress(int v) {
  // Passes the current width so that the repaint decision matches the fill that would be painted.
  if (values_.SetProgress(v, width())) repaint();
}

void TGradientGauge::SetBackColor(const QColor& color) {
  if (color == back_color_) return;
  back_color_ = color;
  repaint();
}

void TGradientGauge::SetForeColor1(const QColor& color) {
  if (color == fore_color1_) return;
  fore_color1_ = color;
  // Marking the cache stale makes the next paint rebuild the fill pattern with the new colour.
  gradient_stale_ = true;
  repaint();
}

void TGradientGauge::SetForeColor2(const QColor& color) {
  if (color == fore_color2_) return;
  fore_color2_ = color;
  gradient_stale_ = true;
  repaint();
}

void TGradientGauge::SetStyle(TGradientGaugeStyle style) {
  if (style == style_) return;
  style_ = style;
  gradient_stale_ = true;
  repaint();
}

void TGradientGauge::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  repaint();
}

void TGradientGauge::SetFrame(bool frame) {
  if (frame == frame_on_) return;
  frame_on_ = frame;
  PlaceFrame();
  repaint();
}

void TGradientGauge::SetFontColor(const QColor& color) {
  if (color == font_color_) return;
  font_color_ = color;
  repaint();
}

// Both colours are the same and the style is solid, so the cache becomes one colour. Each setter
// repaints on its own.
void TGradientGauge::ApplyProgramLook() {
  SetStyle(TGradientGaugeStyle::sSolid);
  SetForeColor1(ToQColor(kGaugeFill));
  SetForeColor2(ToQColor(kGaugeFill));
  SetBackColor(ToQColor(kPanelFill));
  SetBorderStyle(TBorderStyle::bsNone);
  SetFrame(false);
  SetFontColor(ToQColor(kAccent));
  setFont(ControlFont(/*bold=*/true));
}

// Deletes the frame when it is turned off or the gauge has no parent. Builds it anew when the
// parent has changed. Otherwise it moves the frame to one pixel outside the gauge, matches the
// gauge's visibility, and stacks it under the gauge.
void TGradientGauge::PlaceFrame() {
  QWidget* host = parentWidget();
  if (!frame_on_ || host == nullptr) {
    delete frame_.data();
    return;
  }
  if (frame_ == nullptr || frame_->parentWidget() != host) {
    delete frame_.data();
    frame_ = new GaugeFrame(host);
  }
  frame_->setGeometry(geometry().adjusted(-1, -1, 1, 1));
  frame_->setVisible(isVisibleTo(host));
  frame_->stackUnder(this);
}

bool TGradientGauge::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      // Re-placing the frame on these events keeps it tracking the gauge's parent, position, size
      // and visibility.
      PlaceFrame();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void TGradientGauge::UpdateCache() {
  const QSize size = this->size();
  // For example, two paints at an unchanged size with no setter call in between rebuild nothing,
  // and gradient_draws_ counts only real rebuilds.
  if (cache_.size() == size && !gradient_stale_) return;
  gradient_stale_ = false;
  cache_ = QImage(size, QImage::Format_RGB32);
  ++gradient_draws_;
  QPainter painter(&cache_);
  if (style_ == TGradientGaugeStyle::sSolid) {
    cache_.fill(fore_color1_);
    return;
  }
  for (const TGradientBand& band :
       GradientBands(size.width(), ToRgb(fore_color1_), ToRgb(fore_color2_))) {
    if (band.right > band.left) {
      painter.fillRect(band.left, 0, band.right - band.left, size.height(),
                       ToQColor(band.color));
    }
  }
}

void TGradientGauge::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  // A zero or negative size paints nothing.
  if (w <= 0 || h <= 0) return;
  UpdateCache();

  QImage work(size(), QImage::Format_RGB32);
  work.fill(back_color_);
  QPainter painter(&work);
  const int fill = values_.Fill(w);
  // Only the left `fill` pixels of the cached pattern are copied, so the gradient stays fixed to
  // the full width rather than stretching to the fill.
  if (fill > 0) painter.drawImage(QPoint(0, 0), cache_, QRect(0, 0, fill, h));

  if (!text_.isEmpty()) {
    const QString shown = QString::fromStdString(
        FormatGaugeText(text_.toStdString(), values_.Percent()));
    const QFontMetrics metrics(font());
    const int tw = metrics.horizontalAdvance(shown);
    const int th = metrics.height();
    painter.setFont(font());
    painter.setPen(font_color_);
    // The text is centred. The baseline is the top of the centred text box plus the ascent.
    painter.drawText(QPoint((w - tw) / 2, (h - th) / 2 + metrics.ascent()), shown);
  }
  if (border_style_ == TBorderStyle::bsSingle) {
    // The border is drawn last, over the fill and the text, in the font colour.
    OutlineRect(painter, 0, 0, w, h, font_color_);
  }
  painter.end();

  QPainter(this).drawImage(0, 0, work);
}

}  // namespace tallwick
