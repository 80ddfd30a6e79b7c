#include "app/frm_about.h"

namespace tallwick::app {

TfrmAbout::TfrmAbout(AppServices& services, QWidget* parent) : QDialog(parent), services_(services) {
  setObjectName("TfrmAbout");
  setWindowTitle("About");
}

void TfrmAbout::ShowModal() { exec(); }

}  // namespace tallwick::app
