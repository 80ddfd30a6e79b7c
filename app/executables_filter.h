// A file dialog entry that lists executable files besides its patterns.
#pragma once

#include <vector>

#include <QSortFilterProxyModel>

#include "app/app_services.h"

class QFileDialog;

namespace tallwick::app {

// Whether an entry of a filter that also takes executables lists a file:
// folders always, files that match `patterns` (space-separated wildcards,
// letter case ignored) or that the user may execute.
bool ListsAsProgram(const QString& name, bool is_folder, bool is_executable, const QString& patterns);

// Shows, under every filter entry with `executables` set, the files
// ListsAsProgram takes; other entries are left to the dialog's own patterns.
class ExecutablesFilter : public QSortFilterProxyModel {
 public:
  // Sets the dialog up when one of `filters` asks for executables: the
  // dialog's own dialog is used (a platform dialog cannot take the filter),
  // that entry's own pattern widens to every file and this filter narrows it.
  static void Install(QFileDialog& dialog, const std::vector<FileFilter>& filters);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  ExecutablesFilter(QFileDialog& dialog, std::vector<FileFilter> filters);
  void Select(const QString& name_filter);

  std::vector<FileFilter> filters_;
  // The patterns of the selected entry when it takes executables; else empty.
  const FileFilter* selected_ = nullptr;
};

}  // namespace tallwick::app
