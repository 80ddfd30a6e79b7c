#ifndef TALLWICK_CONTROLS_FLAT_BUTTON_H_
#define TALLWICK_CONTROLS_FLAT_BUTTON_H_

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "controls/flat_button_state.h"

namespace tallwick {

// The windows' only push button: a flat face with a border and a one-line
// caption; mouse only, no keyboard focus.
//
// Properties (getter / setter, default):
//   Caption / SetCaption        the control's name when placed on a parent;
//                               setting it redraws the normal look
//   Color / SetColor            RGB 240, 240, 240 (a button face); normal face
//   ColorBorder / SetColorBorder  RGB 128, 128, 128; border in every look
//   Enabled / SetEnabled        true; false drops hover, press and click (the
//                               normal look still draws); does not repaint.
//                               Independent of QWidget::isEnabled.
//   ColorOverCaption / SetColorOverCaption  black; hover caption colour
//   ColorOver / SetColorOver    RGB 132, 185, 164; hover face
//   ColorDown / SetColorDown    RGB 132, 185, 164; pressed face
//   Alignment / SetAlignment    taLeftJustify; redraws the normal look
//   BorderWidth / SetBorderWidth  1 nested one-pixel ring; redraws
//   font() / SetFont            Arial 11 px regular; SetFont redraws
//   FontColor / SetFontColor    RGB 128, 128, 128; normal caption colour
//   ShowHint / SetShowHint      true; false keeps toolTip() from showing
//   ParentShowHint / SetParentShowHint  true; stored for the window's use
// ColorOver, ColorDown and ColorOverCaption only store.
// Events (sender first): OnMouseDown and OnMouseUp for the left button while
// Enabled, OnClick while Enabled, OnMouseMove always. Default size 105 x 20.
class TFlatButton : public QWidget {
  Q_OBJECT

 public:
  using MouseEvent = std::function<void(TFlatButton* sender,
                                        Qt::MouseButton button,
                                        Qt::KeyboardModifiers shift, int x,
                                        int y)>;
  using NotifyEvent = std::function<void(TFlatButton* sender)>;

  // `name` becomes objectName() and, with a parent, the caption.
  explicit TFlatButton(QWidget* parent = nullptr, const QString& name = {});

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  QColor ColorBorder() const { return color_border_; }
  void SetColorBorder(const QColor& color);
  bool Enabled() const { return state_.Enabled(); }
  void SetEnabled(bool enabled) { state_.SetEnabled(enabled); }
  QColor ColorOverCaption() const { return color_over_caption_; }
  void SetColorOverCaption(const QColor& color) { color_over_caption_ = color; }
  QColor ColorOver() const { return color_over_; }
  void SetColorOver(const QColor& color) { color_over_ = color; }
  QColor ColorDown() const { return color_down_; }
  void SetColorDown(const QColor& color) { color_down_ = color; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int width);
  void SetFont(const QFont& font);
  QColor FontColor() const { return font_color_; }
  void SetFontColor(const QColor& color);

  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool show) { show_hint_ = show; }
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool on) { parent_show_hint_ = on; }

  void SetOnMouseDown(MouseEvent handler) { on_mouse_down_ = std::move(handler); }
  void SetOnMouseUp(MouseEvent handler) { on_mouse_up_ = std::move(handler); }
  void SetOnMouseMove(MouseEvent handler) { on_mouse_move_ = std::move(handler); }
  void SetOnClick(NotifyEvent handler) { on_click_ = std::move(handler); }

  // The look on show now.
  TFlatLook Look() const { return state_.Look(); }

  // The program's look: panel face, accent border, hover and pressed faces
  // and caption, white hover caption; bold for buttons that end a dialog or
  // start a run.
  void ApplyProgramLook(bool bold = false);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  class Reply;
  void Raise(const MouseEvent& handler, const QMouseEvent& event);

  TFlatButtonState state_;
  // The left button went down here and is not yet released.
  bool held_ = false;
  QString caption_;
  QColor color_{240, 240, 240};
  QColor color_border_{128, 128, 128};
  QColor color_over_caption_{0, 0, 0};
  QColor color_over_{132, 185, 164};
  QColor color_down_{132, 185, 164};
  TAlignment alignment_ = TAlignment::taLeftJustify;
  int border_width_ = 1;
  QColor font_color_{128, 128, 128};
  bool show_hint_ = true;
  bool parent_show_hint_ = true;
  MouseEvent on_mouse_down_;
  MouseEvent on_mouse_up_;
  MouseEvent on_mouse_move_;
  NotifyEvent on_click_;
};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_FLAT_BUTTON_H_
