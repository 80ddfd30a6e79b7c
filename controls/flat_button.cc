/*
 * Turns Qt enter, leave and mouse events into TFlatInput values for TFlatButtonState. The nested
 * Reply carries the state's decisions back as the widget's callbacks and as immediate repaints.
 * Property setters store their value and then redraw the normal look through the same state.
 * paintEvent draws whichever look the state last chose: the face colour follows the look, and
 * CaptionOrigin places the caption. held_ follows the left button so that the second press of a
 * double click can be recognised.
 */
#include "controls/flat_button.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "controls/paint_helpers.h"

namespace tallwick {

// Raises the widget's callbacks for the mouse event being handled and
// repaints synchronously, so each look shows while its event runs.
class TFlatButton::Reply : public TFlatButtonReply {
 public:
  // A fresh Reply is made for each event. Setters and enter/leave pass a null event, so mouse-down
  // and mouse-up callbacks are skipped for them, while a click can still be raised.
  Reply(TFlatButton& button, const QMouseEvent* event)
      : button_(button), event_(event) {}
  void RaiseMouseDown() override {
    if (event_ != nullptr) button_.Raise(button_.on_mouse_down_, *event_);
  }
  void RaiseClick() override {
    if (button_.on_click_) button_.on_click_(&button_);
  }
  void RaiseMouseUp() override {
    if (event_ != nullptr) button_.Raise(button_.on_mouse_up_, *event_);
  }
  // repaint paints before it returns, so the pressed look is on screen before the click action
  // runs.
  void Draw() override { button_.repaint(); }

 private:
  TFlatButton& button_;
  const QMouseEvent* event_;
};

TFlatButton::TFlatButton(QWidget* parent, const QString& name)
    : QWidget(parent) {
  setObjectName(name);
  // Without a parent the caption stays empty until a ParentChange event copies objectName into it.
  if (parent != nullptr) caption_ = name;
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QWidget::setFont(ControlFont());
  resize(105, 20);
}

void TFlatButton::SetCaption(const QString& caption) {
  caption_ = caption;
  Reply reply(*this, nullptr);
  state_.ShowNormal(reply);
}

void TFlatButton::SetColor(const QColor& color) {
  color_ = color;
  Reply reply(*this, nullptr);
  state_.ShowNormal(reply);
}

void TFlatButton::SetColorBorder(const QColor& color) {
  color_border_ = color;
  Reply reply(*this, nullptr);
  state_.ShowNormal(reply);
}

void TFlatButton::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Reply reply(*this, nullptr);
  state_.ShowNormal(reply);
}

void TFlatButton::SetBorderWidth(int width) {
  border_width_ = width;
  Reply reply(*this, nullptr);
  state_.ShowNormal(reply);
}

void TFlatButton::SetFont(const QFont& font) {
  QWidget::setFont(font);
  Reply reply(*this, nullptr);
  state_.ShowNormal(reply);
}

void TFlatButton::SetFontColor(const QColor& color) {
  font_color_ = color;
  Reply reply(*this, nullptr);
  state_.ShowNormal(reply);
}

// These fields are assigned directly, without redrawing; the SetFont call at the end redraws the
// normal look once for all of them.
void TFlatButton::ApplyProgramLook(bool bold) {
  color_ = ToQColor(kPanelFill);
  color_border_ = ToQColor(kAccent);
  color_over_ = ToQColor(kAccent);
  color_down_ = ToQColor(kAccent);
  color_over_caption_ = ToQColor(kWhite);
  border_width_ = 1;
  font_color_ = ToQColor(kAccent);
  SetFont(ControlFont(bold));
}

void TFlatButton::Raise(const MouseEvent& handler, const QMouseEvent& event) {
  if (!handler) return;
  // The position is relative to the widget and truncated to whole pixels.
  const QPoint at = event.position().toPoint();
  handler(this, event.button(), event.modifiers(), at.x(), at.y());
}

bool TFlatButton::event(QEvent* event) {
  // Placing the button on a parent names its caption after the control.
  if (event->type() == QEvent::ParentChange) caption_ = objectName();
  // Consuming the tooltip event here is what keeps toolTip() hidden while ShowHint is false.
  if (event->type() == QEvent::ToolTip && !show_hint_) return true;
  return QWidget::event(event);
}

void TFlatButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  const TFlatLook look = state_.Look();
  QColor face = color_;
  if (look == TFlatLook::kHover) face = color_over_;
  if (look == TFlatLook::kPressed) face = color_down_;
  const QColor caption_color =
      state_.CaptionOver() ? color_over_caption_ : font_color_;

  // The face fills everything inside the outermost ring; the border loop below paints the rings
  // over its edge.
  painter.fillRect(QRect(1, 1, w - 2, h - 2), face);

  const QFontMetrics metrics(font());
  const int tw = metrics.horizontalAdvance(caption_);
  const int th = metrics.height();
  const TCaptionOrigin at = CaptionOrigin(look, alignment_, w, h, tw, th);
  if (!caption_.isEmpty()) {
    // Filling the caption box with the face colour first keeps the text on a plain background.
    painter.fillRect(QRect(at.x, at.y, tw, th), face);
    painter.setFont(font());
    painter.setPen(caption_color);
    painter.drawText(QPoint(at.x, at.y + metrics.ascent()), caption_);
  }

  // Ring i runs from (i, i) to (w - i, h - i). A BorderWidth of 2 draws insets 0 and 1, and 0
  // draws no border.
  for (int i = 0; i < border_width_; ++i) {
    OutlineRect(painter, i, i, w - i, h - i, color_border_);
  }
}

void TFlatButton::enterEvent(QEnterEvent* event) {
  Reply reply(*this, nullptr);
  state_.Handle(TFlatInput::kEnter, reply);
  QWidget::enterEvent(event);
}

void TFlatButton::leaveEvent(QEvent* event) {
  Reply reply(*this, nullptr);
  state_.Handle(TFlatInput::kLeave, reply);
  QWidget::leaveEvent(event);
}

void TFlatButton::mousePressEvent(QMouseEvent* event) {
  // Other buttons change neither the look nor held_, and they raise no callback.
  if (event->button() != Qt::LeftButton) return;
  held_ = true;
  Reply reply(*this, event);
  state_.Handle(TFlatInput::kLeftDown, reply);
}

void TFlatButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click presses but never clicks. It comes
  // either after its own press event or in place of it.
  if (event->button() != Qt::LeftButton) return;
  // If held_ is already true, mousePressEvent has already entered this press as kLeftDown, so only
  // its arming is withdrawn. Otherwise the press is entered here as kRepeatDown, which presses the
  // button without arming it.
  if (held_) {
    state_.Disarm();
    return;
  }
  held_ = true;
  Reply reply(*this, event);
  state_.Handle(TFlatInput::kRepeatDown, reply);
}

void TFlatButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  held_ = false;
  Reply reply(*this, event);
  // rect() is in widget coordinates, as the event position is. A release outside the button
  // therefore never clicks and goes back to the normal look.
  state_.Handle(rect().contains(event->position().toPoint()) ? TFlatInput::kLeftUpOver
                                                            : TFlatInput::kLeftUpElsewhere,
                reply);
}

void TFlatButton::mouseMoveEvent(QMouseEvent* event) {
  // Moves are passed on whatever the Enabled state and whichever buttons are held.
  Raise(on_mouse_move_, *event);
}

}  // namespace tallwick
