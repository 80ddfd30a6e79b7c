#include "app/frm_options.h"

#include "app/window_look.h"

namespace tallwick::app {

TfrmOptions::TfrmOptions(config::TAppSettings& settings, const config::TLangTexts& texts, AppServices& services,
                         QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(texts), services_(services) {
  setObjectName("TfrmOptions");
}

bool TfrmOptions::ShowModal() { return exec() == QDialog::Accepted; }

void TfrmOptions::SetCaption(std::string_view window, std::string_view control, std::string_view text) {
  if (window != "TfrmOptions") return;
  if (control.empty()) setWindowTitle(ToQString(text));
}

}  // namespace tallwick::app
