/*
 * Carries the platform's dialog requests onto Qt: message boxes with the request's own buttons, a
 * masked password prompt, event pumping, the wait cursor and an open-file dialog. Each dialog uses
 * the active window as its parent and runs modally through exec, so each call returns only after
 * the user has answered. The file dialog repeats until the chosen files include no read-only file
 * or the user cancels.
 */
#include "app/qt_ui.h"

#include <QAbstractButton>
#include <filesystem>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/executables_filter.h"
#include "app/window_look.h"

namespace tallwick::app {

using platform::DialogResult;
using platform::MessageKind;

namespace {

// Confirmation and question share the question icon, while kNone falls through to no icon.
QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError:
      return QMessageBox::Critical;
    case MessageKind::kInformation:
      return QMessageBox::Information;
    case MessageKind::kConfirmation:
    case MessageKind::kQuestion:
      return QMessageBox::Question;
    case MessageKind::kWarning:
      return QMessageBox::Warning;
    case MessageKind::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// The role only tells Qt where to place the button. The clicked button is mapped back to its
// DialogResult by its pointer, not by its role.
QMessageBox::ButtonRole RoleOf(DialogResult result) {
  switch (result) {
    case DialogResult::kOk:
    case DialogResult::kAll:
      return QMessageBox::AcceptRole;
    case DialogResult::kYes:
    case DialogResult::kYesToAll:
      return QMessageBox::YesRole;
    case DialogResult::kNo:
    case DialogResult::kNoToAll:
      return QMessageBox::NoRole;
    case DialogResult::kCancel:
    case DialogResult::kAbort:
      return QMessageBox::RejectRole;
    default:
      return QMessageBox::ActionRole;
  }
}

}  // namespace

DialogResult QtUserInterface::ShowMessageBox(const platform::MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.kind), ToQString(request.title), ToQString(request.text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  std::vector<std::pair<QAbstractButton*, DialogResult>> buttons;
  for (const platform::DialogButton& b : request.buttons) {
    buttons.emplace_back(box.addButton(ToQString(b.caption), RoleOf(b.result)), b.result);
  }
  // A request without buttons still gets a single OK, so the box can always be answered and
  // front() below has an element.
  if (buttons.empty()) buttons.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), DialogResult::kOk);
  box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
  box.exec();
  for (const auto& [button, result] : buttons) {
    if (box.clickedButton() == button) return result;
  }
  return DialogResult::kNone;
}

platform::PasswordAnswer QtUserInterface::AskPassword(const platform::PasswordRequest& request) {
  bool ok = false;
  QString text = QInputDialog::getText(QApplication::activeWindow(), ToQString(request.title),
                                       ToQString(request.prompt), QLineEdit::Password, QString(), &ok);
  // A cancelled prompt is marked kCancel, which callers must check before they use the text.
  return {ok ? DialogResult::kOk : DialogResult::kCancel, ToStdString(text)};
}

void QtUserInterface::ProcessPendingMessages() { QCoreApplication::processEvents(); }

// Qt stacks override cursors, so each SetBusyCursor(true) needs exactly one matching false call to
// restore the normal cursor.
void QtUserInterface::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QApplication::restoreOverrideCursor();
  }
}

std::vector<std::string> QtFileDialogs::OpenFiles(const OpenFileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), ToQString(request.title));
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << ToQString(f.name + " (" + f.pattern + ")");
  dialog.setNameFilters(filters);
  ExecutablesFilter::Install(dialog, request.filters);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name that does not exist still goes to the job; read-only files are refused.
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // A folder value that is not a directory is taken as a file path: the dialog opens in its parent
  // folder with that file preselected.
  if (!request.folder.empty()) {
    std::error_code error;
    if (std::filesystem::is_directory(request.folder, error)) {
      dialog.setDirectory(ToQString(request.folder.string()));
    } else {
      if (request.folder.has_parent_path()) dialog.setDirectory(ToQString(request.folder.parent_path().string()));
      dialog.selectFile(ToQString(request.folder.string()));
    }
  }
  dialog.setSizeGripEnabled(true);
  // After a read-only file is refused, the warning is shown and the same dialog runs again, still
  // in the chosen folder.
  while (dialog.exec() == QDialog::Accepted) {
    std::vector<std::string> files;
    QString read_only;
    for (const QString& file : dialog.selectedFiles()) {
      const QFileInfo info(file);
      // Only a file that exists and cannot be written counts. If several do, the last one is named
      // in the warning.
      if (request.refuse_read_only && info.exists() && !info.isWritable()) read_only = file;
      files.push_back(ToStdString(file));
    }
    if (read_only.isEmpty()) return files;
    QMessageBox::warning(&dialog, dialog.windowTitle(),
                         read_only + QStringLiteral("\nThis file is read-only.\nChoose another file."));
  }
  return {};
}

}  // namespace tallwick::app
