/*
 * Adds file dialog entries that list executable files as well as their patterns. Install rewrites
 * the text of each such entry to "*" so the dialog itself shows every file. It then puts a proxy
 * model in front of the dialog's file list. Select records which executables entry is chosen
 * whenever the filter changes. While it is chosen, filterAcceptsRow passes only what
 * ListsAsProgram accepts. Under any other entry every row passes and the dialog's own patterns
 * apply.
 */
#include "app/executables_filter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QRegularExpression>

#include "app/window_look.h"

namespace tallwick::app {

namespace {

QString EntryText(const FileFilter& filter, bool widened) {
  // For example {"Programs", "*.jar", executables} becomes "Programs (*)", while an ordinary entry
  // keeps its own "Jar files (*.jar)".
  return ToQString(filter.name + " (" + (widened ? std::string("*") : filter.pattern) + ")");
}

}  // namespace

bool ListsAsProgram(const QString& name, bool is_folder, bool is_executable, const QString& patterns) {
  if (is_folder || is_executable) return true;
  // "*.jar *.sh" yields two wildcards, and each must match the whole name, letter case ignored, so
  // "A.JAR" matches.
  for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    if (re.match(name).hasMatch()) return true;
  }
  return false;
}

ExecutablesFilter::ExecutablesFilter(QFileDialog& dialog, std::vector<FileFilter> filters)
    : QSortFilterProxyModel(&dialog), filters_(std::move(filters)) {}

void ExecutablesFilter::Install(QFileDialog& dialog, const std::vector<FileFilter>& filters) {
  bool any = false;
  for (const FileFilter& f : filters) any = any || f.executables;
  if (!any) return;
  // The dialog's own widget is needed because a proxy model can only be installed on it.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  QStringList entries;
  for (const FileFilter& f : filters) entries << EntryText(f, f.executables);
  dialog.setNameFilters(entries);
  auto* proxy = new ExecutablesFilter(dialog, filters);
  dialog.setProxyModel(proxy);
  QObject::connect(&dialog, &QFileDialog::filterSelected, proxy, [proxy](const QString& f) { proxy->Select(f); });
  // Applies the entry selected at start, since filterSelected fires only when the user changes the
  // entry.
  proxy->Select(dialog.selectedNameFilter());
}

void ExecutablesFilter::Select(const QString& name_filter) {
  selected_ = nullptr;
  for (const FileFilter& f : filters_) {
    // Entries are matched by their widened text, because that text is what the dialog reports.
    if (f.executables && EntryText(f, true) == name_filter) selected_ = &f;
  }
  invalidateFilter();
}

bool ExecutablesFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (selected_ == nullptr) return true;
  const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
  // A source model other than a file system model gives no file info, so every row passes.
  if (model == nullptr) return true;
  const QFileInfo info = model->fileInfo(model->index(source_row, 0, source_parent));
  return ListsAsProgram(info.fileName(), info.isDir(), info.isFile() && info.isExecutable(),
                        ToQString(selected_->pattern));
}

}  // namespace tallwick::app
