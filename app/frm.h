// The main window: six buttons and the console; owner of the settings, the
// language texts, the stored items, the archive component and the patch job.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "app/app_services.h"
#include "app/window_look.h"
#include "archive/zip_archiver.h"
#include "config/lang_texts.h"
#include "config/settings.h"
#include "patch/patch_job.h"
#include "store/item_store.h"

class QPlainTextEdit;

namespace tallwick::config {
class TfrmLang;
}

namespace tallwick::app {

class TfrmAbout;
class TfrmOptions;
class TfrmBatch;

// Where the program's files live.
struct ProgramPaths {
  std::filesystem::path program_folder;
  std::filesystem::path settings_file;
  std::filesystem::path scratch_root;
  // Folders searched for *.lng files, in order.
  std::vector<std::filesystem::path> language_folders;
  // The shipped English file a first run may choose; empty: none.
  std::filesystem::path english_lng;
};

// The paths of the running executable: a build tree or an installed program.
ProgramPaths DefaultProgramPaths();

// The two engine libraries as the main window loads and releases them.
class EngineControl {
 public:
  virtual ~EngineControl() = default;
  // The library's version, 0 when it is missing.
  virtual int LoadUnzipEngine(bool quiet) = 0;
  virtual int LoadZipEngine(bool quiet) = 0;
  virtual void UnloadUnzipEngine() = 0;
  virtual void UnloadZipEngine() = 0;
};

inline constexpr std::string_view kConsoleFirstLine = "Tallwick 1.5";

inline constexpr ControlLayout kFrmControls[] = {
    {"shpBtnsBg", ControlKind::kPanel, {8, 8, 153, 178}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"shpConsoleBg", ControlKind::kPanel, {167, 8, 442, 178}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"btnJar", ControlKind::kFlatButton, {14, 15, 141, 20}, "", "Main.PatchJar", FontRole::kNormal, TextAlign::kLeft},
    {"btnBatch", ControlKind::kFlatButton, {14, 41, 141, 20}, "", "Main.BatchProcess", FontRole::kNormal, TextAlign::kLeft},
    {"shpMenuLine1", ControlKind::kSeparator, {8, 67, 153, 1}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"btnOptions", ControlKind::kFlatButton, {14, 74, 141, 20}, "", "Main.Options", FontRole::kNormal, TextAlign::kLeft},
    {"btnLang", ControlKind::kFlatButton, {14, 100, 141, 20}, "Language", "", FontRole::kNormal, TextAlign::kLeft},
    {"shpMenuLine2", ControlKind::kSeparator, {8, 126, 153, 1}, "", "", FontRole::kNormal, TextAlign::kLeft},
    {"btnAbout", ControlKind::kFlatButton, {14, 133, 141, 20}, "", "Main.About", FontRole::kNormal, TextAlign::kLeft},
    {"btnExit", ControlKind::kFlatButton, {14, 159, 141, 20}, "", "Main.Exit", FontRole::kNormal, TextAlign::kLeft},
    {"mem", ControlKind::kConsole, {172, 13, 432, 168}, kConsoleFirstLine, "", FontRole::kNormal, TextAlign::kLeft},
};

inline constexpr WindowLayout kFrmLayout{"Tfrm", "Tallwick", 617, 194, FontRole::kNormal, kFrmControls};

// The box text of the start-up check: the ReqFilesNotFound text followed by
// CR LF and the name of each missing library; empty when both are there.
std::string MissingEnginesText(const config::TLangTexts& texts, bool unzip_missing, bool zip_missing);

// The one dropped file the main window takes: the first path, in drop order,
// whose extension is exactly ".jar" while `confirm_drop` is on. A path at
// which no file exists (a folder, a missing file) ends the scan. Empty: none.
std::string ChooseDroppedJar(const std::vector<std::string>& paths, bool confirm_drop);

class Tfrm : public QWidget, public config::CaptionSink, public JobHost {
 public:
  // `engines` replaces the archive component's own loads (tests); null: the
  // component's.
  Tfrm(const ProgramPaths& paths, AppServices& services, EngineControl* engines = nullptr);
  ~Tfrm() override;

  // The other windows, once they are created. The language dialog is
  // optional until it exists.
  void SetWindows(TfrmAbout* about, TfrmOptions* options, TfrmBatch* batch, config::TfrmLang* lang);

  // Start step 2: loads both engines; when one is missing shows the error
  // box, turns the fade off and returns false (the program then ends
  // without showing a window and without writing settings).
  bool CheckEngines();

  // Button actions, also reachable from tests.
  void btnJarClick();
  void btnBatchClick();
  void btnOptionsClick();
  void btnLangClick();
  void btnAboutClick();
  void btnExitClick();

  // The drop path over the dropped paths in drop order.
  void DropFiles(const std::vector<std::string>& paths);

  // Reads the settings (with the first-run language rule) and applies the
  // stored language. Runs once, when the window is first shown.
  void LoadSettings();
  // Writes the settings file; a failure shows the error box. True on success.
  bool SaveSettings();

  // Runs `handler`; an exception leaving it reaches the general error report.
  void Guarded(const std::function<void()>& handler);

  void SetCaption(std::string_view window, std::string_view control, std::string_view text) override;

  // JobHost
  bool RunBatchJob(const std::filesystem::path& jar, patch::Gauge& gauge) override;
  bool JobRunning() const override { return job_running_ || batch_running_; }
  void SetBatchRunning(bool running) override;

  config::TAppSettings& Settings() { return settings_; }
  const config::TLangTexts& Texts() const { return texts_; }
  const ProgramPaths& Paths() const { return paths_; }
  const BuiltWindow& Controls() const { return controls_; }
  TFadeAnimator& FadeAnimator() const { return *FadeAnimator_; }
  QPlainTextEdit& Console() const;
  // True once the close has run (settings written, engines released).
  bool Closed() const { return closed_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class MemConsole;
  class BatchGauge;
  class ZipEngines;
  class Launcher;
  class CaptionFanOut;

  // Runs the job with the buttons disabled; a close asked for meanwhile
  // happens when it ends.
  bool RunJob(const std::filesystem::path& jar, bool interactive, patch::Gauge* gauge);
  void UpdateBusyState();
  // The close: settings written, engines released. Runs once.
  void Shutdown();
  void ApplyLanguageNow();

  ProgramPaths paths_;
  AppServices& services_;
  config::TAppSettings settings_;
  config::TLangTexts texts_;
  TItemStore storeClass_;
  archive::TZipArchiver Zip_;
  std::unique_ptr<ZipEngines> own_engines_;
  EngineControl* engines_;
  std::unique_ptr<MemConsole> console_;
  std::unique_ptr<BatchGauge> batch_gauge_;
  std::unique_ptr<Launcher> launcher_;
  std::unique_ptr<patch::PatchJob> job_;
  BuiltWindow controls_;
  TFadeAnimator* FadeAnimator_ = nullptr;

  TfrmAbout* about_ = nullptr;
  TfrmOptions* options_ = nullptr;
  TfrmBatch* batch_ = nullptr;
  config::TfrmLang* lang_ = nullptr;

  bool settings_loaded_ = false;
  bool engines_loaded_ = false;
  bool job_running_ = false;
  bool batch_running_ = false;
  bool close_pending_ = false;
  bool closed_ = false;
};

}  // namespace tallwick::app
