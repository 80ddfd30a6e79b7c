#include "cli/batch.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "archive/zip_archiver.h"
#include "cli/reporter.h"
#include "cli/silent_ui.h"
#include "cli/targets.h"
#include "cli/texts.h"
#include "cli/worker.h"
#include "config/lang_texts.h"
#include "config/settings.h"
#include "patch/phones.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tallwick::cli {

namespace fs = std::filesystem;
using config::LangKey;

namespace {

constexpr const char* kProgram = "tallwick-cli";
constexpr const char* kDesktopProgram = "tallwick";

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

// The texts the settings file's LangFile selects or, without that key, the
// locale (LoadSettingsForRun).
config::TLangTexts SettingsTexts(const config::TAppSettings& settings) {
  return config::LoadLangTexts(config::ResolveLangFile(settings.LangFile, platform::ProgramFolder()));
}

// The texts --lang names; nullopt, with the file in `failed_file`, when that
// file cannot be read.
std::optional<config::TLangTexts> OptionTexts(const std::string& lang, const fs::path& english,
                                              std::string& failed_file) {
  if (lang == "ru") return config::TLangTexts();
  fs::path file = lang == "en" ? english : fs::path(lang);
  std::optional<std::string> bytes = platform::TryReadWholeFile(file);
  if (!bytes) {
    failed_file = file.string();
    return std::nullopt;
  }
  return config::ParseLangTexts(*bytes);
}

// Standard output may be a closed pipe or a full disk: a lost line is a
// failed run.
bool Flushed(std::FILE* out) { return std::fflush(out) == 0 && std::ferror(out) == 0; }

// A scratch folder can be made below `root`; the reason when not.
std::string ScratchProblem(const fs::path& root) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return ec.message();
  std::string probe = (root / "probe-XXXXXX").string();
  if (mkdtemp(probe.data()) == nullptr) return std::strerror(errno);
  fs::remove(probe, ec);
  return {};
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  ParseResult parsed = ParseCommandLine(args);
  const CliOptions& o = parsed.options;

  // Defaults come from the desktop program's settings, so both patch alike.
  fs::path settings_file =
      o.settings_file ? fs::path(*o.settings_file) : config::ProgramSettingsFilePath(kDesktopProgram);
  // The shipped English file: beside the program, or in the share folder
  // of an installed one.
  const fs::path english = config::ShippedEnglishLng(config::LanguageFolders(platform::ProgramFolder()));
  // Read once: it gives both the language and the defaults.
  config::TAppSettings settings =
      config::LoadSettingsForRun(settings_file, config::LocaleFromEnvironment(), english);
  std::string failed_lang;
  std::optional<config::TLangTexts> chosen =
      o.lang ? OptionTexts(*o.lang, english, failed_lang) : SettingsTexts(settings);
  // A language file that cannot be read: its error in the locale's language.
  config::TLangTexts texts = chosen ? std::move(*chosen) : SettingsTexts(settings);
  auto usage_error = [&](const std::string& text) {
    std::fprintf(err, "%s: %s\n%s\n", kProgram, text.c_str(), texts.Get(LangKey::kCliTryHelp).c_str());
    return 2;
  };
  auto setup_error = [&](const std::string& text) {
    std::fprintf(err, "%s: %s\n", kProgram, text.c_str());
    return 1;
  };
  if (!parsed.ok()) return usage_error(UsageErrorText(texts, parsed.error));
  if (!chosen) return usage_error(Say(texts, LangKey::kCliLangNotFound, {failed_lang}));

  auto finish = [&](int status) {
    if (!Flushed(out)) {
      std::fprintf(err, "%s: %s\n", kProgram, Say(texts, LangKey::kCliWriteError, {std::strerror(errno)}).c_str());
      return 1;
    }
    return status;
  };
  if (o.help) {
    std::fputs(HelpText(texts, settings_file).c_str(), out);
    return finish(0);
  }
  if (o.version) {
    std::fputs(VersionText().c_str(), out);
    return finish(0);
  }
  if (o.mode == Mode::kListPhones) {
    for (const patch::PhoneModel& phone : patch::Phones()) {
      std::string line = std::string(phone.model);
      line.resize(8, ' ');
      std::string size = SizeText(phone.width, phone.height);
      size.resize(9, ' ');
      line += size;
      if (!phone.confirmed) {
        line += "? " + Say(texts, LangKey::kCliPhoneNote, {SizeText(phone.panel_width, phone.panel_height)});
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::fprintf(out, "%s\n", line.c_str());
    }
    return finish(0);
  }

  if (o.settings_file && !platform::FileExists(settings_file)) {
    return usage_error(Say(texts, LangKey::kCliSettingsNotFound, {settings_file.string()}));
  }
  if (o.phone) {
    patch::PhoneLookup lookup = patch::FindPhone(*o.phone);
    if (lookup.phone == nullptr && lookup.candidates.empty()) {
      return usage_error(Say(texts, LangKey::kCliUnknownPhone, {*o.phone}));
    }
    if (lookup.phone == nullptr) {
      std::string list;
      for (std::string_view c : lookup.candidates) list += (list.empty() ? "" : ", ") + std::string(c);
      return usage_error(Say(texts, LangKey::kCliAmbiguousPhone, {*o.phone, list}));
    }
    settings.ResW = lookup.phone->width;
    settings.ResH = lookup.phone->height;
  }
  if (o.width) settings.ResW = *o.width;
  if (o.height) settings.ResH = *o.height;
  // A size the settings file holds out of range is the user's to mend, not
  // ours to replace silently.
  for (auto [key, value] : {std::pair<const char*, int32_t>{"ResW", settings.ResW}, {"ResH", settings.ResH}}) {
    if (value < 1 || value > config::kMaxResolution) {
      return usage_error(Say(texts, LangKey::kCliSettingsSize, {settings_file.string(), key, std::to_string(value)}));
    }
  }
  if (o.backup) settings.Backup = *o.backup;
  if (o.nokia) settings.Nokia = *o.nokia;
  if (o.jad) settings.Jad = *o.jad;
  if (o.filter) settings.FilterAttr = *o.filter;

  TargetList targets = ResolveTargets(o, texts);
  if (!targets.error.empty()) return usage_error(targets.error);
  for (const std::string& warning : targets.warnings) std::fprintf(err, "%s: %s\n", kProgram, warning.c_str());

  // Failures that would hit every file are told once, before any file.
  fs::path scratch_root = config::DefaultScratchRoot();
  std::optional<fs::path> output_dir;
  if (o.mode != Mode::kRestore && !targets.targets.empty()) {
    SilentUi ui;
    archive::TZipArchiver probe(ui);
    probe.SetUnattended(true);
    if (probe.LoadUnzipEngine(true) == 0 || probe.LoadZipEngine(true) == 0) {
      return setup_error(Say(texts, LangKey::kCliEnginesMissing, {platform::ProgramFolder().string()}));
    }
    probe.UnloadUnzipEngine();
    probe.UnloadZipEngine();
    if (std::string problem = ScratchProblem(scratch_root); !problem.empty()) {
      return setup_error(Say(texts, LangKey::kCliScratchFolder, {scratch_root.string(), problem}));
    }
    if (o.output_dir && !o.dry_run) {
      std::error_code ec;
      fs::create_directories(*o.output_dir, ec);
      if (ec) return setup_error(Say(texts, LangKey::kCliOutputFolder, {*o.output_dir, ec.message()}));
    }
    if (o.output_dir) output_dir = fs::path(*o.output_dir);
  }

  bool verbose = o.verbosity == Verbosity::kVerbose;
  if (verbose && o.mode == Mode::kPatch) {
    std::fprintf(out, "%s\n",
                 Say(texts, LangKey::kCliSizeUsed, {std::to_string(settings.ResW), std::to_string(settings.ResH)})
                     .c_str());
  }

  size_t total = targets.targets.size();
  size_t jobs = o.jobs > 0 ? static_cast<size_t>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
  jobs = std::max<size_t>(1, std::min(jobs, total));
  bool bar = o.mode == Mode::kPatch && o.verbosity == Verbosity::kNormal && !o.json && isatty(fileno(err)) == 1;
  Reporter reporter(out, err, total, bar);
  StopSignals stop_signals;
  RunContext run{o, settings, texts, targets.targets, scratch_root, output_dir, reporter, &stop_signal};
  RunWorkers(run, jobs);
  reporter.Finish();
  // Stopped by a signal: every running job has put its files back; the
  // status tells the shell which signal it was.
  if (int signal_number = stop_signal.load(); signal_number != 0) {
    std::fprintf(err, "%s: %s\n", kProgram, texts.Get(LangKey::kCliStopped).c_str());
    return finish(128 + signal_number);
  }
  if (o.mode == Mode::kPatch && !o.dry_run && !o.json &&
      (o.verbosity != Verbosity::kQuiet || reporter.failed() > 0)) {
    std::fprintf(out, "%s\n",
                 Say(texts, LangKey::kCliSummary,
                     {std::to_string(reporter.patched()), std::to_string(reporter.unchanged()),
                      std::to_string(reporter.failed())})
                     .c_str());
  }
  return finish(reporter.failed() == 0 ? 0 : 1);
}

}  // namespace tallwick::cli
