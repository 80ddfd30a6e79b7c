/*
 * Fills and runs the language dialog. Fill puts the default language name at list row 0, then
 * searches each folder in turn. Each file found becomes a list row and the paths_ entry with the
 * same index, so SelectedPath can map the current row straight to a path. At most 64 files are
 * listed, and OK will not close the dialog while nothing is selected.
 */
#include "config/frm_lang.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>

#include "app/app_services.h"
#include "app/control_access.h"
#include "config/lang_texts.h"

namespace tallwick::config {

namespace fs = std::filesystem;

TfrmLang::TfrmLang(std::vector<fs::path> folders, platform::UserInterface& ui, QWidget* parent)
    : QDialog(parent), folders_(std::move(folders)), ui_(ui) {
  controls_ = app::BuildWindow(*this, kFrmLangLayout);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  controls_.As<QListWidget>("lbLang").setUniformItemSizes(true);
  app::AddFadeAnimator(*this);
  // Every attribute kind is searched for, so read-only, hidden and system language files are
  // listed too.
  fSe_.SetSearchOptions({okLookForReadOnlyFile, okLookForHiddenFile, okLookForSystemFile, okLookForArchiveFile,
                         okLookForAnyFile});
  fSe_.SetFileNames({"*.lng"});
  fSe_.OnFileFound = [this](TFileFinder& sender, const TFileInfo& file) { fSeFileFound(sender, file); };
  auto connect_button = [this](const char* name, void (TfrmLang::*action)()) {
    app::OnClick(controls_.Get(name), [this, action] { (this->*action)(); });
  };
  connect_button("btnOk", &TfrmLang::btnOkClick);
  connect_button("btnCancel", &TfrmLang::btnCancelClick);
}

void TfrmLang::Fill(const std::string& current_lang_file) {
  controls_.SetText("lblCurLang", LanguageDisplayName(current_lang_file));
  auto& list = controls_.As<QListWidget>("lbLang");
  // Entry 0 stays empty: an empty path stands for the built-in texts.
  paths_.fill(std::string());
  list.clear();
  AddItem(kDefaultLanguageName);
  next_ = 1;
  for (const fs::path& folder : folders_) {
    // The root is given without a trailing separator.
    std::string root = folder.string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // A root of "/" alone keeps its slash, since the trimming stops at one character.
    fSe_.SetRootPath(root);
    fSe_.Execute();
  }
  // No row starts out selected, so pressing OK without choosing shows the error instead of taking
  // the first language.
  list.setCurrentRow(-1);
  list.clearSelection();
}

void TfrmLang::fSeFileFound(TFileFinder&, const TFileInfo& file) {
  // next_ stops after entry 64, the last in the table, so further files get no row and the list
  // and the table stay aligned.
  if (next_ > kLangPathCount - 1) return;
  paths_[next_] = file.Path + file.Name;
  AddItem(LanguageDisplayName(paths_[next_]));
  ++next_;
}

void TfrmLang::AddItem(std::string_view text) {
  auto& list = controls_.As<QListWidget>("lbLang");
  auto* item = new QListWidgetItem(app::ToQString(text), &list);
  item->setSizeHint(QSize(list.viewport()->width(), kItemHeight));
}

bool TfrmLang::ShowModal(const std::string& current_lang_file) {
  Fill(current_lang_file);
  return exec() == QDialog::Accepted;
}

std::string TfrmLang::SelectedPath() const {
  const int row = controls_.As<QListWidget>("lbLang").currentRow();
  // No selection (-1) or a row outside the table gives "", the same as choosing the built-in
  // texts.
  if (row < 0 || static_cast<size_t>(row) >= kLangPathCount) return {};
  return paths_[static_cast<size_t>(row)];
}

void TfrmLang::btnOkClick() {
  const auto& list = controls_.As<QListWidget>("lbLang");
  if (list.selectedItems().isEmpty()) {
    app::ShowError(ui_, std::string(kNothingSelected));
    return;
  }
  accept();
}

void TfrmLang::btnCancelClick() { reject(); }

}  // namespace tallwick::config
