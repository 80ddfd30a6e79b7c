/*
 * Implements the glyph check box. Its state lives in value_, a TCheckBoxValue, and each state has
 * its own image strip, which the constructor loads from the default set. Setters store a value and
 * repaint. Three input paths lead to a toggle: a left press followed by a release over the box,
 * the space key, and the grabbed caption accelerator. The first two go through Click, which
 * toggles, raises OnClick and takes the focus; the accelerator calls Toggle directly. paintEvent
 * gets positions from LayOutCheckBox, draws the caption and focus outline, then draws the chosen
 * glyph with its transparent colour replaced by the background.
 */
#include "controls/glyph_check_box.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include "controls/paint_helpers.h"

namespace tallwick {

namespace {

// A dotted outline on the border of `r`, the usual focus rectangle.
void FocusOutline(QPainter& painter, const QRect& r, const QColor& color) {
  // Parity of x + y gives a checkerboard, so neighbouring dots alternate along every edge.
  if (r.width() <= 0 || r.height() <= 0) return;
  auto dot = [&](int x, int y) {
    if ((x + y) % 2 == 0) painter.fillRect(x, y, 1, 1, color);
  };
  for (int x = r.left(); x <= r.right(); ++x) {
    dot(x, r.top());
    dot(x, r.bottom());
  }
  for (int y = r.top(); y <= r.bottom(); ++y) {
    dot(r.left(), y);
    dot(r.right(), y);
  }
}

}  // namespace

TGlyphCheckBox::TGlyphCheckBox(QWidget* parent) : QWidget(parent) {
  // Tab stop; a click focuses the box only after its OnClick.
  setFocusPolicy(Qt::TabFocus);
  // paintEvent fills the whole rectangle first, so Qt need not erase the background beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QWidget::setFont(ControlFont());
  for (TCheckBoxState state : {TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked,
                               TCheckBoxState::cbGrayed}) {
    Strip(state).image = Glyph(TGlyphSet::gsDefault, state);
  }
  resize(97, 17);
}

void TGlyphCheckBox::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  repaint();
}

void TGlyphCheckBox::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // The accelerator is grabbed again because a new caption can move or remove its "&" letter.
  GrabAccelerator();
  repaint();
}

void TGlyphCheckBox::SetChecked(bool checked) {
  if (value_.SetChecked(checked)) repaint();
}

void TGlyphCheckBox::SetState(TCheckBoxState state) {
  if (value_.SetState(state)) repaint();
}

// There is no equality check, so every call repaints.
void TGlyphCheckBox::SetColor(const QColor& color) {
  color_ = color;
  repaint();
}

void TGlyphCheckBox::SetCtl3D(bool on) {
  if (on == ctl3d_) return;
  ctl3d_ = on;
  repaint();
}

void TGlyphCheckBox::SetFontColor(const QColor& color) {
  font_color_ = color;
  repaint();
}

void TGlyphCheckBox::SetGlyph(TCheckBoxState state, const QImage& strip) {
  StripData& data = Strip(state);
  data.image = strip.isNull() ? Glyph(TGlyphSet::gsDefault, state) : strip;
  // The count is recomputed from the new image's size each time, so replacing a strip can change
  // how many images that state has.
  data.count = GlyphCountForStrip(data.image.width(), data.image.height(), data.count);
  repaint();
}

void TGlyphCheckBox::SetNumGlyphs(TCheckBoxState state, int count) {
  Strip(state).count = LimitGlyphCount(count);
  repaint();
}

void TGlyphCheckBox::Toggle() {
  value_.Toggle();
  repaint();
}

// Each SetGlyph call repaints, and the final repaint shows the new colours.
void TGlyphCheckBox::ApplyProgramLook() {
  for (TCheckBoxState state : {TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked,
                               TCheckBoxState::cbGrayed}) {
    SetGlyph(state, Glyph(TGlyphSet::gsOptions, state));
  }
  color_ = ToQColor(kPanelFill);
  font_color_ = ToQColor(kAccent);
  repaint();
}

void TGlyphCheckBox::GrabAccelerator() {
  // The old shortcut is released first, otherwise its letter would keep toggling the box. An id of
  // 0 means none is grabbed, and a caption without "&" yields an empty sequence.
  if (shortcut_id_ != 0) releaseShortcut(shortcut_id_);
  shortcut_id_ = 0;
  const QKeySequence key = QKeySequence::mnemonic(caption_);
  if (!key.isEmpty()) shortcut_id_ = grabShortcut(key);
}

// OnClick sees the state after the toggle. The focus comes after the handler and only when the box
// can take it.
void TGlyphCheckBox::Click() {
  Toggle();
  if (on_click_) on_click_(this);
  if (isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus) {
    setFocus(Qt::MouseFocusReason);
  }
}

bool TGlyphCheckBox::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (shortcut->shortcutId() == shortcut_id_ && isEnabled() &&
        focusPolicy() != Qt::NoFocus) {
      setFocus(Qt::ShortcutFocusReason);
      // Toggles only if the focus actually arrived, and consumes the event either way. This path
      // raises no OnClick.
      if (hasFocus()) Toggle();
      return true;
    }
  }
  return QWidget::event(event);
}

void TGlyphCheckBox::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
      // These changes affect the caption colour, the choice of glyph, the text metrics or the
      // disabled colours.
      repaint();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void TGlyphCheckBox::mousePressEvent(QMouseEvent* event) {
  // A press only arms the box, and nothing changes until the release.
  if (event->button() == Qt::LeftButton) armed_ = true;
}

void TGlyphCheckBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is a second press: it arms the second click.
  if (event->button() == Qt::LeftButton) armed_ = true;
}

void TGlyphCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Releasing outside the box cancels. armed_ is cleared whether or not a click results.
  const bool click = armed_ && rect().contains(event->position().toPoint());
  armed_ = false;
  if (click) Click();
}

void TGlyphCheckBox::keyPressEvent(QKeyEvent* event) {
  // Only a plain space clicks. Other keys go to QWidget.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    Click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TGlyphCheckBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Repaints to add or remove the focus outline around the caption.
  repaint();
}

void TGlyphCheckBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  repaint();
}

void TGlyphCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int cw = width();
  const int ch = height();
  painter.fillRect(rect(), color_);

  const StripData& strip = Strip(value_.State());
  const int count = LimitGlyphCount(strip.count);
  // For example, a strip 38 pixels wide with a count of 2 gives images 19 pixels wide.
  const int gw = strip.image.width() / count;
  const int bh = strip.image.height();

  const QFontMetrics metrics(font());
  // TextShowMnemonic does not draw the "&", yet horizontalAdvance counts it, so the layout is told
  // both whether it is there and how wide it is.
  const bool has_ampersand = caption_.contains(QLatin1Char('&'));
  const TCheckBoxLayout layout = LayOutCheckBox(
      alignment_, cw, ch, gw, bh, metrics.horizontalAdvance(caption_), metrics.height(),
      has_ampersand, metrics.horizontalAdvance(QLatin1Char('&')));
  const TRect& c = layout.caption;
  const QRect caption_rect(c.left, c.top, c.right - c.left, c.bottom - c.top);

  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                    Qt::TextShowMnemonic | Qt::TextDontClip;
  painter.setFont(font());
  if (isEnabled()) {
    painter.setPen(font_color_);
    painter.drawText(caption_rect, flags, caption_);
  } else {
    // The light copy, offset by (1, 1), goes first, and the disabled text is drawn over it.
    if (ctl3d_) {
      painter.setPen(palette().color(QPalette::Light));
      painter.drawText(caption_rect.translated(1, 1), flags, caption_);
    }
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption_rect, flags, caption_);
  }

  if (hasFocus()) FocusOutline(painter, caption_rect, font_color_);

  if (gw <= 0 || bh <= 0) return;
  // The second image is used only when the box is disabled and its strip has two.
  const int index = (!isEnabled() && count == 2) ? 1 : 0;
  // Converting to ARGB32 lets scanLine be read as QRgb values, and copy() leaves the stored strip
  // untouched.
  QImage image = strip.image.copy(index * gw, 0, gw, bh).convertToFormat(QImage::Format_ARGB32);
  // The strip's bottom-left pixel names its transparent colour.
  const QRgb transparent = strip.image.pixel(0, bh - 1);
  const QRgb background = color_.rgba();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] == transparent) line[x] = background;
    }
  }
  painter.drawImage(layout.glyph_x, layout.glyph_y, image);
}

}  // namespace tallwick
