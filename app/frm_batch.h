// The batch window: a list of archives patched one after another, with a
// per-file and a whole-batch gauge, a stop between files and dropped files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "app/app_services.h"
#include "app/batch_run.h"
#include "app/window_look.h"
#include "config/lang_texts.h"
#include "config/settings.h"

class QListWidget;

namespace tallwick {
class TGradientGauge;
}

namespace tallwick::app {

inline constexpr ControlLayout kFrmBatchControls[] = {
    {"shpFilesBg", ControlKind::kPanel, {8, 8, 421, 255}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"btnAdd", ControlKind::kFlatButton, {8, 8, 141, 20}, "", "Batch.AddFiles", FontRole::kNormal,
     TextAlign::kCentered},
    {"btnDel", ControlKind::kFlatButton, {148, 8, 141, 20}, "", "Batch.RemoveFromList", FontRole::kNormal,
     TextAlign::kCentered},
    {"btnClear", ControlKind::kFlatButton, {288, 8, 141, 20}, "", "Batch.ClearList", FontRole::kNormal,
     TextAlign::kCentered},
    {"lbFiles", ControlKind::kList, {14, 34, 409, 223}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"shpStatBg", ControlKind::kPanel, {8, 271, 421, 75}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"shpGFileBrdr", ControlKind::kOutline, {16, 280, 404, 24}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"gFile", ControlKind::kGauge, {18, 282, 400, 20}, "", "Batch.File", FontRole::kBold, TextAlign::kCentered},
    {"shpGBatchBrdr", ControlKind::kOutline, {16, 313, 404, 24}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"gBatch", ControlKind::kGauge, {18, 315, 400, 20}, "", "", FontRole::kBold, TextAlign::kCentered},
    {"btnStart", ControlKind::kFlatButton, {138, 354, 141, 22}, "", "Batch.Start", FontRole::kBold,
     TextAlign::kCentered},
    {"btnCancel", ControlKind::kFlatButton, {288, 354, 141, 22}, "", "General.Close", FontRole::kNormal,
     TextAlign::kCentered},
};
inline constexpr WindowLayout kFrmBatchLayout{"TfrmBatch", "Пакетная обработка", 437, 384, FontRole::kNormal,
                                          kFrmBatchControls};
// The list's line height.
inline constexpr int kBatchLineHeight = 14;

class TfrmBatch : public QDialog, public config::CaptionSink, private BatchHost {
 public:
  TfrmBatch(const config::TAppSettings& settings, const config::TLangTexts& texts, JobHost& jobs,
            AppServices& services, QWidget* parent = nullptr);
  ~TfrmBatch() override;

  // Shows the window modally; returns when it is closed.
  void ShowModal();

  // Captions of this window pushed by ApplyLanguage ("TfrmBatch" only).
  void SetCaption(std::string_view window, std::string_view control, std::string_view text) override;

  const BuiltWindow& Controls() const { return controls_; }
  const TBatchRun& Run() const { return run_; }

  // Handlers; each reports a raised error in the general error box.
  void btnAddClick();
  void btnDelClick();
  void btnClearClick();
  void btnStartClick();
  void btnCancelClick();
  // Paths of files dropped on the window, in drop order.
  void FilesDropped(const std::vector<std::string>& paths);

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Escape and a close from outside act as btnCancel: no run is left behind.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class FileGauge;

  bool PatchArchive(const std::string& path) override;
  void BatchChanged() override;
  void Guarded(void (TfrmBatch::*handler)());
  QListWidget& List() const;
  TGradientGauge& Gauge(std::string_view name) const;

  const config::TAppSettings& settings_;
  const config::TLangTexts& texts_;
  JobHost& jobs_;
  AppServices& services_;
  BuiltWindow controls_;
  TBatchRun run_;
  std::unique_ptr<FileGauge> file_gauge_;
  // The list version lbFiles shows.
  uint64_t shown_list_version_ = UINT64_MAX;
};

}  // namespace tallwick::app
