/*
 * Lets dialog code handle built controls by what they do rather than by their widget class. Each
 * function tries the custom flat button and glyph check box first, then any Qt abstract button.
 * When none of these fits, it throws logic_error naming the widget.
 */
#include "app/control_access.h"

#include <QAbstractButton>
#include <stdexcept>
#include <string>

#include "controls/flat_button.h"
#include "controls/glyph_check_box.h"

namespace tallwick::app {

namespace {

// The message uses the control's object name, for example "btnStart is not a button".
[[noreturn]] void WrongKind(const QWidget& control, const char* what) {
  throw std::logic_error(control.objectName().toStdString() + " is not " + what);
}

}  // namespace

void OnClick(QWidget& control, std::function<void()> handler) {
  // The custom classes are tested before the generic QAbstractButton branch, so their own click
  // callbacks are used when they apply.
  if (auto* flat = dynamic_cast<TFlatButton*>(&control)) {
    flat->SetOnClick([handler = std::move(handler)](TFlatButton*) { handler(); });
  } else if (auto* box = dynamic_cast<TGlyphCheckBox*>(&control)) {
    box->SetOnClick([handler = std::move(handler)](TGlyphCheckBox*) { handler(); });
  } else if (auto* button = dynamic_cast<QAbstractButton*>(&control)) {
    // The button is the connection's context object, so the handler is dropped together with the
    // button.
    QObject::connect(button, &QAbstractButton::clicked, button, [handler = std::move(handler)] { handler(); });
  } else {
    WrongKind(control, "a button");
  }
}

bool IsChecked(const QWidget& control) {
  if (auto* box = dynamic_cast<const TGlyphCheckBox*>(&control)) return box->Checked();
  if (auto* button = dynamic_cast<const QAbstractButton*>(&control)) return button->isChecked();
  // WrongKind is noreturn, so no value is needed after it.
  WrongKind(control, "a check box");
}

void SetChecked(QWidget& control, bool checked) {
  if (auto* box = dynamic_cast<TGlyphCheckBox*>(&control)) {
    box->SetChecked(checked);
    return;
  }
  if (auto* button = dynamic_cast<QAbstractButton*>(&control)) {
    button->setChecked(checked);
    return;
  }
  WrongKind(control, "a check box");
}

}  // namespace tallwick::app
