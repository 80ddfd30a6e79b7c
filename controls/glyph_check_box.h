#ifndef TALLWICK_CONTROLS_GLYPH_CHECK_BOX_H_
#define TALLWICK_CONTROLS_GLYPH_CHECK_BOX_H_

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "controls/check_box_state.h"
#include "controls/glyphs.h"

namespace tallwick {

// A check box that draws its box as a picture, one image strip per state,
// next to a one-line caption. It takes the focus, toggles on a click, on the
// space key and on its caption's accelerator (Alt + the "&" letter; that path
// raises no OnClick), and outlines its caption while focused.
//
// Properties (getter / setter, default):
//   Alignment / SetAlignment      taRightJustify: image left, caption right;
//                                 taLeftJustify: caption left, image right
//   AllowGrayed / SetAllowGrayed  false; whether a click reaches grayed
//   Caption / SetCaption          empty; "&" marks the accelerator
//   Checked / SetChecked          false; true exactly when State is checked
//   State / SetState              cbUnchecked; from code: repaints, no event
//   CheckedGlyph, GrayedGlyph, UncheckedGlyph / Set...Glyph
//                                 the default set; a null image reloads it.
//                                 A strip whose width is a whole multiple of
//                                 its height sets that state's count.
//   CheckedNumGlyphs, GrayedNumGlyphs, UncheckedNumGlyphs / Set...NumGlyphs
//                                 1; limited to 1..2; a second image is the
//                                 disabled look
//   Color / SetColor              RGB 240, 240, 240; background, and what the
//                                 images' transparent colour (their
//                                 bottom-left pixel) turns into
//   Ctl3D / SetCtl3D              true; a disabled caption gets a highlight
//                                 shadow
//   FontColor / SetFontColor      black; font() is Arial 11 px
//   isEnabled / setEnabled        as for any widget
// OnClick(sender) follows a click or the space key. Default size 97 x 17.
class TGlyphCheckBox : public QWidget {
  Q_OBJECT

 public:
  using NotifyEvent = std::function<void(TGlyphCheckBox* sender)>;

  explicit TGlyphCheckBox(QWidget* parent = nullptr);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AllowGrayed() const { return value_.AllowGrayed(); }
  void SetAllowGrayed(bool allow) { value_.SetAllowGrayed(allow); }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  bool Checked() const { return value_.Checked(); }
  void SetChecked(bool checked);
  TCheckBoxState State() const { return value_.State(); }
  void SetState(TCheckBoxState state);
  QImage CheckedGlyph() const { return Strip(TCheckBoxState::cbChecked).image; }
  void SetCheckedGlyph(const QImage& strip) { SetGlyph(TCheckBoxState::cbChecked, strip); }
  QImage GrayedGlyph() const { return Strip(TCheckBoxState::cbGrayed).image; }
  void SetGrayedGlyph(const QImage& strip) { SetGlyph(TCheckBoxState::cbGrayed, strip); }
  QImage UncheckedGlyph() const { return Strip(TCheckBoxState::cbUnchecked).image; }
  void SetUncheckedGlyph(const QImage& strip) { SetGlyph(TCheckBoxState::cbUnchecked, strip); }
  int CheckedNumGlyphs() const { return Strip(TCheckBoxState::cbChecked).count; }
  void SetCheckedNumGlyphs(int n) { SetNumGlyphs(TCheckBoxState::cbChecked, n); }
  int GrayedNumGlyphs() const { return Strip(TCheckBoxState::cbGrayed).count; }
  void SetGrayedNumGlyphs(int n) { SetNumGlyphs(TCheckBoxState::cbGrayed, n); }
  int UncheckedNumGlyphs() const { return Strip(TCheckBoxState::cbUnchecked).count; }
  void SetUncheckedNumGlyphs(int n) { SetNumGlyphs(TCheckBoxState::cbUnchecked, n); }
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  bool Ctl3D() const { return ctl3d_; }
  void SetCtl3D(bool on);
  QColor FontColor() const { return font_color_; }
  void SetFontColor(const QColor& color);

  void SetOnClick(NotifyEvent handler) { on_click_ = std::move(handler); }

  // The state's strip and count.
  void SetGlyph(TCheckBoxState state, const QImage& strip);
  void SetNumGlyphs(TCheckBoxState state, int count);

  // `Toggle` of the state machine, repainting.
  void Toggle();

  // The options dialog's look: its image set, panel background, accent text.
  void ApplyProgramLook();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct StripData {
    QImage image;
    int count = 1;
  };
  const StripData& Strip(TCheckBoxState state) const {
    return strips_[static_cast<int>(state)];
  }
  StripData& Strip(TCheckBoxState state) { return strips_[static_cast<int>(state)]; }
  void Click();
  void GrabAccelerator();

  TCheckBoxValue value_;
  TAlignment alignment_ = TAlignment::taRightJustify;
  QString caption_;
  std::array<StripData, 3> strips_;
  QColor color_{240, 240, 240};
  bool ctl3d_ = true;
  QColor font_color_{0, 0, 0};
  NotifyEvent on_click_;
  // A left press on the box that a release over it turns into a click.
  bool armed_ = false;
  int shortcut_id_ = 0;
};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_GLYPH_CHECK_BOX_H_
