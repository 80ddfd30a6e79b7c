/*
 * Hover labels keep their normal and hover colours in THoverColors, fed by palette-change events,
 * swap the text colour on enter and leave, and pass mouse events to optional handlers. Link labels
 * open their address on any press through an opener and send a TLinkOpenError to the error report
 * or to a critical message box. The desktop opener wraps QDesktopServices.
 */
#include "controls/link_label.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QUrl>

#include "controls/paint_helpers.h"

namespace tallwick {

namespace {

// Alpha is dropped; the channels are 0..255, so the casts keep them.
TRgb ToRgb(const QColor& c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue())};
}

constexpr int kNoAssociation = 31;

}  // namespace

THoverLabel::THoverLabel(QWidget* parent)
    : QLabel(parent), colors_(ToRgb(palette().color(QPalette::WindowText))) {
  QLabel::setFont(ControlFont());
}

QColor THoverLabel::FocusColor() const { return ToQColor(colors_.FocusColor()); }

void THoverLabel::SetFocusColor(const QColor& color) { colors_.SetFocusColor(ToRgb(color)); }

QColor THoverLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void THoverLabel::SetFontColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  // The resulting PaletteChange reaches changeEvent, which passes the new colour to FontChanged.
  setPalette(p);  // the palette change updates the normal colour
}

void THoverLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) colors_.FontChanged(ToRgb(FontColor()));
  QLabel::changeEvent(event);
}

void THoverLabel::enterEvent(QEnterEvent* event) {
  // This colour equals FocusColor, so FontChanged leaves the normal colour for leaveEvent to
  // restore.
  SetFontColor(ToQColor(colors_.FocusColor()));
  if (on_mouse_enter_) on_mouse_enter_(this);
  QLabel::enterEvent(event);
}

void THoverLabel::leaveEvent(QEvent* event) {
  SetFontColor(ToQColor(colors_.Normal()));
  if (on_mouse_leave_) on_mouse_leave_(this);
  QLabel::leaveEvent(event);
}

void THoverLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (on_mouse_down_) {
    const QPoint at = event->position().toPoint();
    on_mouse_down_(this, event->button(), event->modifiers(), at.x(), at.y());
  }
}

TLinkLabel::TLinkLabel(QWidget* parent, std::shared_ptr<TAddressOpener> opener)
    : THoverLabel(parent),
      opener_(opener ? std::move(opener) : std::make_shared<TDesktopAddressOpener>()),
      link_(QStringLiteral("www.example.com")) {
  setText(link_);
  setToolTip(QStringLiteral("Open this address"));
  SetFontColor(QColor(0, 0, 128));
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::Open() { OpenLink(*opener_, link_type_, link_.toStdString()); }

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
  // The base handler runs first, so OnMouseDown fires before the link opens.
  THoverLabel::mousePressEvent(event);
  try {
    Open();
  } catch (const TLinkOpenError& error) {
    // Only a refused open is caught here; any other exception leaves the handler.
    if (error_report_) {
      error_report_(error.what());
    } else {
      // The box text gains a full stop, so "... Error: 31" is shown as "... Error: 31.".
      QMessageBox::critical(window(), QStringLiteral("Tallwick"),
                            QString::fromStdString(ErrorBoxText(error.what())));
    }
  }
}

int TDesktopAddressOpener::OpenAddress(const std::string& address) {
  // Tolerant, but not rewritten: the address goes out as the label built it.
  const QUrl url(QString::fromStdString(address), QUrl::TolerantMode);
  // Any refusal gives the same code, whatever the cause.
  return QDesktopServices::openUrl(url) ? 0 : kNoAssociation;
}

}  // namespace tallwick
