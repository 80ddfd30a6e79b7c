/*
 * Shows the batch dialog and connects its buttons, drops and closing to a TBatchRun (run_), which
 * keeps the file list, the gauge texts and the run state. The run calls back through BatchHost.
 * PatchArchive hands each path to the JobHost along with a FileGauge that passes per-file progress
 * back to the run. BatchChanged copies the run's state into lbFiles, both gauges and btnCancel's
 * caption. Button handlers go through Guarded, so a raised error becomes an error report instead
 * of leaving the Qt event loop.
 */
#include "app/frm_batch.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <exception>

#include "app/control_access.h"
#include "controls/gradient_gauge.h"

namespace tallwick::app {

// Hands the job's per-file progress to the run, which shows it on gFile.
class TfrmBatch::FileGauge : public patch::Gauge {
 public:
  explicit FileGauge(TBatchRun& run) : run_(run) {}
  // The percent goes to the run unchanged; nothing here checks its range.
  void SetProgress(int percent) override { run_.SetFileProgress(percent); }

 private:
  TBatchRun& run_;
};

// run_ takes *this as its BatchHost, and file_gauge_ holds a reference to run_. This needs run_
// declared before file_gauge_, as it is in the header.
TfrmBatch::TfrmBatch(const config::TAppSettings& settings, const config::TLangTexts& texts, JobHost& jobs,
                     AppServices& services, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      texts_(texts),
      jobs_(jobs),
      services_(services),
      run_(texts, services.ui, *this),
      file_gauge_(std::make_unique<FileGauge>(run_)) {
  controls_ = BuildWindow(*this, kFrmBatchLayout);
  // A dialog closed only by its own buttons: no system menu, no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  AddFadeAnimator(*this);
  QListWidget& list = List();
  list.setUniformItemSizes(true);
  // Appending keeps any style the window builder already set; the item rule fixes every line at
  // kBatchLineHeight pixels to match setUniformItemSizes.
  list.setStyleSheet(list.styleSheet() +
                     QStringLiteral("QListWidget::item{height:%1px;padding:0px;}").arg(kBatchLineHeight));
  const std::pair<const char*, void (TfrmBatch::*)()> actions[] = {
      {"btnAdd", &TfrmBatch::btnAddClick},     {"btnDel", &TfrmBatch::btnDelClick},
      {"btnClear", &TfrmBatch::btnClearClick}, {"btnStart", &TfrmBatch::btnStartClick},
      {"btnCancel", &TfrmBatch::btnCancelClick},
  };
  for (const auto& [name, action] : actions) {
    // The member pointer is captured by value, so each lambda calls its own handler inside
    // Guarded.
    OnClick(controls_.Get(name), [this, action] { Guarded(action); });
  }
  // shown_list_version_ starts at UINT64_MAX, so this first call fills lbFiles unless the run's
  // version already equals that value.
  BatchChanged();
}

TfrmBatch::~TfrmBatch() = default;

void TfrmBatch::ShowModal() { exec(); }

void TfrmBatch::SetCaption(std::string_view window, std::string_view control, std::string_view text) {
  // Captions meant for other windows are ignored.
  if (window != "TfrmBatch") return;
  if (control.empty()) {
    setWindowTitle(ToQString(text));
  } else if (control == "gFile") {
    run_.SetFileText(std::string(text));
  } else if (control == "gBatch") {
    run_.SetBatchText(std::string(text));
  } else if (control == "btnCancel") {
    // The pushed text is not used; the caption always comes from run_.CancelCaption.
    BatchChanged();  // the caption follows the run's state
  } else if (QWidget* widget = controls_.Find(control)) {
    SetControlText(*widget, text);
  }
}

void TfrmBatch::btnAddClick() {
  // While a run is going, Add does nothing.
  if (run_.BatchRunning()) return;
  std::vector<std::string> files = services_.file_dialogs.OpenFiles(
      {"Add Jar files", {{"Jar files", "*.jar"}, {"All files", "*.*"}}, true, {}});
  if (!files.empty()) run_.AddFiles(files);
}

void TfrmBatch::btnDelClick() {
  const int row = List().currentRow();
  // A row can be current without being selected; only a selected row is passed, otherwise nullopt
  // leaves the choice to the run.
  const bool selected = row >= 0 && List().item(row)->isSelected();
  run_.RemoveSelected(selected ? std::optional<int>(row) : std::nullopt);
}

void TfrmBatch::btnClearClick() { run_.ClearList(); }

void TfrmBatch::btnStartClick() {
  if (run_.BatchRunning()) return;
  // The main window refuses its own work until the run is over.
  jobs_.SetBatchRunning(true);
  // Done resets the flag in its destructor, so the main window is released even when Start throws
  // and Guarded reports the error.
  struct Done {
    JobHost& jobs;
    ~Done() { jobs.SetBatchRunning(false); }
  } done{jobs_};
  run_.Start();
}

void TfrmBatch::btnCancelClick() {
  // A refused cancel keeps the dialog open. done() is called directly, not reject(), because
  // reject() is overridden to come back here.
  if (!run_.Cancel()) return;
  done(QDialog::Rejected);
}

// settings_.ConfirmDrop lets the run decide whether to ask before taking the files.
void TfrmBatch::FilesDropped(const std::vector<std::string>& paths) { run_.Drop(paths, settings_.ConfirmDrop); }

void TfrmBatch::showEvent(QShowEvent* event) {
  // Drops are enabled only once the window is shown.
  setAcceptDrops(true);
  QDialog::showEvent(event);
}

void TfrmBatch::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted; any other drag is refused.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmBatch::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Items that are not local files cannot be files at a path; they are passed over.
    if (url.isLocalFile()) paths.push_back(ToStdString(url.toLocalFile()));
  }
  // The drop is accepted even when no local file was in it; an empty list is passed on.
  event->acceptProposedAction();
  // The question box waits until the file manager has finished its drag.
  QTimer::singleShot(0, this, [this, paths] {
    try {
      FilesDropped(paths);
    } catch (const std::exception& e) {
      ReportError(services_.ui, e.what());
    }
  });
}

void TfrmBatch::reject() { Guarded(&TfrmBatch::btnCancelClick); }

void TfrmBatch::closeEvent(QCloseEvent* event) {
  // Closing during a run asks it to stop and keeps the window open; a later close, after the run
  // ends, goes through.
  if (run_.BatchRunning()) {
    run_.Cancel();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

bool TfrmBatch::PatchArchive(const std::string& path) { return jobs_.RunBatchJob(path, *file_gauge_); }

void TfrmBatch::BatchChanged() {
  QListWidget& list = List();
  const std::vector<std::string>& files = run_.Files();
  // The list is rebuilt only when the run's list version has changed.
  if (shown_list_version_ != run_.ListVersion()) {
    shown_list_version_ = run_.ListVersion();
    // Lines only come at the end, or go: keep what is still the same.
    int keep = 0;
    // keep becomes the length of the common prefix. For example, if the list shows a,b,c and the
    // files are a,c, then keep=1, b and c are removed and c is added back.
    while (keep < list.count() && keep < static_cast<int>(files.size()) &&
           ToStdString(list.item(keep)->text()) == files[keep]) {
      ++keep;
    }
    if (keep < list.count()) list.clearSelection();
    while (list.count() > keep) delete list.takeItem(list.count() - 1);
    for (size_t i = keep; i < files.size(); ++i) list.addItem(ToQString(files[i]));
  }
  const BatchGauges& gauges = run_.Gauges();
  TGradientGauge& g_file = Gauge("gFile");
  g_file.SetText(ToQString(gauges.file_text));
  g_file.SetProgress(gauges.file_progress);
  TGradientGauge& g_batch = Gauge("gBatch");
  g_batch.SetText(ToQString(gauges.batch_text));
  // The maximum is set before the progress, so the progress is measured against the new maximum.
  g_batch.SetMaxValue(gauges.batch_max);
  g_batch.SetProgress(gauges.batch_progress);
  QWidget& cancel = controls_.Get("btnCancel");
  // The caption is written only when it differs from the shown text.
  if (ControlText(cancel) != run_.CancelCaption()) SetControlText(cancel, run_.CancelCaption());
}

void TfrmBatch::Guarded(void (TfrmBatch::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::exception& e) {
    // The general error report; the run has already put the window back to idle.
    ReportError(services_.ui, e.what());
  }
}

QListWidget& TfrmBatch::List() const { return controls_.As<QListWidget>("lbFiles"); }

TGradientGauge& TfrmBatch::Gauge(std::string_view name) const { return controls_.As<TGradientGauge>(name); }

}  // namespace tallwick::app
