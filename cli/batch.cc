#include "cli/batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "archive/zip_archiver.h"
#include "cli/targets.h"
#include "cli/texts.h"
#include "config/lang_texts.h"
#include "config/settings.h"
#include "patch/inspect.h"
#include "patch/patch_job.h"
#include "patch/phones.h"
#include "patch/restore.h"
#include "patch/suite_check.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "resources/program_store.h"

namespace tallwick::cli {

namespace fs = std::filesystem;
using config::LangKey;
using nlohmann::json;

namespace {

constexpr const char* kProgram = "tallwick-cli";
constexpr const char* kDesktopProgram = "tallwick";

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

enum class Status { kPatched, kUnchanged, kFailed, kDone };

// What one file gave: its lines for each stream.
struct FileResult {
  Status status = Status::kFailed;
  std::string out;
  std::string err;
};

// Output shared by the workers: results come out in the order the files were
// given, whole, under one lock; a progress bar on a terminal that each
// output clears and redraws.
class Reporter {
 public:
  Reporter(std::FILE* out, std::FILE* err, size_t total, bool bar)
      : out_(out), err_(err), total_(total), bar_(bar), parts_(total, 0), results_(total) {}

  void Result(size_t index, FileResult result) {
    std::lock_guard lock(mutex_);
    parts_[index] = 100;
    results_[index] = std::move(result);
    ClearBar();
    while (next_ < total_ && results_[next_]) {
      const FileResult& r = *results_[next_];
      if (!r.out.empty()) std::fputs(r.out.c_str(), out_);
      if (!r.err.empty()) std::fputs(r.err.c_str(), err_);
      switch (r.status) {
        case Status::kPatched:
          ++patched_;
          break;
        case Status::kUnchanged:
          ++unchanged_;
          break;
        case Status::kFailed:
          ++failed_;
          break;
        case Status::kDone:
          break;
      }
      results_[next_].reset();
      ++next_;
    }
    std::fflush(out_);
    std::fflush(err_);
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
  }

  size_t patched() const { return patched_; }
  size_t unchanged() const { return unchanged_; }
  size_t failed() const { return failed_; }

 private:
  void DrawBar() {
    if (!bar_) return;
    long sum = 0;
    for (int p : parts_) sum += p;
    int width = 30;
    int filled = total_ == 0 ? width : static_cast<int>(sum * width / (100 * static_cast<long>(total_)));
    // Redraw only what a reader can see change.
    if (drawn_ && filled == last_filled_ && next_ == last_done_) return;
    last_filled_ = filled;
    last_done_ = next_;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(static_cast<size_t>(width), ' ');
    std::fprintf(err_, "\r[%s] %zu/%zu", bar.c_str(), next_, total_);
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
  size_t total_;
  bool bar_;
  bool drawn_ = false;
  int last_filled_ = -1;
  size_t last_done_ = 0;
  std::vector<int> parts_;
  std::vector<std::optional<FileResult>> results_;
  size_t next_ = 0;
  size_t patched_ = 0;
  size_t unchanged_ = 0;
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

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Everything the workers share, read-only.
struct RunContext {
  const CliOptions& options;
  const config::TAppSettings& settings;
  const config::TLangTexts& texts;
  const std::vector<Target>& targets;
  fs::path scratch_root;
  std::optional<fs::path> output_dir;
  Reporter& reporter;
};

// One worker: its own component, store, settings copy and job; takes files
// from the shared index until none are left.
class Worker {
 public:
  Worker(const RunContext& run, std::atomic<size_t>& next)
      : run_(run),
        o_(run.options),
        texts_(run.texts),
        next_(next),
        zip_(ui_),
        store_(LoadProgramStore()),
        settings_(run.settings),
        console_(run.reporter, shown_),
        gauge_(run.reporter, index_),
        env_{settings_, texts_, store_, zip_, ui_, run.scratch_root, &console_, &gauge_, nullptr},
        job_(env_) {
    zip_.SetUnattended(true);
    // Loaded once for the worker's life, as the desktop program does at start.
    zip_.LoadUnzipEngine(true);
    zip_.LoadZipEngine(true);
  }

  void Run() {
    while ((index_ = next_.fetch_add(1)) < run_.targets.size()) {
      const Target& target = run_.targets[index_];
      shown_ = target.shown;
      FileResult result;
      try {
        result = Process(target);
      } catch (const std::exception& e) {
        result = Failed(e.what());
      }
      run_.reporter.Result(index_, std::move(result));
    }
  }

 private:
  FileResult Process(const Target& target) {
    if (!target.refusal.empty()) return Failed(target.refusal);
    switch (o_.mode) {
      case Mode::kInspect:
        return Inspect(target);
      case Mode::kRestore:
        return Restore(target);
      default:
        return Patch(target);
    }
  }

  FileResult Failed(const std::string& reason, json extra = json::object()) {
    FileResult r;
    r.status = Status::kFailed;
    if (o_.json) {
      extra["path"] = shown_;
      extra["status"] = "failed";
      extra["reason"] = reason;
      r.out = Dump(extra);
    } else {
      r.err = shown_ + ": " + Say(texts_, LangKey::kCliFailed, {reason}) + "\n";
    }
    return r;
  }

  static std::string Dump(const json& object) {
    return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  }

  // Output lines that --quiet keeps back.
  std::string Chatty(std::string text) const { return o_.verbosity == Verbosity::kQuiet ? "" : text; }

  FileResult Patch(const Target& target) {
    patch::SuiteCheck check = patch::CheckSuiteFile(target.path);
    if (!check.ok()) return Failed(ProblemText(texts_, check));
    fs::path jar = target.path;
    fs::path descriptor = patch::PatchJob::DescriptorPath(jar);
    settings_ = run_.settings;
    std::optional<fs::path> copy;
    if (run_.output_dir) {
      copy = *run_.output_dir / target.relative;
      std::error_code ec;
      if (fs::equivalent(*copy, jar, ec)) return Failed(Say(texts_, LangKey::kCliOutputIsOriginal, {copy->string()}));
      if (!o_.dry_run) {
        std::string reason = CopyForOutput(jar, descriptor, *copy);
        if (!reason.empty()) return Failed(reason);
        jar = *copy;
        descriptor = patch::PatchJob::DescriptorPath(*copy);
      }
      // The original stays as it was: a backup would only duplicate it.
      settings_.Backup = false;
    } else {
      check = patch::CheckSuiteWritable(jar, descriptor);
      if (!check.ok()) return Failed(ProblemText(texts_, check));
    }
    if (o_.dry_run) return DryRun(target);

    bool descriptor_existed = platform::FileExists(descriptor);
    bool ok = false;
    std::string raised;
    try {
      ok = job_.PatchArchive(jar, o_.verbosity == Verbosity::kVerbose);
    } catch (const std::exception& e) {
      raised = e.what();
    }
    const patch::PatchReport& report = job_.Report();
    json object = {{"path", shown_},
                   {"classes_retargeted", report.classes_retargeted},
                   {"nokia_classes_added", report.nokia_added},
                   {"nokia_classes", report.nokia_classes},
                   {"signature_removed", report.signature_removed},
                   {"size", SizeText(settings_.ResW, settings_.ResH)}};
    if (copy) object["output"] = copy->string();
    if (!ok && report.outcome == patch::PatchOutcome::kUnchanged) {
      if (copy) RemoveOutput(*copy);
      std::string found = patch::UnchangedReason(texts_, report);
      FileResult r;
      r.status = Status::kUnchanged;
      if (o_.json) {
        object["status"] = "unchanged";
        object["descriptor"] = "unchanged";
        object["reason"] = found;
        object["canvas_extends"] = report.canvas_base;
        r.out = Dump(object);
      } else {
        r.out = Chatty(shown_ + ": " + texts_.Get(LangKey::kCliUnchanged) + " (" + found + ")\n");
      }
      return r;
    }
    if (!ok) {
      if (copy) RemoveOutput(*copy);
      object["descriptor"] = "unchanged";
      return Failed(raised.empty() ? report.failure_reason : raised, object);
    }
    FileResult r;
    r.status = Status::kPatched;
    if (o_.json) {
      object["status"] = "patched";
      object["descriptor"] = DescriptorAction(descriptor_existed, platform::FileExists(descriptor));
      object["reason"] = "";
      r.out = Dump(object);
      return r;
    }
    std::string line = shown_ + ": " + texts_.Get(LangKey::kCliPatched) + ", " +
                       Say(texts_, report.classes_retargeted == 1 ? LangKey::kCliClassRetargeted
                                                                  : LangKey::kCliClassesRetargeted,
                           {std::to_string(report.classes_retargeted)});
    if (report.nokia_added) {
      line += ", " + texts_.Get(LangKey::kCliNokiaAdded) + ":";
      for (size_t i = 0; i < report.nokia_classes.size(); ++i) {
        const std::string& name = report.nokia_classes[i];
        line += (i == 0 ? " " : ", ") + name.substr(name.rfind('/') + 1);
      }
    }
    if (report.signature_removed) line += ", " + texts_.Get(LangKey::kCliSignatureRemoved);
    if (copy) line += " -> " + copy->string();
    r.out = Chatty(line + "\n");
    return r;
  }

  std::string DescriptorAction(bool existed, bool exists) const {
    if (!exists) return "none";
    if (!existed) return "created";
    if (settings_.Jad) return "updated";
    return settings_.FilterAttr ? "filtered" : "unchanged";
  }

  // The jar and its descriptor copied to their place below the output
  // folder; the reason when that fails.
  std::string CopyForOutput(const fs::path& jar, const fs::path& descriptor, const fs::path& copy) {
    std::error_code ec;
    fs::create_directories(copy.parent_path(), ec);
    if (ec) return Say(texts_, LangKey::kCliOutputFolder, {copy.parent_path().string(), ec.message()});
    fs::copy_file(jar, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return Say(texts_, LangKey::kCliOutputFolder, {copy.string(), ec.message()});
    fs::path copy_descriptor = patch::PatchJob::DescriptorPath(copy);
    if (platform::FileExists(descriptor)) {
      fs::copy_file(descriptor, copy_descriptor, fs::copy_options::overwrite_existing, ec);
      if (ec) return Say(texts_, LangKey::kCliOutputFolder, {copy_descriptor.string(), ec.message()});
    } else {
      // A descriptor left from an earlier run would not belong to this jar.
      fs::remove(copy_descriptor, ec);
    }
    return {};
  }

  // A copy that did not get patched must not pass for a patched game.
  void RemoveOutput(const fs::path& copy) {
    std::error_code ec;
    fs::remove(copy, ec);
    fs::remove(patch::PatchJob::DescriptorPath(copy), ec);
  }

  std::string VerdictText(const patch::SuiteInspection& s) const {
    switch (s.verdict) {
      case patch::Verdict::kWillBePatched:
        return texts_.Get(LangKey::kCliWillBePatched);
      case patch::Verdict::kAlreadyPatched:
        return Say(texts_, LangKey::kCliAlreadyPatched,
                   {std::to_string(s.patched_size->width), std::to_string(s.patched_size->height)});
      case patch::Verdict::kNothingToRetarget:
        return texts_.Get(LangKey::kCliNothingToRetarget);
      case patch::Verdict::kCannotBePatched:
        break;
    }
    std::string reason = s.check.ok() ? s.unpack_failure : ProblemText(texts_, s.check);
    return Say(texts_, LangKey::kCliCannotBePatched, {reason});
  }

  patch::SuiteInspection Look(const Target& target) {
    return patch::InspectSuite(target.path, patch::PatchJob::DescriptorPath(target.path), zip_, run_.scratch_root,
                               settings_.Nokia);
  }

  FileResult DryRun(const Target& target) {
    patch::SuiteInspection s = Look(target);
    FileResult r;
    r.status = s.verdict == patch::Verdict::kCannotBePatched ? Status::kFailed : Status::kDone;
    if (o_.json) {
      r.out = Dump({{"path", shown_}, {"status", "dry-run"}, {"verdict", VerdictText(s)}});
    } else if (r.status == Status::kFailed) {
      r.err = shown_ + ": " + Say(texts_, LangKey::kCliDryRun, {VerdictText(s)}) + "\n";
    } else {
      r.out = Chatty(shown_ + ": " + Say(texts_, LangKey::kCliDryRun, {VerdictText(s)}) + "\n");
    }
    return r;
  }

  FileResult Inspect(const Target& target) {
    patch::SuiteInspection s = Look(target);
    FileResult r;
    r.status = s.verdict == patch::Verdict::kCannotBePatched ? Status::kFailed : Status::kDone;
    if (o_.json) {
      json canvases = json::array();
      for (const patch::CanvasClassInfo& c : s.canvases) {
        canvases.push_back({{"class", c.name}, {"extends", c.base}, {"retargeted", c.retargeted}});
      }
      json object = {{"path", shown_},
                     {"verdict", VerdictText(s)},
                     {"canvases", canvases},
                     {"vendor_apis", s.vendor_apis},
                     {"signed", s.signed_suite},
                     {"profile", s.profile},
                     {"configuration", s.configuration},
                     {"class_versions", s.class_versions},
                     {"descriptor",
                      {{"present", s.has_descriptor},
                       {"size", s.descriptor_size.value_or("")},
                       {"url", s.descriptor_url.value_or("")},
                       {"size_matches", s.size_matches},
                       {"url_matches", s.url_matches}}},
                     {"patched_size", s.patched_size ? json(SizeText(s.patched_size->width, s.patched_size->height))
                                                     : json(nullptr)}};
      r.out = Dump(object);
      return r;
    }
    std::string text = shown_ + ":\n";
    auto line = [&](const std::string& l) { text += "  " + l + "\n"; };
    if (s.verdict != patch::Verdict::kCannotBePatched) {
      for (const patch::CanvasClassInfo& c : s.canvases) {
        LangKey state = c.generated_base ? LangKey::kCliAlreadyRetargeted
                        : c.retargeted   ? LangKey::kCliWillRetarget
                                         : LangKey::kCliNotRetargeted;
        line(Say(texts_, LangKey::kCliCanvas, {c.name, c.base, texts_.Get(state)}));
      }
      if (s.canvases.empty()) line(texts_.Get(LangKey::kCliNoCanvasClass));
      std::string vendors;
      for (const std::string& v : s.vendor_apis) vendors += (vendors.empty() ? "" : ", ") + v;
      line(Say(texts_, LangKey::kCliVendorApis, {vendors.empty() ? texts_.Get(LangKey::kCliNone) : vendors}));
      line(Say(texts_, LangKey::kCliSigned, {texts_.Get(s.signed_suite ? LangKey::kCliYes : LangKey::kCliNo)}));
      const std::string& none = texts_.Get(LangKey::kCliNone);
      line(Say(texts_, LangKey::kCliProfile,
               {s.profile.empty() ? none : s.profile, s.configuration.empty() ? none : s.configuration}));
      std::string versions;
      for (const std::string& v : s.class_versions) versions += (versions.empty() ? "" : ", ") + v;
      line(Say(texts_, LangKey::kCliClassVersions, {versions.empty() ? none : versions}));
      if (!s.has_descriptor) {
        line(texts_.Get(LangKey::kCliNoDescriptor));
      } else {
        if (s.size_matches && s.url_matches) line(texts_.Get(LangKey::kCliDescriptorMatches));
        if (!s.size_matches) {
          line(Say(texts_, LangKey::kCliDescriptorSize,
                   {s.descriptor_size.value_or(none), std::to_string(s.jar_size)}));
        }
        if (!s.url_matches) {
          line(Say(texts_, LangKey::kCliDescriptorUrl,
                   {s.descriptor_url.value_or(none), target.path.filename().string()}));
        }
      }
      std::string patched = texts_.Get(s.patched_size ? LangKey::kCliYes : LangKey::kCliNo);
      if (s.patched_size) patched += ", " + SizeText(s.patched_size->width, s.patched_size->height);
      line(Say(texts_, LangKey::kCliPatchedBefore, {patched}));
    }
    line(Say(texts_, LangKey::kCliVerdict, {VerdictText(s)}));
    r.out = text;
    return r;
  }

  FileResult Restore(const Target& target) {
    patch::SuiteCheck check = patch::CheckSuiteName(target.path);
    if (!check.ok()) return Failed(ProblemText(texts_, check));
    patch::RestoreResult restored =
        patch::RestoreFromBackup(target.path, patch::PatchJob::DescriptorPath(target.path));
    switch (restored.problem) {
      case patch::RestoreProblem::kNone:
        break;
      case patch::RestoreProblem::kNoBackup:
        return Failed(Say(texts_, LangKey::kCliNoBackup, {restored.path.filename().string()}));
      case patch::RestoreProblem::kKeptExists:
        return Failed(Say(texts_, LangKey::kCliKeptExists, {restored.path.string()}));
      case patch::RestoreProblem::kIo:
        return Failed(restored.path.string() + ": " + restored.detail);
      case patch::RestoreProblem::kDescriptor:
        return Failed(Say(texts_, LangKey::kCliDescriptorNotUpdated, {restored.path.string()}));
    }
    FileResult r;
    r.status = Status::kDone;
    std::string backup = restored.backup.filename().string();
    if (o_.json) {
      r.out = Dump({{"path", shown_}, {"status", "restored"}, {"backup", backup},
                    {"kept", restored.kept.empty() ? "" : restored.kept.string()}});
    } else if (restored.kept.empty()) {
      r.out = Chatty(shown_ + ": " + Say(texts_, LangKey::kCliRestoredAlone, {backup}) + "\n");
    } else {
      r.out = Chatty(shown_ + ": " + Say(texts_, LangKey::kCliRestored, {backup, restored.kept.filename().string()}) +
                     "\n");
    }
    return r;
  }

  const RunContext& run_;
  const CliOptions& o_;
  const config::TLangTexts& texts_;
  std::atomic<size_t>& next_;
  SilentUi ui_;
  archive::TZipArchiver zip_;
  TItemStore store_;
  config::TAppSettings settings_;
  std::string shown_;
  size_t index_ = 0;
  ReporterConsole console_;
  ReporterGauge gauge_;
  patch::PatchEnvironment env_;
  patch::PatchJob job_;
};

// The language texts: --lang, else the settings file's LangFile, else the
// locale.
std::optional<config::TLangTexts> ChooseTexts(const CliOptions& o, const fs::path& settings_file,
                                              std::string& failed_file) {
  fs::path english = platform::ProgramFolder() / "english.lng";
  if (o.lang) {
    if (*o.lang == "ru") return config::TLangTexts();
    fs::path file = *o.lang == "en" ? english : fs::path(*o.lang);
    std::optional<std::string> bytes = platform::TryReadWholeFile(file);
    if (!bytes) {
      failed_file = file.string();
      return std::nullopt;
    }
    return config::ParseLangTexts(*bytes);
  }
  platform::IniDocument ini = platform::ReadIniFile(settings_file);
  std::string lang_file = config::FirstRunLangFile(ini, config::LocaleFromEnvironment(), english);
  return config::LoadLangTexts(config::ResolveLangFile(lang_file, platform::ProgramFolder()));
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
  std::string failed_lang;
  std::optional<config::TLangTexts> chosen = ChooseTexts(o, settings_file, failed_lang);
  // A language file that cannot be read: its error in the locale's language.
  config::TLangTexts texts = chosen ? *chosen : *ChooseTexts(CliOptions(), settings_file, failed_lang);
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
  config::TAppSettings settings = config::LoadSettings(settings_file);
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
  RunContext run{o, settings, texts, targets.targets, scratch_root, output_dir, reporter};
  std::atomic<size_t> next{0};
  {
    std::vector<std::unique_ptr<Worker>> workers;
    for (size_t i = 0; i < jobs; ++i) workers.push_back(std::make_unique<Worker>(run, next));
    std::vector<std::thread> threads;
    for (size_t i = 1; i < jobs; ++i) threads.emplace_back([&workers, i] { workers[i]->Run(); });
    workers[0]->Run();
    for (std::thread& t : threads) t.join();
  }
  reporter.Finish();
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
