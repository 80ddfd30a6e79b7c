#include "app/frm_batch.h"

#include "app/window_look.h"

namespace tallwick::app {

TfrmBatch::TfrmBatch(const config::TAppSettings& settings, const config::TLangTexts& texts, JobHost& jobs,
                     AppServices& services, QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(texts), jobs_(jobs), services_(services) {
  setObjectName("TfrmBatch");
}

void TfrmBatch::ShowModal() { exec(); }

void TfrmBatch::SetCaption(std::string_view window, std::string_view control, std::string_view text) {
  if (window != "TfrmBatch") return;
  if (control.empty()) setWindowTitle(ToQString(text));
}

}  // namespace tallwick::app
