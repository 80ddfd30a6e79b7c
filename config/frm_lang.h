// The language dialog: lists the *.lng files of the program's language
// folders and "<Default>" for the built-in texts. Its own texts are fixed
// English. Built with the desktop program, never with the core.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "app/window_look.h"
#include "platform/user_interface.h"
#include "store/file_search.h"

namespace tallwick::config {

inline constexpr app::ControlLayout kFrmLangControls[] = {
    {"shpBg", app::ControlKind::kPanel, {8, 8, 426, 172}, "", "", app::FontRole::kNormal, app::TextAlign::kLeft},
    {"lblSelectLang", app::ControlKind::kLabel, {16, 14, 0, 0}, "Select language:", "", app::FontRole::kBold, app::TextAlign::kLeft},
    {"shpListBorder", app::ControlKind::kOutline, {15, 33, 411, 122}, "", "", app::FontRole::kNormal, app::TextAlign::kLeft},
    {"lbLang", app::ControlKind::kList, {19, 38, 402, 113}, "", "", app::FontRole::kNormal, app::TextAlign::kLeft},
    {"lblCurLangCapt", app::ControlKind::kLabel, {16, 160, 0, 0}, "Current language:", "", app::FontRole::kBold, app::TextAlign::kLeft},
    {"lblCurLang", app::ControlKind::kLabel, {123, 160, 304, 14}, "", "", app::FontRole::kNormal, app::TextAlign::kLeft},
    {"btnOk", app::ControlKind::kFlatButton, {205, 188, 110, 22}, "Ok", "", app::FontRole::kBold,
     app::TextAlign::kCentered},
    {"btnCancel", app::ControlKind::kFlatButton, {324, 188, 110, 22}, "Cancel", "", app::FontRole::kNormal,
     app::TextAlign::kCentered},
};

inline constexpr app::WindowLayout kFrmLangLayout{"TfrmLang", "Language", 443, 218, app::FontRole::kNormal,
                                              kFrmLangControls};

// Entry 0 stands for the built-in texts; 1 to 64 for the files found.
inline constexpr size_t kLangPathCount = 65;
inline constexpr std::string_view kNothingSelected = "Nothing selected!";
inline constexpr int kItemHeight = 14;

class TfrmLang : public QDialog {
 public:
  // `folders`: where *.lng files are looked for, in order. `ui` shows the
  // dialog's error box.
  TfrmLang(std::vector<std::filesystem::path> folders, platform::UserInterface& ui, QWidget* parent = nullptr);

  // Rebuilds the list from the disk, shows `current_lang_file` as the current
  // language and runs the dialog modally. True when closed with OK.
  bool ShowModal(const std::string& current_lang_file);

  // The path table entry of the selected list line ("" for "<Default>").
  std::string SelectedPath() const;

  // Rebuilds the list and the current language (the first steps of showing).
  void Fill(const std::string& current_lang_file);

  void btnOkClick();
  void btnCancelClick();
  const app::BuiltWindow& Controls() const { return controls_; }
  const std::array<std::string, kLangPathCount>& Paths() const { return paths_; }

 private:
  void fSeFileFound(TFileFinder& sender, const TFileInfo& file);
  void AddItem(std::string_view text);

  std::vector<std::filesystem::path> folders_;
  platform::UserInterface& ui_;
  app::BuiltWindow controls_;
  TFileFinder fSe_;
  std::array<std::string, kLangPathCount> paths_;
  uint8_t next_ = 1;
};

}  // namespace tallwick::config
