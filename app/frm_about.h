// The about dialog: the tool's name, version and target handsets, and two
// links, one to write to the author and one to the project's home page.
// Its texts are fixed; the language files do not reach it.
#pragma once

#include <memory>
#include <string_view>

#include <QDialog>

#include "app/app_services.h"
#include "app/window_look.h"

namespace tallwick::app {

// Neutral placeholders for the maker, the author and the addresses.
inline constexpr std::string_view kAboutCompany = "Co.";
inline constexpr std::string_view kAboutAuthor = "J. Doe";
inline constexpr std::string_view kAboutEmail = "dev@example.org";
inline constexpr std::string_view kAboutHost = "www.example.org";

inline constexpr ControlLayout kFrmAboutControls[] = {
    {"shpBg", ControlKind::kPanel, {8, 8, 281, 96}, "", "", FontRole::kVerdana, TextAlign::kLeft},
    {"lblCompany", ControlKind::kLabel, {18, 16, 0, 0}, kAboutCompany, "", FontRole::kVerdana, TextAlign::kLeft},
    {"lblTallwick", ControlKind::kLabel, {47, 16, 0, 0}, "Tallwick", "", FontRole::kVerdanaBold, TextAlign::kLeft},
    {"lblVersion", ControlKind::kLabel, {114, 18, 0, 0}, "v1.5", "", FontRole::kVerdana, TextAlign::kLeft},
    {"lblMot", ControlKind::kLabel, {31, 33, 0, 0}, "for Motorola C650 and C380", "", FontRole::kVerdana,
     TextAlign::kLeft},
    {"lblBy", ControlKind::kLabel, {18, 57, 0, 0}, "by", "", FontRole::kVerdana, TextAlign::kLeft},
    {"lblAuthor", ControlKind::kLabel, {39, 57, 0, 0}, kAboutAuthor, "", FontRole::kVerdanaBold, TextAlign::kLeft},
    {"lblEmail", ControlKind::kLinkLabel, {94, 57, 0, 0}, kAboutEmail, "", FontRole::kVerdana, TextAlign::kLeft},
    {"lblSite", ControlKind::kLabel, {18, 80, 0, 0}, "Project homepage:", "", FontRole::kVerdana, TextAlign::kLeft},
    {"lblSiteLink", ControlKind::kLinkLabel, {135, 80, 0, 0}, kAboutHost, "", FontRole::kVerdana, TextAlign::kLeft},
    {"btnOk", ControlKind::kFlatButton, {197, 110, 92, 20}, "Ok", "", FontRole::kBold, TextAlign::kCentered},
};
inline constexpr WindowLayout kFrmAboutLayout{"TfrmAbout", "About Tallwick", 297, 137, FontRole::kVerdana,
                                          kFrmAboutControls};
// The two large labels: Verdana at 13 pixels.
inline constexpr int kAboutTitlePixelSize = 13;

class TfrmAbout : public QDialog {
 public:
  // The links hand their addresses to `opener`; null: the desktop's.
  TfrmAbout(AppServices& services, QWidget* parent = nullptr, std::shared_ptr<TAddressOpener> opener = nullptr);

  // Shows the dialog modally; returns when it is closed.
  void ShowModal();

  const BuiltWindow& Controls() const { return controls_; }

  void btnOkClick();

 private:
  AppServices& services_;
  BuiltWindow controls_;
};

}  // namespace tallwick::app
