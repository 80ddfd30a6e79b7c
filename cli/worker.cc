/*
 * Runs the per-file work of a run on several threads. RunWorkers builds one Worker per job, each
 * owning its archive component, item store, settings copy and patch job. All workers claim target
 * indices from one shared atomic counter, so no target is handled twice, and files finish in no
 * fixed order. Depending on the mode, a worker patches, inspects or restores its target and hands
 * the FileResult to the shared reporter under that target's index. Exceptions are caught per file,
 * so one bad file does not end the run, and a stop signal ends the claiming of new files.
 */
#include "cli/worker.h"

#include <atomic>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>

#include "archive/shown_name.h"
#include "archive/zip_archiver.h"
#include "cli/silent_ui.h"
#include "cli/texts.h"
#include "patch/inspect.h"
#include "patch/patch_job.h"
#include "patch/restore.h"
#include "patch/suite_check.h"
#include "patch/suite_files.h"
#include "platform/file_system.h"
#include "resources/program_store.h"
#include "store/item_store.h"

namespace tallwick::cli {

namespace fs = std::filesystem;
using config::LangKey;
using nlohmann::json;

namespace {

// One worker: its own component, store, settings copy and job; takes files
// from the shared index until none are left.
class Worker {
 public:
  // The order of the members matters. zip_ is built on ui_, console_ and gauge_ on shown_ and
  // index_, env_ on settings_, store_, zip_, ui_ and both reporters, and job_ on env_. Each of
  // these must be declared after what it uses, as the field list does.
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
        env_{settings_, texts_, store_, zip_, ui_, run.scratch_root, &console_, &gauge_, nullptr, run.stop},
        job_(env_) {
    zip_.SetUnattended(true);
    // Loaded once for the worker's life, as the desktop program does at start.
    zip_.LoadUnzipEngine(true);
    zip_.LoadZipEngine(true);
  }

  // fetch_add hands out each index once across all workers. The stop check comes first, so after a
  // stop no further index is claimed and the targets not yet claimed get no result. index_ and
  // shown_ are set before Process runs, so everything built on them sees the current file.
  void Run() {
    // After a stop signal no further file is started.
    while (!Stopped() && (index_ = next_.fetch_add(1)) < run_.targets.size()) {
      const Target& target = run_.targets[index_];
      // A file name may hold control characters too; JSON escapes them itself.
      shown_ = o_.json ? target.shown : archive::ShownText(target.shown);
      FileResult result;
      try {
        result = Process(target);
      } catch (const std::exception& e) {
        // Errors may name files from the archive; never print them raw.
        result = Failed(archive::ShownText(e.what()));
      }
      // The result is filed under the target's index, not in finishing order.
      run_.reporter.Result(index_, std::move(result));
    }
  }

 private:
  // A run without a stop flag (a null pointer) never counts as stopped.
  bool Stopped() const { return run_.stop != nullptr && run_.stop->load() != 0; }

  // A target refused while the list was resolved fails with that reason before any mode is tried.
  // Every mode other than inspect and restore patches.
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

  // In JSON mode it produces one object in out, adding path, status and reason to whatever fields
  // the caller gathered. In text mode it produces one line in err instead.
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

  // dump(-1) writes the object on a single line, so there is one result per line.
  // error_handler_t::replace puts replacement characters in for invalid UTF-8 in a name or reason,
  // instead of throwing.
  static std::string Dump(const json& object) {
    return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  }

  // Output lines that --quiet keeps back.
  std::string Chatty(std::string text) const { return o_.verbosity == Verbosity::kQuiet ? "" : text; }

  // Steps run in order: check the suite, then either copy it below the output folder or check that
  // it is writable in place, and only then patch. A dry run stops after the checks and never
  // copies.
  FileResult Patch(const Target& target) {
    patch::SuiteCheck check = patch::CheckSuiteFile(target.path);
    if (!check.ok()) return Failed(ProblemText(texts_, check));
    fs::path jar = target.path;
    fs::path descriptor = patch::FindDescriptor(jar);
    // Reset for each file, so nothing an earlier file changed in this worker's copy carries over.
    settings_ = run_.settings;
    std::optional<fs::path> copy;
    if (run_.output_dir) {
      // relative keeps the target's place below its folder argument. For example, in/sub/game.jar
      // lands at out/sub/game.jar.
      copy = *run_.output_dir / target.relative;
      std::error_code ec;
      // With an error code, equivalent gives false when the copy does not exist yet, which is the
      // usual case. When the copy names the jar itself, patching it would overwrite the original.
      if (fs::equivalent(*copy, jar, ec)) return Failed(Say(texts_, LangKey::kCliOutputIsOriginal, {copy->string()}));
      if (!o_.dry_run) {
        std::string reason = CopyForOutput(jar, descriptor, *copy);
        if (!reason.empty()) return Failed(reason);
        // From here on the job works on the copy and its descriptor, leaving the original
        // untouched.
        jar = *copy;
        descriptor = patch::FindDescriptor(*copy);
      }
      // The original stays as it was: a backup would only duplicate it.
      settings_.Backup = false;
    } else {
      // Only patching in place needs the jar and its descriptor to be writable; with an output
      // folder the copy has just been written.
      check = patch::CheckSuiteWritable(jar, descriptor);
      if (!check.ok()) return Failed(ProblemText(texts_, check));
    }
    if (o_.dry_run) return DryRun(target);

    // Taken before patching, so DescriptorAction can tell a newly created descriptor from an
    // updated one.
    bool descriptor_existed = platform::FileExists(descriptor);
    bool ok = false;
    std::string raised;
    try {
      // An exception is kept as text rather than rethrown, so the report fields gathered so far
      // still go into the failure result.
      ok = job_.PatchArchive(jar, o_.verbosity == Verbosity::kVerbose);
    } catch (const std::exception& e) {
      raised = archive::ShownText(e.what());
    }
    const patch::PatchReport& report = job_.Report();
    json object = {{"path", shown_},
                   {"classes_retargeted", report.classes_retargeted},
                   {"nokia_classes_added", report.nokia_added},
                   {"nokia_classes", report.nokia_classes},
                   {"signature_removed", report.signature_removed},
                   {"size", SizeText(settings_.ResW, settings_.ResH)}};
    if (copy) object["output"] = copy->string();
    // When the job failed but left the suite as it was, the file is reported as unchanged, not
    // failed, with the reason built from the report.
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
      // A failure that comes after a stop signal is reported as stopped, not with the job's own
      // reason.
      if (Stopped()) return Failed(texts_.Get(LangKey::kCliStopped), object);
      // A caught exception's text takes precedence over the report's failure reason.
      return Failed(raised.empty() ? report.failure_reason : raised, object);
    }
    FileResult r;
    r.status = Status::kPatched;
    if (o_.json) {
      object["status"] = "patched";
      // Compares the descriptor before and after patching. For example, no descriptor before and
      // one after gives "created".
      object["descriptor"] = DescriptorAction(descriptor_existed, platform::FileExists(descriptor));
      object["reason"] = "";
      r.out = Dump(object);
      return r;
    }
    // The singular text is used only when exactly one class was retargeted: 1 gives the singular,
    // while 0 and 2 give the plural.
    std::string line = shown_ + ": " + texts_.Get(LangKey::kCliPatched) + ", " +
                       Say(texts_, report.classes_retargeted == 1 ? LangKey::kCliClassRetargeted
                                                                  : LangKey::kCliClassesRetargeted,
                           {std::to_string(report.classes_retargeted)});
    if (report.nokia_added) {
      line += ", " + texts_.Get(LangKey::kCliNokiaAdded) + ":";
      for (size_t i = 0; i < report.nokia_classes.size(); ++i) {
        const std::string& name = report.nokia_classes[i];
        // Shows only the part after the last '/'. When there is no '/', rfind gives npos and npos
        // + 1 wraps to 0, so the whole name is kept; "a/b/C" gives "C".
        line += (i == 0 ? " " : ", ") + name.substr(name.rfind('/') + 1);
      }
    }
    if (report.signature_removed) line += ", " + texts_.Get(LangKey::kCliSignatureRemoved);
    if (copy) line += " -> " + copy->string();
    // --quiet holds back only this success line; failure lines go to err and are still printed.
    r.out = Chatty(line + "\n");
    return r;
  }

  // With no descriptor after patching the answer is "none", and a descriptor that did not exist
  // before is "created". Otherwise the settings decide: Jad gives "updated", FilterAttr gives
  // "filtered", and neither gives "unchanged".
  std::string DescriptorAction(bool existed, bool exists) const {
    if (!exists) return "none";
    if (!existed) return "created";
    if (settings_.Jad) return "updated";
    return settings_.FilterAttr ? "filtered" : "unchanged";
  }

  // The jar and its descriptor copied to their place below the output
  // folder; the reason when that fails.
  std::string CopyForOutput(const fs::path& jar, const fs::path& descriptor, const fs::path& copy) {
    // Stops at the first error and names the path that failed along with the system message.
    // overwrite_existing lets a rerun into the same output folder replace the copies left by an
    // earlier run.
    std::error_code ec;
    fs::create_directories(copy.parent_path(), ec);
    if (ec) return Say(texts_, LangKey::kCliOutputFolder, {copy.parent_path().string(), ec.message()});
    fs::copy_file(jar, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return Say(texts_, LangKey::kCliOutputFolder, {copy.string(), ec.message()});
    // The copy's descriptor is found from the copy's own path, so it sits next to the copied jar.
    fs::path copy_descriptor = patch::FindDescriptor(copy);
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
    // Both removals ignore errors, so a missing descriptor is no problem.
    fs::remove(patch::FindDescriptor(copy), ec);
  }

  // Only kCannotBePatched goes on to a reason: a failed check is put into words, and otherwise the
  // inspection's unpack failure text is used.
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

  // Always inspects the target's own path, never an output copy, using this worker's archive
  // component, the run's scratch root and the worker's settings_.Nokia switch.
  patch::SuiteInspection Look(const Target& target) {
    return patch::InspectSuite(target.path, patch::FindDescriptor(target.path), zip_, run_.scratch_root,
                               settings_.Nokia);
  }

  // A dry run is an inspection reported as a single verdict; nothing is copied or written. Only a
  // suite that cannot be patched counts as failed.
  FileResult DryRun(const Target& target) {
    patch::SuiteInspection s = Look(target);
    FileResult r;
    r.status = s.verdict == patch::Verdict::kCannotBePatched ? Status::kFailed : Status::kDone;
    const std::string verdict = VerdictText(s);
    if (o_.json) {
      r.out = Dump({{"path", shown_}, {"status", "dry-run"}, {"verdict", verdict}});
      return r;
    }
    // The same line either way; a suite that cannot be patched is a failure.
    std::string line = shown_ + ": " + Say(texts_, LangKey::kCliDryRun, {verdict}) + "\n";
    if (r.status == Status::kFailed) {
      r.err = std::move(line);
    } else {
      r.out = Chatty(std::move(line));
    }
    return r;
  }

  // JSON output carries every inspection field, with a missing descriptor size or URL as "" and no
  // earlier patch as null. Text output shows the detail lines only when the suite could be
  // inspected and always ends with the verdict.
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
        // A class whose base was already generated is shown as retargeted earlier, even if
        // retargeted is also set, because generated_base is tested first.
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
        // The all-matching line appears only when both the size and the URL match; otherwise there
        // is one line for each mismatch. For example, a descriptor size of 1000 against a
        // 1024-byte jar shows both numbers.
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

  // Restore checks only the file's name before looking for a backup from the jar path and its
  // descriptor. Each restore problem fails with its own text. Success reports the backup used and,
  // when there is one, the kept file.
  FileResult Restore(const Target& target) {
    patch::SuiteCheck check = patch::CheckSuiteName(target.path);
    if (!check.ok()) return Failed(ProblemText(texts_, check));
    patch::RestoreResult restored =
        patch::RestoreFromBackup(target.path, patch::FindDescriptor(target.path));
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
  // The current target's name as printed; set before each file.
  std::string shown_;
  size_t index_ = 0;
  ReporterConsole console_;
  ReporterGauge gauge_;
  patch::PatchEnvironment env_;
  patch::PatchJob job_;
};

}  // namespace

// Every worker is built before any thread starts, and the vector is not resized afterwards, so the
// pointers the threads use stay valid. Worker 0 runs on the calling thread, which then joins the
// rest; for example, jobs = 4 gives 3 threads plus the caller. workers[0] is used, so jobs must be
// at least 1.
void RunWorkers(const RunContext& run, size_t jobs) {
  std::atomic<size_t> next{0};
  std::vector<std::unique_ptr<Worker>> workers;
  for (size_t i = 0; i < jobs; ++i) workers.push_back(std::make_unique<Worker>(run, next));
  std::vector<std::thread> threads;
  for (size_t i = 1; i < jobs; ++i) threads.emplace_back([&workers, i] { workers[i]->Run(); });
  workers[0]->Run();
  for (std::thread& t : threads) t.join();
}

}  // namespace tallwick::cli
