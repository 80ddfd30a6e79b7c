/*
 * Edits the shared settings record through a dialog. CopyIn loads the record into the controls
 * each time ShowModal starts, and CopyOut writes them back only after OK; Cancel leaves the record
 * as it was. Label captions have their ampersands unescaped both at build time and when a language
 * pushes new captions. The two resolution edits are held to three characters and checked by
 * ValidateResEdit on every change. OK normalises them with ValidateResOnOk, and CopyOut converts
 * them with ResValueOnOk, falling back to the defaults. The MIDway path lives only in midway_path_
 * until CopyOut stores it.
 */
#include "app/frm_options.h"

#include <QLabel>
#include <QLineEdit>

#include "app/control_access.h"
#include "app/res_edit_rules.h"

namespace tallwick::app {

namespace {

// A label shows "&&" as one ampersand; a single "&" only marks an accelerator.
std::string LabelCaption(std::string_view text) {
  // For example, "A && B" becomes "A & B", "&File" becomes "File", and a lone trailing "&" is
  // dropped.
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      result += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      result += '&';
      ++i;
    }
  }
  return result;
}

}  // namespace

TfrmOptions::TfrmOptions(config::TAppSettings& settings, const config::TLangTexts& texts, AppServices& services,
                         QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(texts), services_(services) {
  controls_ = BuildWindow(*this, kFrmOptionsLayout);
  // A dialog closed only by its own buttons: no system menu, no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  AddFadeAnimator(*this);
  for (const auto& [name, widget] : controls_.Controls()) {
    // Only labels are unescaped; other controls keep the text the builder gave them.
    if (auto* label = dynamic_cast<QLabel*>(widget)) {
      label->setText(ToQString(LabelCaption(ToStdString(label->text()))));
      label->adjustSize();
    }
  }
  for (std::string_view name : {"edResW", "edResH"}) {
    QLineEdit& edit = Edit(name);
    edit.setMaxLength(3);
    // Both edits share one handler, which receives the edit that changed.
    QObject::connect(&edit, &QLineEdit::textChanged, this, [this, &edit] { edResChange(edit); });
  }
  // The keyboard order; the flat buttons take no focus.
  const char* order[] = {"cbBackup", "cbNokia", "cbJad", "cbFilterAttr", "cbAskMidway", "edResW", "edResH",
                         "cbConfirmDrop"};
  // Each neighbouring pair is linked, so the eight names give seven setTabOrder calls.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget::setTabOrder(&controls_.Get(order[i]), &controls_.Get(order[i + 1]));
  }
  const std::pair<const char*, void (TfrmOptions::*)()> actions[] = {
      {"btnRes128x116", &TfrmOptions::btnRes128x116Click}, {"btnRes128x128", &TfrmOptions::btnRes128x128Click},
      {"btnMidway", &TfrmOptions::btnMidwayClick},         {"btnOk", &TfrmOptions::btnOkClick},
      {"btnCancel", &TfrmOptions::btnCancelClick},
  };
  for (const auto& [name, action] : actions) {
    OnClick(controls_.Get(name), [this, action] { (this->*action)(); });
  }
}

bool TfrmOptions::ShowModal() {
  // Every showing starts again from the record, so edits from a cancelled showing are discarded.
  CopyIn();
  controls_.Get("cbBackup").setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // CopyOut runs only on Accepted, which only btnOkClick produces here.
  if (ok) CopyOut();
  return ok;
}

void TfrmOptions::CopyIn() {
  SetChecked("cbBackup", settings_.Backup);
  SetChecked("cbNokia", settings_.Nokia);
  SetChecked("cbJad", settings_.Jad);
  SetChecked("cbFilterAttr", settings_.FilterAttr);
  SetChecked("cbAskMidway", settings_.AskMidway);
  midway_path_ = settings_.Midway;
  SetEditText("edResW", std::to_string(settings_.ResW));
  SetEditText("edResH", std::to_string(settings_.ResH));
  SetChecked("cbConfirmDrop", settings_.ConfirmDrop);
}

void TfrmOptions::CopyOut() {
  settings_.Backup = IsChecked("cbBackup");
  settings_.Nokia = IsChecked("cbNokia");
  settings_.Jad = IsChecked("cbJad");
  settings_.FilterAttr = IsChecked("cbFilterAttr");
  settings_.AskMidway = IsChecked("cbAskMidway");
  settings_.Midway = midway_path_;
  // The edit text is converted with the configuration default as its fallback value.
  settings_.ResW = ResValueOnOk(ToStdString(Edit("edResW").text()), config::kDefaultResW);
  settings_.ResH = ResValueOnOk(ToStdString(Edit("edResH").text()), config::kDefaultResH);
  settings_.ConfirmDrop = IsChecked("cbConfirmDrop");
}

void TfrmOptions::SetCaption(std::string_view window, std::string_view control, std::string_view text) {
  if (window != "TfrmOptions") return;
  if (control.empty()) {
    setWindowTitle(ToQString(text));
    return;
  }
  QWidget* widget = controls_.Find(control);
  if (widget == nullptr) return;
  if (auto* label = dynamic_cast<QLabel*>(widget)) {
    // A pushed caption is unescaped the same way as the layout texts.
    label->setText(ToQString(LabelCaption(text)));
    label->adjustSize();
  } else {
    SetControlText(*widget, text);
  }
}

void TfrmOptions::edResChange(QLineEdit& edit) {
  const std::string text = ToStdString(edit.text());
  const std::string valid = ValidateResEdit(text);
  // An already valid text needs no change.
  if (valid == text) return;
  // The replacement is a change too; its own validation leaves it alone.
  edit.setText(ToQString(valid));
  edit.setCursorPosition(static_cast<int>(edit.text().size()));
}

void TfrmOptions::btnRes128x116Click() {
  // The presets go through SetEditText, so they are validated like typed text.
  SetEditText("edResW", "128");
  SetEditText("edResH", "116");
}

void TfrmOptions::btnRes128x128Click() {
  SetEditText("edResW", "128");
  SetEditText("edResH", "128");
}

void TfrmOptions::btnMidwayClick() {
  // The dialog opens on the current path, proposing it. A Windows MIDway
  // runs through wine; a native one has no extension, so the programs entry
  // also lists every executable file.
  OpenFileRequest request{"MIDway...",
                          {{"MIDway.exe", "midway*.exe"}, {"Все программы", "*.exe", true}, {"Все файлы", "*.*"}},
                          false,
                          midway_path_};
  // Only one file can be chosen; an empty result keeps the current path.
  std::vector<std::string> chosen = services_.file_dialogs.OpenFiles(request);
  if (!chosen.empty()) midway_path_ = chosen.front();
}

void TfrmOptions::btnOkClick() {
  // Both edits are normalised before accept(), so CopyOut reads the final values.
  SetEditText("edResW", ValidateResOnOk(ToStdString(Edit("edResW").text()), config::kDefaultResW));
  SetEditText("edResH", ValidateResOnOk(ToStdString(Edit("edResH").text()), config::kDefaultResH));
  accept();
}

// Rejecting makes ShowModal return false without calling CopyOut.
void TfrmOptions::btnCancelClick() { reject(); }

QLineEdit& TfrmOptions::Edit(std::string_view name) const { return controls_.As<QLineEdit>(name); }

bool TfrmOptions::IsChecked(std::string_view name) const { return app::IsChecked(controls_.Get(name)); }

void TfrmOptions::SetChecked(std::string_view name, bool checked) { app::SetChecked(controls_.Get(name), checked); }

void TfrmOptions::SetEditText(std::string_view name, std::string_view text) {
  QLineEdit& edit = Edit(name);
  edit.setText(ToQString(ValidateResEdit(text)));
  // The cursor is placed at the end of the new text, as if the user had typed it.
  edit.setCursorPosition(static_cast<int>(edit.text().size()));
}

}  // namespace tallwick::app
