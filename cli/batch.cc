#include "cli/batch.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "archive/shown_name.h"
#include "archive/zip_archiver.h"
#include "config/lang_texts.h"
#include "config/settings.h"
#include "patch/patch_job.h"
#include "platform/file_system.h"
#include "resources/program_store.h"

namespace tallwick::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionText = "tallwick-cli 0.1.0";

// The signal that asked the run to stop (SIGINT or SIGTERM), 0 while none
// did. A signal handler can reach nothing else; it only stores here.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal_number) { stop_signal.store(signal_number); }

// Routes SIGINT and SIGTERM to the stop flag for one run. The handler is
// reset on delivery, so a second Ctrl-C ends the program at once.
class StopSignals {
 public:
  StopSignals() {
    stop_signal.store(0);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

// Nothing is ever shown: the archive component runs unattended and its
// messages become the failure reason.
class SilentUi : public platform::UserInterface {
 public:
  platform::DialogResult ShowMessageBox(const platform::MessageBoxRequest& request) override {
    return request.buttons.empty() ? platform::DialogResult::kOk : request.buttons.front().result;
  }
  platform::PasswordAnswer AskPassword(const platform::PasswordRequest&) override {
    return {platform::DialogResult::kCancel, ""};
  }
  void ProcessPendingMessages() override {}
  void SetBusyCursor(bool) override {}
};

// Output shared by the workers: whole lines under one lock, and a progress
// bar on a terminal that each line clears and redraws.
class Reporter {
 public:
  Reporter(std::FILE* out, std::FILE* err, Verbosity verbosity, size_t total, bool bar)
      : out_(out), err_(err), verbosity_(verbosity), total_(total), bar_(bar), parts_(total, 0) {}

  void Result(size_t index, bool ok, const std::string& line) {
    std::lock_guard lock(mutex_);
    ClearBar();
    if (ok) {
      ++patched_;
      if (verbosity_ != Verbosity::kQuiet) std::fprintf(out_, "%s\n", line.c_str());
    } else {
      ++failed_;
      std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
    parts_[index] = 100;
    DrawBar();
  }

  void StepLine(const std::string& path, std::string_view text) {
    std::lock_guard lock(mutex_);
    ClearBar();
    std::fprintf(out_, "%s: %.*s\n", path.c_str(), static_cast<int>(text.size()), text.data());
    std::fflush(out_);
    DrawBar();
  }

  void Progress(size_t index, int percent) {
    std::lock_guard lock(mutex_);
    parts_[index] = percent;
    DrawBar();
  }

  void Finish() {
    std::lock_guard lock(mutex_);
    ClearBar();
    if (verbosity_ != Verbosity::kQuiet || failed_ > 0) {
      std::fprintf(out_, "%zu patched, %zu failed\n", patched_, failed_);
    }
    std::fflush(out_);
  }

  size_t failed() const { return failed_; }

 private:
  void DrawBar() {
    if (!bar_) return;
    long sum = 0;
    for (int p : parts_) sum += p;
    int width = 30;
    int filled = total_ == 0 ? width : static_cast<int>(sum * width / (100 * static_cast<long>(total_)));
    size_t done = patched_ + failed_;
    // Redraw only what a reader can see change.
    if (drawn_ && filled == last_filled_ && done == last_done_) return;
    last_filled_ = filled;
    last_done_ = done;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(static_cast<size_t>(width), ' ');
    std::fprintf(err_, "\r[%s] %zu/%zu", bar.c_str(), done, total_);
    std::fflush(err_);
    drawn_ = true;
  }
  void ClearBar() {
    if (!drawn_) return;
    std::fprintf(err_, "\r\033[K");
    drawn_ = false;
  }

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* err_;
  Verbosity verbosity_;
  size_t total_;
  bool bar_;
  bool drawn_ = false;
  int last_filled_ = -1;
  size_t last_done_ = 0;
  std::vector<int> parts_;
  size_t patched_ = 0;
  size_t failed_ = 0;
};

class ReporterConsole : public patch::Console {
 public:
  ReporterConsole(Reporter& reporter, const std::string& path) : reporter_(reporter), path_(path) {}
  void AppendLine(std::string_view line) override { reporter_.StepLine(path_, line); }

 private:
  Reporter& reporter_;
  const std::string& path_;
};

class ReporterGauge : public patch::Gauge {
 public:
  ReporterGauge(Reporter& reporter, const size_t& index) : reporter_(reporter), index_(index) {}
  void SetProgress(int percent) override { reporter_.Progress(index_, percent); }

 private:
  Reporter& reporter_;
  const size_t& index_;
};

std::string ResultLine(const std::string& path, const patch::PatchReport& report) {
  std::string line = path + ": patched, " + std::to_string(report.classes_retargeted) +
                     (report.classes_retargeted == 1 ? " class retargeted" : " classes retargeted");
  if (report.nokia_added) {
    line += ", Nokia classes added:";
    for (size_t i = 0; i < report.nokia_classes.size(); ++i) {
      const std::string& name = report.nokia_classes[i];
      line += (i == 0 ? " " : ", ") + name.substr(name.rfind('/') + 1);
    }
  }
  if (report.signature_removed) line += ", signature removed";
  return line;
}

// One worker: its own component, store, settings copy and job; takes files
// from the shared index until none are left.
void Worker(const std::vector<std::string>& files, std::atomic<size_t>& next, const config::TAppSettings& settings,
            const config::TLangTexts& texts, const fs::path& scratch_root, Reporter& reporter, bool verbose) {
  SilentUi ui;
  archive::TZipArchiver zip(ui);
  zip.SetUnattended(true);
  // Loaded once for the worker's life, as the desktop program does at start.
  zip.LoadUnzipEngine(true);
  zip.LoadZipEngine(true);
  TItemStore store = LoadProgramStore();
  config::TAppSettings job_settings = settings;
  std::string path;
  size_t index = 0;
  ReporterConsole console(reporter, path);
  ReporterGauge gauge(reporter, index);
  patch::PatchEnvironment env{job_settings, texts, store, zip, ui, scratch_root, &console, &gauge, nullptr,
                              &stop_signal};
  patch::PatchJob job(env);
  // After a stop signal no further file is started.
  while (stop_signal.load() == 0 && (index = next.fetch_add(1)) < files.size()) {
    path = files[index];
    bool ok = false;
    std::string reason;
    try {
      ok = job.PatchArchive(path, verbose);
      reason = job.Report().failure_reason;
    } catch (const std::exception& e) {
      // Errors may name files from the archive; never print them raw.
      reason = archive::ShownText(e.what());
    }
    reporter.Result(index, ok, ok ? ResultLine(path, job.Report()) : path + ": failed: " + reason);
  }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  ParseResult parsed = ParseCommandLine(args);
  if (!parsed.ok()) {
    std::fprintf(err, "tallwick-cli: %s\nTry 'tallwick-cli --help' for more information.\n", parsed.error.c_str());
    return 2;
  }
  const CliOptions& o = parsed.options;
  if (o.help) {
    std::fputs(UsageText().c_str(), out);
    return 0;
  }
  if (o.version) {
    std::fprintf(out, "%s\n", kVersionText);
    return 0;
  }

  // Defaults come from the desktop program's settings, so both patch alike.
  fs::path settings_file =
      o.settings_file ? fs::path(*o.settings_file) : config::ProgramSettingsFilePath("tallwick");
  if (o.settings_file && !platform::FileExists(settings_file)) {
    std::fprintf(err, "tallwick-cli: settings file '%s' not found\n", settings_file.c_str());
    return 2;
  }
  // A first run picks the language as the desktop program does.
  config::TAppSettings settings = config::LoadSettingsForRun(
      settings_file, config::LocaleFromEnvironment(),
      config::ShippedEnglishLng(config::LanguageFolders(platform::ProgramFolder())));
  if (o.width) settings.ResW = *o.width;
  if (o.height) settings.ResH = *o.height;
  if (o.backup) settings.Backup = *o.backup;
  if (o.nokia) settings.Nokia = *o.nokia;
  if (o.jad) settings.Jad = *o.jad;
  if (o.filter) settings.FilterAttr = *o.filter;
  config::TLangTexts texts =
      config::LoadLangTexts(config::ResolveLangFile(settings.LangFile, platform::ProgramFolder()));

  // The engines must be there before any file is touched.
  {
    SilentUi ui;
    archive::TZipArchiver probe(ui);
    probe.SetUnattended(true);
    if (probe.LoadUnzipEngine(true) == 0 || probe.LoadZipEngine(true) == 0) {
      std::fprintf(err, "tallwick-cli: the engine libraries UnzEngine.so and ZipEngine.so were not found beside %s\n",
                   platform::ProgramFolder().c_str());
      return 1;
    }
    probe.UnloadUnzipEngine();
    probe.UnloadZipEngine();
  }

  // A file named twice is patched once: two jobs must never work on one jar.
  std::vector<std::string> files;
  {
    std::vector<fs::path> seen;
    for (const std::string& file : o.files) {
      std::error_code ec;
      fs::path key = fs::weakly_canonical(file, ec);
      if (ec) key = file;
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      files.push_back(file);
    }
  }

  size_t jobs = o.jobs > 0 ? static_cast<size_t>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
  jobs = std::min(jobs, files.size());
  bool verbose = o.verbosity == Verbosity::kVerbose;
  Reporter reporter(out, err, o.verbosity, files.size(), !verbose && isatty(fileno(err)) == 1);
  fs::path scratch_root = config::DefaultScratchRoot();
  StopSignals stop_signals;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (size_t i = 0; i + 1 < jobs; ++i) {
    workers.emplace_back(Worker, std::cref(files), std::ref(next), std::cref(settings), std::cref(texts),
                         std::cref(scratch_root), std::ref(reporter), verbose);
  }
  Worker(files, next, settings, texts, scratch_root, reporter, verbose);
  for (std::thread& t : workers) t.join();
  reporter.Finish();
  // Stopped by a signal: every running job has put its files back; the
  // status tells the shell which signal it was.
  if (int signal_number = stop_signal.load(); signal_number != 0) {
    std::fprintf(err, "tallwick-cli: stopped\n");
    return 128 + signal_number;
  }
  return reporter.failed() == 0 ? 0 : 1;
}

}  // namespace tallwick::cli
