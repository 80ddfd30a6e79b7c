/*
 * Wraps the platform message box in the fixed kinds, titles and buttons the windows share, and
 * builds the general error report, whose box takes the application's title instead of a fixed one.
 */
#include "app/app_services.h"

namespace tallwick::app {

using platform::DialogResult;
using platform::MessageKind;

DialogResult ShowError(platform::UserInterface& ui, const std::string& text) {
  return ui.ShowMessageBox({MessageKind::kError, "Error", text, {{DialogResult::kOk, "OK"}}});
}

DialogResult ShowInformation(platform::UserInterface& ui, const std::string& text) {
  return ui.ShowMessageBox({MessageKind::kInformation, "Information", text, {{DialogResult::kOk, "OK"}}});
}

// Only a Yes answer gives true; No, or any other result the box returns, counts as a refusal.
bool Confirm(platform::UserInterface& ui, const std::string& text) {
  return ui.ShowMessageBox({MessageKind::kConfirmation,
                            "Confirm",
                            text,
                            {{DialogResult::kYes, "&Yes"}, {DialogResult::kNo, "&No"}}}) == DialogResult::kYes;
}

}  // namespace tallwick::app

namespace tallwick::app {

std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  // Compares the last byte unsigned against '.': "Disk full" becomes "Disk full.", "Disk full!"
  // stays as it is because '!' sorts before '.', and an empty message stays empty.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

void ReportError(platform::UserInterface& ui, std::string_view message) {
  ui.ShowMessageBox({platform::MessageKind::kError,
                     ui.ApplicationTitle(),
                     ErrorReportText(message),
                     {{platform::DialogResult::kOk, "OK"}}});
}

}  // namespace tallwick::app
