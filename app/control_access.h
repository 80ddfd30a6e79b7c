// Uniform access to the built controls of the dialogs, whatever widget class
// the layout builder gives a kind: clicks, check states.
#pragma once

#include <functional>

class QWidget;

namespace tallwick::app {

// Runs `handler` on each click of a button (flat or standard) or a check box.
void OnClick(QWidget& control, std::function<void()> handler);
bool IsChecked(const QWidget& control);
// Sets the state from code; raises no click.
void SetChecked(QWidget& control, bool checked);

}  // namespace tallwick::app
