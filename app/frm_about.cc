#include "app/frm_about.h"

#include <QLabel>

#include "app/control_access.h"
#include "controls/link_label.h"

namespace tallwick::app {

TfrmAbout::TfrmAbout(AppServices& services, QWidget* parent, std::shared_ptr<TAddressOpener> opener)
    : QDialog(parent), services_(services) {
  controls_ = BuildWindow(*this, kFrmAboutLayout, std::move(opener));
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
  const std::pair<const char*, TURLType> links[] = {{"lblEmail", TURLType::lnMailto}, {"lblSiteLink", TURLType::lnHttp}};
  for (const auto& [name, type] : links) {
    auto& link = controls_.As<TLinkLabel>(name);
    link.SetLinkType(type);
    link.setToolTip(QString());  // no hint
    // A refused address goes to the general error report; the dialog stays open.
    link.SetErrorReport([this](const std::string& message) { ReportError(services_.ui, message); });
  }
  OnClick(controls_.Get("btnOk"), [this] { btnOkClick(); });
}

void TfrmAbout::ShowModal() { exec(); }

void TfrmAbout::btnOkClick() { accept(); }

}  // namespace tallwick::app
