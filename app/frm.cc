/*
 * Implements the main window. It builds its controls from kFrmLayout and wires each button to a
 * handler run inside Guarded. It owns the one PatchJob, which interactive runs, drops and the
 * batch window all reach through RunJob. RunJob sets job_running_, and that flag together with
 * batch_running_ makes up JobRunning. UpdateBusyState enables or disables the buttons from
 * JobRunning and replays any close asked for meanwhile. Settings load on the first show; Shutdown
 * writes them and releases the engines when the window closes. Captions flow from ApplyLanguageNow
 * through CaptionFanOut to this window and to the batch and options windows.
 */
#include "app/frm.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "app/control_access.h"
#include "app/frm_about.h"
#include "app/frm_batch.h"
#include "app/frm_options.h"
#include "controls/fade_animator.h"
#include "config/frm_lang.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "resources/program_store.h"

namespace tallwick::app {

namespace fs = std::filesystem;
using config::LangKey;

// The console the interactive job writes to.
class Tfrm::MemConsole : public patch::Console {
 public:
  explicit MemConsole(QPlainTextEdit& mem) : mem_(mem) {}
  void AppendLine(std::string_view line) override {
    mem_.appendPlainText(ToQString(line));
    // Scrolls to the bottom after every line, so the newest output stays in view.
    mem_.verticalScrollBar()->setValue(mem_.verticalScrollBar()->maximum());
  }

 private:
  QPlainTextEdit& mem_;
};

// Hands the job's per-file progress to the gauge of the batch run under way.
class Tfrm::BatchGauge : public patch::Gauge {
 public:
  void SetProgress(int percent) override {
    // target is null outside batch runs, so progress from an interactive job is dropped here.
    if (target != nullptr) target->SetProgress(percent);
  }
  patch::Gauge* target = nullptr;
};

class Tfrm::ZipEngines : public EngineControl {
 public:
  explicit ZipEngines(archive::TZipArchiver& zip) : zip_(zip) {}
  int LoadUnzipEngine(bool quiet) override { return zip_.LoadUnzipEngine(quiet); }
  int LoadZipEngine(bool quiet) override { return zip_.LoadZipEngine(quiet); }
  void UnloadUnzipEngine() override { zip_.UnloadUnzipEngine(); }
  void UnloadZipEngine() override { zip_.UnloadZipEngine(); }

 private:
  archive::TZipArchiver& zip_;
};

// Starts MIDway; a Windows program goes through wine when wine is there. A
// program that cannot be started is reported, so a Yes is never met by
// silence.
class Tfrm::Launcher : public patch::ProgramLauncher {
 public:
  explicit Launcher(platform::UserInterface& ui) : ui_(ui) {}
  bool StartDetached(const std::string& program, const std::string& argument) override {
    QString exe = ToQString(program);
    QStringList args{ToQString(argument)};
    // The extension is tested ignoring case. With wine found, "prog.exe arg" runs as wine with
    // "prog.exe" and "arg". Without it, the .exe is started directly.
    if (exe.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
      QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
      if (!wine.isEmpty()) {
        args.prepend(exe);
        exe = wine;
      }
    }
    if (QProcess::startDetached(exe, args)) return true;
    ShowError(ui_, "Unable to start " + program);
    return false;
  }

 private:
  platform::UserInterface& ui_;
};

// ApplyLanguage pushes every caption here; each window takes its own.
class Tfrm::CaptionFanOut : public config::CaptionSink {
 public:
  explicit CaptionFanOut(std::vector<config::CaptionSink*> sinks) : sinks_(std::move(sinks)) {}
  void SetCaption(std::string_view window, std::string_view control, std::string_view text) override {
    for (config::CaptionSink* sink : sinks_) {
      // Windows not yet created are null here and are skipped.
      if (sink != nullptr) sink->SetCaption(window, control, text);
    }
  }

 private:
  std::vector<config::CaptionSink*> sinks_;
};

ProgramPaths DefaultProgramPaths() {
  ProgramPaths paths;
  paths.program_folder = platform::ProgramFolder();
  paths.settings_file = config::DefaultSettingsFilePath();
  paths.scratch_root = config::DefaultScratchRoot();
  paths.language_folders = config::LanguageFolders(paths.program_folder);
  paths.english_lng = config::ShippedEnglishLng(paths.language_folders);
  return paths;
}

std::string MissingEnginesText(const config::TLangTexts& texts, bool unzip_missing, bool zip_missing) {
  std::string list;
  // Each missing library adds CR LF and its name. With both present the list stays empty, so
  // CheckEngines returns true.
  if (unzip_missing) list += "\r\nUnzEngine.so";
  if (zip_missing) list += "\r\nZipEngine.so";
  if (list.empty()) return {};
  return texts.Get(LangKey::kMainReqFilesNotFound) + list;
}

std::string ChooseDroppedJar(const std::vector<std::string>& paths, bool confirm_drop) {
  for (const std::string& path : paths) {
    // The first path with no file behind it, such as an empty string from a non-local link, ends
    // the scan, even when a later path is a jar.
    if (!platform::FileExists(path)) return {};
    if (!confirm_drop) continue;
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    // The comparison is exact, so "a.JAR" is passed over and the scan moves on to the next path.
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".jar") == 0) return path;
  }
  return {};
}

// own_engines_ is declared before engines_, so it already exists when engines_ falls back to it.
Tfrm::Tfrm(const ProgramPaths& paths, AppServices& services, EngineControl* engines)
    : paths_(paths),
      services_(services),
      storeClass_(LoadProgramStore()),
      Zip_(services.ui),
      own_engines_(std::make_unique<ZipEngines>(Zip_)),
      engines_(engines != nullptr ? engines : own_engines_.get()) {
  controls_ = BuildWindow(*this, kFrmLayout);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setAcceptDrops(true);
  Console().setFocus();
  FadeAnimator_ = &AddFadeAnimator(*this);
  installEventFilter(this);

  console_ = std::make_unique<MemConsole>(Console());
  batch_gauge_ = std::make_unique<BatchGauge>();
  launcher_ = std::make_unique<Launcher>(services_.ui);
  // The job holds pointers to the console, gauge and launcher. These are declared before job_, so
  // they are destroyed after it.
  job_ = std::make_unique<patch::PatchJob>(patch::PatchEnvironment{settings_, texts_, storeClass_, Zip_, services_.ui,
                                                                   paths_.scratch_root, console_.get(),
                                                                   batch_gauge_.get(), launcher_.get()});

  const std::pair<const char*, void (Tfrm::*)()> actions[] = {
      {"btnJar", &Tfrm::btnJarClick},         {"btnBatch", &Tfrm::btnBatchClick}, {"btnOptions", &Tfrm::btnOptionsClick},
      {"btnLang", &Tfrm::btnLangClick},       {"btnAbout", &Tfrm::btnAboutClick}, {"btnExit", &Tfrm::btnExitClick},
  };
  for (const auto& [name, action] : actions) {
    // Every button handler runs inside Guarded, so an exception ends as an error box instead of
    // leaving the event loop.
    OnClick(controls_.Get(name), [this, action] { Guarded([&] { (this->*action)(); }); });
  }
}

Tfrm::~Tfrm() = default;

QPlainTextEdit& Tfrm::Console() const { return controls_.As<QPlainTextEdit>("mem"); }

void Tfrm::SetWindows(TfrmAbout* about, TfrmOptions* options, TfrmBatch* batch, config::TfrmLang* lang) {
  about_ = about;
  options_ = options;
  batch_ = batch;
  lang_ = lang;
}

bool Tfrm::CheckEngines() {
  // Both engines are tried even when the first is missing, so the box can name both.
  const bool unzip_missing = engines_->LoadUnzipEngine(true) == 0;
  const bool zip_missing = engines_->LoadZipEngine(true) == 0;
  // This is set even on failure, so Shutdown releases whatever did load.
  engines_loaded_ = true;
  const std::string text = MissingEnginesText(texts_, unzip_missing, zip_missing);
  if (text.empty()) return true;
  ShowError(services_.ui, text);
  // The window stays transparent and never fades in.
  FadeAnimator_->SetActive(false);
  return false;
}

void Tfrm::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportError(services_.ui, e.what());
  }
}

void Tfrm::btnJarClick() {
  if (JobRunning()) return;
  // The request proposes Jar files first, allows a single file, leaves the start folder to the
  // dialog and refuses read-only files.
  std::vector<std::string> files = services_.file_dialogs.OpenFiles(
      {"Open Jar", {{"Jar files", "*.jar"}, {"All files", "*.*"}}, false, {}, true});
  if (files.empty()) return;
  const fs::path jar = files.front();
  Console().clear();
  const bool result = RunJob(jar, true, nullptr);
  // By now RunJob's cleanup has run, so the completion step finds the buttons enabled again.
  job_->PatchCompletion(result, jar);
}

void Tfrm::btnBatchClick() {
  if (JobRunning() || batch_ == nullptr) return;
  batch_->ShowModal();
}

void Tfrm::btnOptionsClick() {
  if (JobRunning() || options_ == nullptr) return;
  options_->ShowModal();
}

void Tfrm::btnLangClick() {
  if (JobRunning() || lang_ == nullptr) return;
  // False means the dialog was cancelled, and the language stays as it was.
  if (!lang_->ShowModal(settings_.LangFile)) return;
  settings_.LangFile = lang_->SelectedPath();
  ApplyLanguageNow();
}

void Tfrm::btnAboutClick() {
  if (about_ != nullptr) about_->ShowModal();
}

void Tfrm::btnExitClick() { close(); }

void Tfrm::DropFiles(const std::vector<std::string>& paths) {
  if (JobRunning()) return;
  const std::string jar = ChooseDroppedJar(paths, settings_.ConfirmDrop);
  if (jar.empty()) return;
  // Even a chosen file still needs a Yes, and the question shows its path.
  if (!Confirm(services_.ui, texts_.Get(LangKey::kMainAcceptFile) + "\r\n" + jar)) return;
  RunJob(jar, true, nullptr);
}

void Tfrm::LoadSettings() {
  settings_ = config::LoadSettingsForRun(paths_.settings_file, config::LocaleFromEnvironment(), paths_.english_lng);
  // Set only after a successful load, so a failed load is tried again on the next show.
  settings_loaded_ = true;
  ApplyLanguageNow();
}

bool Tfrm::SaveSettings() {
  try {
    config::SaveSettings(paths_.settings_file, settings_);
    return true;
  } catch (const config::EIniFileException& e) {
    // The general error report, as any raised error; the close goes on so
    // the user is never kept in a program that cannot end.
    ReportError(services_.ui, e.what());
    return false;
  }
}

void Tfrm::ApplyLanguageNow() {
  std::vector<config::CaptionSink*> sinks{this};
  // Windows not yet passed to SetWindows receive no captions.
  if (batch_ != nullptr) sinks.push_back(batch_);
  if (options_ != nullptr) sinks.push_back(options_);
  CaptionFanOut fan_out(std::move(sinks));
  config::ApplyLanguage(texts_, config::ResolveLangFile(settings_.LangFile, paths_.program_folder), fan_out);
}

void Tfrm::SetCaption(std::string_view window, std::string_view control, std::string_view text) {
  // Captions for other windows are ignored. An empty control name means the window title, and
  // unknown control names are skipped.
  if (window != "Tfrm") return;
  if (control.empty()) {
    setWindowTitle(ToQString(text));
  } else if (QWidget* widget = controls_.Find(control)) {
    SetControlText(*widget, text);
  }
}

bool Tfrm::RunBatchJob(const fs::path& jar, patch::Gauge& gauge) { return RunJob(jar, false, &gauge); }

void Tfrm::SetBatchRunning(bool running) {
  batch_running_ = running;
  UpdateBusyState();
}

bool Tfrm::RunJob(const fs::path& jar, bool interactive, patch::Gauge* gauge) {
  job_running_ = true;
  batch_gauge_->target = gauge;
  UpdateBusyState();
  // Done's destructor runs on a normal return and on an exception alike, so job_running_ is always
  // cleared and the buttons come back.
  struct Done {
    Tfrm& frm;
    ~Done() {
      frm.job_running_ = false;
      frm.batch_gauge_->target = nullptr;
      frm.UpdateBusyState();
    }
  } done{*this};
  return job_->PatchArchive(jar, interactive);
}

void Tfrm::UpdateBusyState() {
  const bool busy = JobRunning();
  // btnAbout is not in this list, so it stays usable during a job.
  for (const char* name : {"btnJar", "btnBatch", "btnOptions", "btnLang", "btnExit"}) {
    controls_.Get(name).setEnabled(!busy);
  }
  // A close asked for during the job happens once it is over.
  if (!busy && close_pending_) {
    close_pending_ = false;
    // After the handler that ran the job is done (its box included).
    QTimer::singleShot(0, this, [this] { close(); });
  }
}

void Tfrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A failed load is reported, and the window stays shown.
  if (!settings_loaded_) Guarded([this] { LoadSettings(); });
}

bool Tfrm::eventFilter(QObject* watched, QEvent* event) {
  // Installed after the fade animator, so it sees a close first: a close
  // under a job waits without fading, any other writes the settings and
  // releases the engines before the window fades out.
  if (watched == this && event->type() == QEvent::Close) {
    if (JobRunning()) {
      close_pending_ = true;
      event->ignore();
      return true;
    }
    Shutdown();
  }
  return QWidget::eventFilter(watched, event);
}

void Tfrm::Shutdown() {
  if (closed_) return;
  // The result is ignored: the close goes on even when writing failed.
  SaveSettings();
  if (engines_loaded_) {
    engines_->UnloadUnzipEngine();
    engines_->UnloadZipEngine();
    engines_loaded_ = false;
  }
  closed_ = true;
}

void Tfrm::closeEvent(QCloseEvent* event) {
  // This repeats the filter's test. Because of the closed_ flag, reaching Shutdown from both paths
  // writes the settings only once.
  if (JobRunning()) {
    close_pending_ = true;
    event->ignore();
    return;
  }
  Shutdown();
  event->accept();
}

void Tfrm::dragEnterEvent(QDragEnterEvent* event) {
  // Drags are refused during a job and when they carry no URLs.
  if (!JobRunning() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Tfrm::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // A link that is not a local file stands for nothing on disk: it ends the scan.
    paths.push_back(url.isLocalFile() ? ToStdString(url.toLocalFile()) : std::string());
  }
  // The drop is accepted even when nothing in it will be used, because the choice is made later in
  // DropFiles.
  event->acceptProposedAction();
  // The drop is finished before any question is asked, so the file manager
  // is not kept waiting on our box.
  QTimer::singleShot(0, this, [this, paths] { Guarded([&] { DropFiles(paths); }); });
}

}  // namespace tallwick::app
