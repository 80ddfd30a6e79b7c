#include "app/frm_about.h"

#include <QLabel>

#include "app/control_access.h"

namespace tallwick::app {

TfrmAbout::TfrmAbout(AppServices& services, QWidget* parent) : QDialog(parent), services_(services) {
  controls_ = BuildWindow(*this, kFrmAboutSpec);
  // A dialog closed only by its own button: no system menu, no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  AddFadeAnimator(*this);
  for (const char* name : {"lblCompany", "lblTallwick"}) {
    QWidget& label = controls_.Get(name);
    QFont font = label.font();
    font.setPixelSize(kAboutTitlePixelSize);
    label.setFont(font);
    label.adjustSize();
  }
  OnClick(controls_.Get("btnOk"), [this] { btnOkClick(); });
}

void TfrmAbout::ShowModal() { exec(); }

void TfrmAbout::btnOkClick() { accept(); }

}  // namespace tallwick::app
