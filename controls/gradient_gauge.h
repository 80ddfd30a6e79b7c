#ifndef TALLWICK_CONTROLS_GRADIENT_GAUGE_H_
#define TALLWICK_CONTROLS_GRADIENT_GAUGE_H_

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "controls/gauge_state.h"

namespace tallwick {

enum class TBorderStyle { bsNone, bsSingle };

// A horizontal progress bar filled from the left in one colour or a
// gradient, with a centred text that may carry the percentage. The gradient
// is drawn once per size and colour setting into a cache; every paint is
// composed off screen and copied in one step.
//
// Properties (getter / setter, default); setters that change something
// repaint at once:
//   BorderStyle / SetBorderStyle  bsSingle: one-pixel outline in FontColor
//   MinValue / SetMinValue        0; below MaxValue, else refused
//   MaxValue / SetMaxValue        100; above MinValue, else refused; either
//                                 setter still brings Progress within the
//                                 value given
//   Progress / SetProgress        0; a value outside the bounds is ignored;
//                                 repaints only when the fill may change
//   BackColor / SetBackColor      white; the unfilled part
//   ForeColor1 / SetForeColor1    blue; solid fill, gradient start (left)
//   ForeColor2 / SetForeColor2    red; gradient end (right)
//   Style / SetStyle              sDithered (gradient) or sSolid
//   Text / SetText                "%d%%"; format with the percentage as its
//                                 one integer; empty: no text; not a valid
//                                 format: drawn as it is
//   Frame / SetFrame              true: a sunken one-pixel frame is drawn on
//                                 the parent just outside the gauge
//   font() / setFont, FontColor / SetFontColor   Arial 11 px, black: text
//                                 and border
// Default size 100 x 20.
class TGradientGauge : public QWidget {
  Q_OBJECT

 public:
  explicit TGradientGauge(QWidget* parent = nullptr);
  ~TGradientGauge() override;

  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle style);
  int MinValue() const { return values_.MinValue(); }
  void SetMinValue(int v);
  int MaxValue() const { return values_.MaxValue(); }
  void SetMaxValue(int v);
  int Progress() const { return values_.Progress(); }
  void SetProgress(int v);
  QColor BackColor() const { return back_color_; }
  void SetBackColor(const QColor& color);
  QColor ForeColor1() const { return fore_color1_; }
  void SetForeColor1(const QColor& color);
  QColor ForeColor2() const { return fore_color2_; }
  void SetForeColor2(const QColor& color);
  TGradientGaugeStyle Style() const { return style_; }
  void SetStyle(TGradientGaugeStyle style);
  QString Text() const { return text_; }
  void SetText(const QString& text);
  bool Frame() const { return frame_on_; }
  void SetFrame(bool frame);
  QColor FontColor() const { return font_color_; }
  void SetFontColor(const QColor& color);

  // The filled width and the percentage now shown.
  int FillWidth() const { return values_.Fill(width()); }
  qint64 Percent() const { return values_.Percent(); }
  // How often the gradient has been drawn into its cache (diagnostics).
  int GradientDrawCount() const { return gradient_draws_; }

  // The batch window's look: solid gauge fill on the panel colour, no
  // border, no frame, bold accent text.
  void ApplyProgramLook();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateCache();
  void PlaceFrame();

  TGaugeValues values_;
  TBorderStyle border_style_ = TBorderStyle::bsSingle;
  QColor back_color_{255, 255, 255};
  QColor fore_color1_{0, 0, 255};
  QColor fore_color2_{255, 0, 0};
  TGradientGaugeStyle style_ = TGradientGaugeStyle::sDithered;
  QString text_ = QStringLiteral("%d%%");
  bool frame_on_ = true;
  QColor font_color_{0, 0, 0};
  QImage cache_{1, 1, QImage::Format_RGB32};
  bool gradient_stale_ = false;
  int gradient_draws_ = 0;
  // The sunken frame lives on the parent, under the gauge.
  QPointer<QWidget> frame_;
};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_GRADIENT_GAUGE_H_
