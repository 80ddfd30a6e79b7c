// The options dialog over the settings record: nine settings, two guarded
// resolution edits, two presets and the MIDway program's path.
#pragma once

#include <string>
#include <string_view>

#include <QDialog>

#include "app/app_services.h"
#include "app/window_look.h"
#include "config/lang_texts.h"
#include "config/settings.h"

class QLineEdit;

namespace tallwick::app {

inline constexpr ControlLayout kFrmOptionsControls[] = {
    {"shpOptsJarBg", ControlKind::kPanel, {8, 8, 282, 68}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"lblOptsJar", ControlKind::kLabel, {16, 14, 0, 0}, "", "Options.JarOptions", FontRole::kBold, TextAlign::kLeft},
    {"cbBackup", ControlKind::kCheckBox, {14, 33, 270, 17}, "", "Options.BackupJar", FontRole::kNormal,
     TextAlign::kLeft},
    {"cbNokia", ControlKind::kCheckBox, {14, 53, 270, 17}, "", "Options.AddNokiaClasses", FontRole::kNormal,
     TextAlign::kLeft},
    {"shpOptsJadBg", ControlKind::kPanel, {299, 8, 282, 68}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"lblOptsJad", ControlKind::kLabel, {307, 14, 0, 0}, "", "Options.JadOptions", FontRole::kBold, TextAlign::kLeft},
    {"cbJad", ControlKind::kCheckBox, {306, 33, 270, 17}, "", "Options.ModifyCreateJad", FontRole::kNormal,
     TextAlign::kLeft},
    {"cbFilterAttr", ControlKind::kCheckBox, {306, 53, 270, 17}, "", "Options.FilterAttributes", FontRole::kNormal,
     TextAlign::kLeft},
    {"shpOptsMidwayBg", ControlKind::kPanel, {8, 85, 282, 68}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"lblOptsMidway", ControlKind::kLabel, {16, 91, 0, 0}, "", "Options.PhoneUpload", FontRole::kBold,
     TextAlign::kLeft},
    {"cbAskMidway", ControlKind::kCheckBox, {14, 110, 270, 17}, "", "Options.AskMidway", FontRole::kNormal,
     TextAlign::kLeft},
    {"btnMidway", ControlKind::kFlatButton, {8, 131, 282, 22}, "", "Options.ConfigureMidway", FontRole::kNormal,
     TextAlign::kCentered},
    {"shpOptsCanvasBg", ControlKind::kPanel, {299, 85, 282, 68}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"lblOptsCanvas", ControlKind::kLabel, {307, 91, 0, 0}, "", "Options.CanvasRes", FontRole::kBold,
     TextAlign::kLeft},
    {"lblCanvasW", ControlKind::kLabel, {307, 110, 0, 0}, "", "Options.Width", FontRole::kNormal, TextAlign::kLeft},
    {"edResW", ControlKind::kEdit, {356, 110, 21, 13}, "128", "", FontRole::kBold, TextAlign::kLeft},
    {"shpCanvasWline", ControlKind::kSeparator, {355, 123, 22, 1}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"lblCanvasWp", ControlKind::kLabel, {381, 110, 0, 0}, "", "Options.Pixels", FontRole::kNormal, TextAlign::kLeft},
    {"lblCanvasH", ControlKind::kLabel, {307, 131, 0, 0}, "", "Options.Height", FontRole::kNormal, TextAlign::kLeft},
    {"edResH", ControlKind::kEdit, {356, 131, 21, 13}, "116", "", FontRole::kBold, TextAlign::kLeft},
    {"shpCanvasHline", ControlKind::kSeparator, {355, 144, 22, 1}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"lblCanvasHp", ControlKind::kLabel, {381, 131, 0, 0}, "", "Options.Pixels", FontRole::kNormal, TextAlign::kLeft},
    {"shpCanvasBtnsLine", ControlKind::kSeparator, {515, 85, 1, 68}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"btnRes128x116", ControlKind::kFlatButton, {521, 92, 54, 24}, "128x116", "", FontRole::kNormal, TextAlign::kLeft},
    {"btnRes128x128", ControlKind::kFlatButton, {521, 122, 54, 24}, "128x128", "", FontRole::kNormal,
     TextAlign::kLeft},
    {"shpDragDropBg", ControlKind::kPanel, {8, 162, 282, 48}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"lblOptsDragDrop", ControlKind::kLabel, {16, 168, 0, 0}, "", "Options.DragDrop", FontRole::kBold,
     TextAlign::kLeft},
    {"cbConfirmDrop", ControlKind::kCheckBox, {14, 187, 270, 17}, "", "Options.ConfirmDrop", FontRole::kNormal,
     TextAlign::kLeft},
    {"btnOk", ControlKind::kFlatButton, {299, 188, 137, 22}, "", "General.Ok", FontRole::kBold, TextAlign::kCentered},
    {"btnCancel", ControlKind::kFlatButton, {444, 188, 137, 22}, "", "General.Cancel", FontRole::kNormal,
     TextAlign::kCentered},
};
inline constexpr WindowLayout kFrmOptionsLayout{"TfrmOptions", "Параметры", 590, 218, FontRole::kNormal,
                                            kFrmOptionsControls};

class TfrmOptions : public QDialog, public config::CaptionSink {
 public:
  // `settings` is the main window's record; OK writes the choices into it.
  TfrmOptions(config::TAppSettings& settings, const config::TLangTexts& texts, AppServices& services,
              QWidget* parent = nullptr);

  // Runs the dialog modally over the settings; true when closed with OK.
  bool ShowModal();

  // Captions of this window pushed by ApplyLanguage ("TfrmOptions" only).
  void SetCaption(std::string_view window, std::string_view control, std::string_view text) override;

  const BuiltWindow& Controls() const { return controls_; }
  // The MIDway path being edited; no control shows it.
  const std::string& MidwayPath() const { return midway_path_; }

  // The steps of a run, public so that a test can drive them one by one.
  void CopyIn();
  void CopyOut();

  // Handlers.
  void edResChange(QLineEdit& edit);
  void btnRes128x116Click();
  void btnRes128x128Click();
  void btnMidwayClick();
  void btnOkClick();
  void btnCancelClick();

 private:
  QLineEdit& Edit(std::string_view name) const;
  bool IsChecked(std::string_view name) const;
  void SetChecked(std::string_view name, bool checked);
  // Sets an edit's text as if typed: the validation runs on the whole text
  // first, so a long number is judged before the 3-character limit could cut it.
  void SetEditText(std::string_view name, std::string_view text);

  config::TAppSettings& settings_;
  const config::TLangTexts& texts_;
  AppServices& services_;
  BuiltWindow controls_;
  std::string midway_path_;
};

}  // namespace tallwick::app
