#include "patch/patch_job.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "archive/engine_records.h"
#include "archive/messages.h"
#include "archive/shown_name.h"
#include "patch/canvas_class.h"
#include "patch/class_rewriter.h"
#include "patch/inspect.h"
#include "patch/jad_rules.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "resources/program_store.h"
#include "store/mask.h"

namespace tallwick::patch {

namespace fs = std::filesystem;
using config::LangKey;

namespace {

// Descriptor lines of a signed suite. Once a class changes the signature no
// longer verifies and a phone refuses the suite, so they go.
constexpr std::string_view kSignaturePrefixes[] = {"MIDlet-Jar-RSA-SHA1", "MIDlet-Certificate-"};
// Signature files of a signed jar, below META-INF.
constexpr const char* kSignatureFileMasks[] = {"*.SF", "*.RSA", "*.DSA", "*.EC"};

bool SameAsciiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The entry of `folder` whose name equals `name` without regard to ASCII
// letter case, of the wanted kind; links are never taken.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view name, bool want_folder) {
  std::vector<platform::DirEntry> entries;
  if (!platform::ListFolder(folder, entries)) return std::nullopt;
  for (const platform::DirEntry& e : entries) {
    bool is_folder = (e.attr & platform::kAttrDirectory) != 0;
    bool is_file = (e.attr & platform::kAttrArchive) != 0;
    if (SameAsciiName(e.name, name) && (want_folder ? is_folder : is_file)) return folder / e.name;
  }
  return std::nullopt;
}

// Keeps a handler in a component slot for one scope.
template <typename Slot>
class ScopedHandler {
 public:
  ScopedHandler(Slot& slot, Slot handler) : slot_(slot), saved_(std::move(slot)) { slot_ = std::move(handler); }
  ~ScopedHandler() { slot_ = std::move(saved_); }
  ScopedHandler(const ScopedHandler&) = delete;
  ScopedHandler& operator=(const ScopedHandler&) = delete;

 private:
  Slot& slot_;
  Slot saved_;
};

std::string FolderText(const fs::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

// One run of the job: the state that lives for a single archive.
class PatchJob::Run {
 public:
  Run(PatchJob& job, const fs::path& jar_path, bool interactive)
      : job_(job),
        env_(job.env_),
        jar_(jar_path),
        jad_(DescriptorPath(jar_path)),
        backup_(jar_path.string() + ".bak"),
        interactive_(interactive) {}

  bool Execute() {
    try {
      return Steps();
    } catch (...) {
      // The error goes on to the caller; first put the user's files back.
      RollBack();
      throw;
    }
  }

 private:
  bool Steps() {
    config::TAppSettings& settings = env_.settings;
    // 1. Start.
    Line(LangKey::kMainInitializing);
    Progress(0);
    // 2. A size the canvas class cannot hold falls back to the defaults.
    if (settings.ResW < kMinCanvasSize || settings.ResW > kMaxCanvasSize) settings.ResW = config::kDefaultResW;
    if (settings.ResH < kMinCanvasSize || settings.ResH > kMaxCanvasSize) settings.ResH = config::kDefaultResH;
    // 3. Backup; an older one stays untouched. The jar itself is replaced
    // only by a complete new archive, so without the Backup option a copy
    // that success deletes and failure removes would protect nothing. The
    // descriptor's bytes are kept in memory so that a failed run can put
    // them back.
    if (settings.Backup) backup_made_ = platform::CopyFileNoOverwrite(jar_, backup_);
    descriptor_existed_ = platform::FileExists(jad_);
    if (descriptor_existed_) descriptor_before_ = platform::TryReadWholeFile(jad_);
    Progress(5);
    // 4. A fresh scratch folder of this job's own.
    MakeScratchFolder();
    Progress(10);
    // 5. Clearing pass.
    job_.Search(unpacked_, "*.*", kSearchDelete);
    Progress(15);
    // 6. Unpacking. A game with missing files is worse than no patch, so a
    // partial extraction ends the job before anything is packed.
    Line(LangKey::kMainExtractingFiles);
    bool unpacked = Unpack(jar_);
    Progress(25);
    if (unpacked) {
      unpacked = AddNokiaPackage();
    }
    bool unchanged = false;
    if (unpacked) {
      RetargetClasses();
      unchanged = NothingToRetarget();
    }
    if (unpacked && !unchanged) {
      WriteCanvas();
      CleanDescriptors();
      Pack();
      UpdateDescriptor();
    }
    // 14. Scratch removal.
    Line(LangKey::kMainClearingTempDir);
    job_.Search(unpacked_, "*.*", kSearchDelete);
    platform::DeleteFolderTree(work_);
    Progress(99);
    // 15. Outcome.
    bool ok = packed_ && platform::FileExists(jar_);
    if (ok) {
      if (!settings.Backup) platform::DeleteFile(backup_);
      job_.report_.outcome = PatchOutcome::kPatched;
      Line(LangKey::kMainWorkFinished);
    } else if (unchanged) {
      // Nothing was written: only a backup this run made goes.
      RollBack();
      job_.report_.outcome = PatchOutcome::kUnchanged;
      Line(LangKey::kCliUnchanged);
    } else {
      RollBack();
      if (job_.report_.failure_reason.empty()) job_.report_.failure_reason = "the new archive was not created";
      Line(LangKey::kMainJarNotCreated);
      Line(LangKey::kMainOriginalFileRecovered);
    }
    Progress(100);
    return ok;
  }

  void MakeScratchFolder() {
    std::error_code ec;
    fs::create_directories(env_.scratch_root, ec);
    if (ec) throw std::system_error(ec, env_.scratch_root.string());
    std::string tmpl = (env_.scratch_root / "job-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::system_error(errno, std::generic_category(), tmpl);
    work_ = tmpl;
    unpacked_ = work_ / "temp";
    if (!platform::CreateFolder(unpacked_)) {
      throw std::system_error(errno, std::generic_category(), unpacked_.string());
    }
  }

  // 7. The Nokia compatibility classes the game's classes name, with the
  // package classes those name in turn; nothing else of the package.
  bool AddNokiaPackage() {
    bool ok = true;
    if (env_.settings.Nokia) {
      job_.nokia_names_.clear();
      job_.Search(unpacked_, "*.class", kSearchNokiaScan);
      if (job_.match_count_ > 0) {
        Line(LangKey::kMainWritingNokiaClasses);
        ok = AddNokiaClasses(job_.nokia_names_);
      } else {
        Line(LangKey::kMainNokiaFunctionsNotUsed);
      }
    }
    Progress(30);
    return ok;
  }

  // Unpacks the package beside the game, follows the class references from
  // `wanted` through the package's classes and moves the classes reached
  // into the game's folder.
  bool AddNokiaClasses(const std::set<std::string>& wanted) {
    const fs::path archive = work_ / std::string(kNokiaPackageItemName);
    const fs::path package = work_ / "nokia";
    if (!platform::CreateFolder(package)) throw std::system_error(errno, std::generic_category(), package.string());
    SaveStoredItem(env_.store, kNokiaPackageItemName, archive);
    const bool unpacked = Unpack(archive, package);
    platform::DeleteFile(archive);
    if (!unpacked) return false;

    auto class_file = [&](const std::string& name) { return package / (name + ".class"); };
    std::set<std::string> added;
    std::vector<std::string> pending(wanted.begin(), wanted.end());
    while (!pending.empty()) {
      const std::string name = pending.back();
      pending.pop_back();
      if (added.count(name) || !platform::FileExists(class_file(name))) continue;
      added.insert(name);
      for (const std::string& next : FileClassNamesWithPrefix(class_file(name), kNokiaMarker)) pending.push_back(next);
    }
    for (const std::string& name : added) {
      const fs::path to = unpacked_ / (name + ".class");
      std::error_code ec;
      fs::create_directories(to.parent_path(), ec);
      if (ec) throw std::system_error(ec, to.parent_path().string());
      // The game's own copy of a package class, if it has one, gives way as
      // it did when the whole package was unpacked over it.
      fs::rename(class_file(name), to, ec);
      if (ec) throw std::system_error(ec, "cannot move " + class_file(name).string() + " to " + to.string());
    }
    job_.report_.nokia_classes.assign(added.begin(), added.end());
    job_.report_.nokia_added = !added.empty();
    std::string list;
    for (const std::string& name : added) list += (list.empty() ? "" : ", ") + name.substr(name.rfind('/') + 1);
    // The simple names of the classes added, or the word for none.
    Line(env_.texts.Get(LangKey::kCliNokiaAdded) + ": " + (list.empty() ? env_.texts.Get(LangKey::kCliNone) : list));
    return true;
  }

  // 8. The class pass.
  void RetargetClasses() {
    Line(LangKey::kMainPatchingFiles);
    job_.game_canvas_retargeted_ = false;
    job_.Search(unpacked_, "*.class", kSearchRetarget);
    job_.report_.classes_retargeted = job_.match_count_;
    Line(env_.texts.Get(LangKey::kMainFilesPatchedCount) + " " + std::to_string(job_.match_count_));
    Progress(60);
  }

  // A suite whose canvases extend nothing the class pass retargets would
  // only be repacked: it is left as it was, and what its canvas extends is
  // told instead.
  bool NothingToRetarget() {
    if (job_.report_.classes_retargeted > 0) return false;
    // A suite patched before has its canvases on the generated canvas
    // already: patching it again (at another size) is still wanted.
    std::vector<CanvasClassInfo> canvases = SurveyCanvasClasses(unpacked_, false);
    for (const CanvasClassInfo& c : canvases) {
      if (c.retargeted) return false;
    }
    job_.report_.canvas_base = ForeignCanvasBase(canvases);
    return true;
  }

  // 9. The generated canvas classes, written after the class pass because
  // they name the MIDP canvases as their own superclasses. The game canvas
  // class goes only into suites that have a class retargeted to it.
  void WriteCanvas() {
    Line(LangKey::kMainWritingFullscreenClass);
    fs::path folder = unpacked_ / std::string(kCanvasClassPackageFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::system_error(ec, folder.string());
    WriteCanvasClass(env_.store, folder, env_.settings.ResW, env_.settings.ResH);
    if (job_.game_canvas_retargeted_) {
      WriteGameCanvasClass(folder, env_.settings.ResW, env_.settings.ResH);
      job_.report_.game_canvas_added = true;
    }
    Progress(65);
  }

  // 10 and 11. Descriptor creation and the attribute filter; a signature
  // that can no longer verify is removed.
  void CleanDescriptors() {
    std::optional<fs::path> manifest = FindManifest();
    if (env_.settings.Jad && !platform::FileExists(jad_) && manifest) {
      CreateDescriptorFromManifest(*manifest, jad_);
    }
    Progress(70);
    if (env_.settings.FilterAttr) {
      if (platform::FileExists(jad_)) FilterAttributes(jad_);
      if (manifest) FilterAttributes(*manifest);
    }
    if (RemoveSignature()) {
      job_.report_.signature_removed = true;
      Line(LangKey::kCliSignatureNotice);
    }
    Progress(75);
  }

  bool RemoveSignature() {
    bool removed = false;
    if (platform::FileExists(jad_)) {
      std::optional<std::string> text = TryReadFilteredLines(jad_, "");
      if (text) {
        std::string kept = *text;
        for (std::string_view prefix : kSignaturePrefixes) kept = FilterLines(kept, prefix);
        if (kept != *text && WriteTextFile(jad_, NormalizeLineBreaks(kept))) removed = true;
      }
    }
    if (std::optional<fs::path> meta = FindEntry(unpacked_, "META-INF", true)) {
      std::vector<platform::DirEntry> entries;
      platform::ListFolder(*meta, entries);
      for (const platform::DirEntry& e : entries) {
        if ((e.attr & platform::kAttrArchive) == 0) continue;
        for (const char* mask : kSignatureFileMasks) {
          if (TMask(mask).Matches(e.name) && platform::DeleteFile(*meta / e.name)) removed = true;
        }
      }
    }
    return removed;
  }

  // 12. Packing into a new archive beside the jar, renamed over the jar
  // only when it is complete: the user's jar is never absent.
  void Pack() {
    Line(LangKey::kMainCreatingJar);
    fs::path fresh = jar_.parent_path() /
                     ("." + jar_.filename().string() + ".tallwick-" + std::to_string(getpid()) + "-" +
                      std::to_string(reinterpret_cast<uintptr_t>(this)));
    platform::DeleteFile(fresh);
    archive::TZipArchiver& zip = env_.zip;
    std::string first_error;
    std::string skipped;
    ScopedHandler message(zip.OnMessage, MessageHandler(first_error));
    // A file the engine leaves out is a game with a missing file.
    ScopedHandler skip(zip.OnExtractSkipped,
                       decltype(zip.OnExtractSkipped)([&](archive::TCustomZipArchiver&, const std::string& name,
                                                          UnZipSkipTypes, int) {
                         if (skipped.empty()) skipped = name;
                       }));
    zip.SetZipFileName(fresh.string());
    zip.SetRootDir(FolderText(unpacked_));
    zip.FSpecArgs().clear();
    zip.FSpecArgs().push_back("*.*");
    zip.Add();
    if (first_error.empty() && !skipped.empty()) first_error = "could not pack " + archive::ShownName(skipped);
    bool complete = first_error.empty() && zip.SuccessCount() > 0 && platform::FileExists(fresh);
    if (complete) {
      // The new archive takes the old one's permission bits.
      std::error_code ec;
      fs::perms mode = fs::status(jar_, ec).permissions();
      if (!ec) fs::permissions(fresh, mode, ec);
    }
    if (complete && platform::RenameFile(fresh, jar_)) {
      packed_ = true;
    } else {
      platform::DeleteFile(fresh);
      Fail(first_error.empty() ? "the new archive could not be written" : first_error);
    }
    Progress(90);
  }

  // 13. Size and URL lines, only for a new archive that exists.
  void UpdateDescriptor() {
    if (env_.settings.Jad) {
      if (platform::FileExists(jad_)) {
        Line(LangKey::kMainCreatingJad);
        if (packed_) UpdateJarSizeAndUrl(jad_, jar_);
      } else {
        Line(LangKey::kMainCouldNotCreateJad);
      }
    }
    Progress(95);
  }

  // Extracts all of `archive` into `folder` (the scratch folder by default);
  // true only when every entry was written without an error or a skip.
  bool Unpack(const fs::path& archive) { return Unpack(archive, unpacked_); }
  bool Unpack(const fs::path& archive, const fs::path& folder) {
    archive::TZipArchiver& zip = env_.zip;
    std::string first_error;
    std::string skipped;
    ScopedHandler message(zip.OnMessage, MessageHandler(first_error));
    ScopedHandler skip(zip.OnExtractSkipped,
                       decltype(zip.OnExtractSkipped)([&](archive::TCustomZipArchiver&, const std::string& name,
                                                          UnZipSkipTypes, int) {
                         if (skipped.empty()) skipped = name;
                       }));
    zip.SetZipFileName(archive.string());
    zip.SetExtrBaseDir(FolderText(folder));
    zip.FSpecArgs().clear();
    zip.FSpecArgs().push_back("*.*");
    zip.Extract();
    int files = 0;
    for (const auto& entry : zip.Directory().entries) {
      if (!entry.file_name.empty() && entry.file_name.back() != '/') ++files;
    }
    if (!first_error.empty()) return Fail(first_error);
    if (!skipped.empty()) return Fail("could not unpack " + archive::ShownName(skipped));
    if (files == 0 || zip.SuccessCount() < files) return Fail("could not unpack the archive");
    return true;
  }

  // Messages that carry an error number. Warnings are not errors: damage
  // the directory reader worked around, and the note that an unattended
  // extraction cannot ask for passwords.
  std::function<void(archive::TCustomZipArchiver&, int, const std::string&)> MessageHandler(std::string& first) {
    return [&first](archive::TCustomZipArchiver&, int code, const std::string& text) {
      bool warning = code == archive::kMsgUnattendedExtract || code == archive::kMsgZipStructureError ||
                     code == archive::kMsgGarbageAtEnd;
      if (code != 0 && !warning && first.empty()) first = text;
    };
  }

  // Reasons may quote entry names; they reach a terminal escaped and cut.
  bool Fail(const std::string& reason) {
    if (job_.report_.failure_reason.empty()) job_.report_.failure_reason = archive::ShownText(reason);
    return false;
  }

  // The manifest below the scratch folder, folder and file names matched
  // without regard to letter case.
  std::optional<fs::path> FindManifest() const {
    std::optional<fs::path> meta = FindEntry(unpacked_, "META-INF", true);
    if (!meta) return std::nullopt;
    return FindEntry(*meta, "MANIFEST.MF", false);
  }

  // Puts the user's files back as they were before the run: the jar was
  // never touched, a backup made by this run goes (an older one stays), and
  // the descriptor gets its old bytes back or, when the run made it, goes.
  void RollBack() {
    job_.search_mode_ = kSearchDelete;
    if (backup_made_) {
      platform::DeleteFile(backup_);
      backup_made_ = false;
    }
    if (descriptor_existed_) {
      // An unreadable descriptor was left alone by every rule.
      if (descriptor_before_ && platform::TryReadWholeFile(jad_) != descriptor_before_) {
        WriteTextFile(jad_, *descriptor_before_);
      }
    } else if (platform::FileExists(jad_)) {
      platform::DeleteFile(jad_);
    }
    if (!work_.empty()) platform::DeleteFolderTree(work_);
  }

  void Line(LangKey key) { Line(env_.texts.Get(key)); }
  void Line(std::string_view text) {
    if (interactive_ && env_.console != nullptr) env_.console->AppendLine(text);
  }
  void Progress(int percent) {
    if (!interactive_ && env_.gauge != nullptr) env_.gauge->SetProgress(percent);
  }

  PatchJob& job_;
  const PatchEnvironment& env_;
  const fs::path jar_;
  const fs::path jad_;
  const fs::path backup_;
  const bool interactive_;
  bool backup_made_ = false;
  bool packed_ = false;
  bool descriptor_existed_ = false;
  std::optional<std::string> descriptor_before_;
  fs::path work_;
  fs::path unpacked_;
};

std::string UnchangedReason(const config::TLangTexts& texts, const PatchReport& report) {
  if (report.canvas_base.empty()) return texts.Get(LangKey::kCliNoCanvas);
  return config::FormatText(texts.Get(LangKey::kCliCanvasExtends), {report.canvas_base});
}

PatchJob::PatchJob(const PatchEnvironment& env) : env_(env) {
  ConfigureArchiver();
  fs_.SetSearchOptions({okIncludeSubfolder, okLookForReadOnlyFile, okLookForHiddenFile, okLookForSystemFile,
                        okLookForArchiveFile, okLookForAnyFile});
  fs_.OnFileFound = [this](TFileFinder& sender, const TFileInfo& file) { fsFileFound(sender, file); };
}

void PatchJob::ConfigureArchiver() {
  archive::TZipArchiver& zip = env_.zip;
  zip.SetExtrOptions({ExtrDirNames, ExtrOverWrite});
  zip.SetAddOptions({AddDirNames, AddRecurseDirs, AddSeparateDirs});
  zip.SetAddCompLevel(9);
  zip.SetAddStoreSuffixes(kDefaultStoreSuffixes);
}

fs::path PatchJob::DescriptorPath(const fs::path& jar_path) {
  fs::path jad = jar_path;
  std::string name = jar_path.filename().string();
  size_t dot = name.rfind('.');
  jad.replace_filename(dot == std::string::npos ? name + ".jad" : name.substr(0, dot) + ".jad");
  return jad;
}

bool PatchJob::PatchArchive(const fs::path& jar_path, bool interactive) {
  report_ = PatchReport();
  Run run(*this, jar_path, interactive);
  bool ok = run.Execute();
  search_mode_ = kSearchDelete;
  return ok;
}

void PatchJob::Search(const fs::path& folder, const char* mask, int mode) {
  search_mode_ = mode;
  if (mode != kSearchDelete) match_count_ = 0;
  fs_.SetRootPath(FolderText(folder));
  fs_.SetFileNames({mask});
  // A folder the class work cannot list would leave classes unpatched while
  // the job reports success.
  if (!fs_.Execute() && mode != kSearchDelete) {
    throw std::system_error(EACCES, std::generic_category(), "cannot list " + folder.string());
  }
}

void PatchJob::fsFileFound(TFileFinder&, const TFileInfo& file) {
  fs::path path = fs::path(file.Path) / file.Name;
  switch (search_mode_) {
    case kSearchDelete:
      platform::DeleteFile(path);
      break;
    case kSearchRetarget:
      if (const Retarget kind = RetargetCanvasClassFile(path); kind != Retarget::kNone) {
        ++match_count_;
        if (kind == Retarget::kGameCanvas) game_canvas_retargeted_ = true;
      }
      break;
    case kSearchNokiaScan: {
      std::set<std::string> names = FileClassNamesWithPrefix(path, kNokiaMarker);
      if (!names.empty()) {
        ++match_count_;
        nokia_names_.merge(names);
      }
      break;
    }
    default:
      break;
  }
}

void PatchJob::PatchCompletion(bool result, const fs::path& jar_path) {
  using platform::DialogResult;
  using platform::MessageKind;
  const config::TLangTexts& texts = env_.texts;
  platform::UserInterface& ui = env_.ui;
  const platform::DialogButton ok_button{DialogResult::kOk, "OK"};
  if (!result && report_.outcome == PatchOutcome::kUnchanged) {
    // Nothing went wrong and nothing was lost: the suite had nothing to change.
    ui.ShowMessageBox({MessageKind::kInformation, "Information",
                       texts.Get(LangKey::kCliUnchanged) + " (" + UnchangedReason(texts, report_) + ")",
                       {ok_button}});
    return;
  }
  if (!result) {
    ui.ShowMessageBox({MessageKind::kError, "Error",
                       texts.Get(LangKey::kMainJarNotCreated) + "\r\n" +
                           texts.Get(LangKey::kMainOriginalFileRecovered),
                       {ok_button}});
    return;
  }
  ui.ShowMessageBox({MessageKind::kInformation, "Information", texts.Get(LangKey::kMainFinished), {ok_button}});
  fs::path jad = DescriptorPath(jar_path);
  if (!env_.settings.AskMidway || !platform::FileExists(jad)) return;
  const std::string& midway = env_.settings.Midway;
  if (midway.empty() || !platform::FileExists(midway)) {
    ui.ShowMessageBox({MessageKind::kError, "Error", texts.Get(LangKey::kMainMidwayNotConfigured), {ok_button}});
    return;
  }
  DialogResult answer = ui.ShowMessageBox({MessageKind::kConfirmation, "Confirm",
                                           texts.Get(LangKey::kMainUploadToPhone),
                                           {{DialogResult::kYes, "&Yes"}, {DialogResult::kNo, "&No"}}});
  // The launcher takes the path as one argument; no shell quoting is needed.
  if (answer == DialogResult::kYes && env_.launcher != nullptr) env_.launcher->StartDetached(midway, jad.string());
}

}  // namespace tallwick::patch
