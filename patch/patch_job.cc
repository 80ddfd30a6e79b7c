#include "patch/patch_job.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "archive/engine_records.h"
#include "archive/messages.h"
#include "archive/shown_name.h"
#include "patch/canvas_class.h"
#include "patch/class_rewriter.h"
#include "patch/inspect.h"
#include "patch/jad_rules.h"
#include "patch/suite_files.h"
#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/scratch_folder.h"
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
constexpr const char* kStoppedReason = "stopped";
// The entries the job's steps read or may change. The classes are read into
// memory and only those the class pass changes are written to the scratch
// folder; the manifest folder is unpacked whole, since its files may be
// rewritten or removed. Every entry without a file in the scratch folder goes
// into the new jar from the old one as it is.
constexpr const char* kClassMask = "*.class";
constexpr const char* kManifestFolderMask = "META-INF/*";

// The entry of `folder` whose name equals `name` without regard to ASCII
// letter case, of the wanted kind; links are never taken.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view name, bool want_folder) {
  std::vector<platform::DirEntry> entries;
  if (!platform::ListFolder(folder, entries)) return std::nullopt;
  for (const platform::DirEntry& e : entries) {
    bool is_folder = (e.attr & platform::kAttrDirectory) != 0;
    bool is_file = (e.attr & platform::kAttrArchive) != 0;
    if (platform::EqualsIgnoreCase(e.name, name) && (want_folder ? is_folder : is_file)) return folder / e.name;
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

// What the engine reports during one call, while the watch lives: the first
// error and the first file it left out. Warnings are not errors: damage the
// directory reader worked around, and the note that an unattended extraction
// cannot ask for passwords.
class EngineWatch {
 public:
  explicit EngineWatch(archive::TZipArchiver& zip)
      : message_(zip.OnMessage, [this](archive::TCustomZipArchiver&, int code, const std::string& text) {
          bool warning = code == archive::kMsgUnattendedExtract || code == archive::kMsgZipStructureError ||
                         code == archive::kMsgGarbageAtEnd;
          if (code != 0 && !warning && first_error.empty()) first_error = text;
        }),
        skip_(zip.OnExtractSkipped, [this](archive::TCustomZipArchiver&, const std::string& name, UnZipSkipTypes, int) {
          if (skipped.empty()) skipped = name;
        }) {}

  std::string first_error;
  std::string skipped;

 private:
  ScopedHandler<decltype(archive::TZipArchiver::OnMessage)> message_;
  ScopedHandler<decltype(archive::TZipArchiver::OnExtractSkipped)> skip_;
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
      : job_(job), env_(job.env_), jar_(jar_path), interactive_(interactive) {}

  bool Execute() {
    try {
      return Steps();
    } catch (const JobFailure& failure) {
      return Failed(failure.what());
    } catch (const platform::CopyStopped&) {
      return Failed(kStoppedReason);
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
    // The files the run works on, each taken once: a link is followed here
    // and its target patched, the link itself stays.
    TakeSuiteFiles();
    // 3. Backup, when asked for; an older one stays untouched. The jar
    // itself is replaced only by a complete new archive, so without the
    // Backup option a copy would protect nothing.
    if (settings.Backup) MakeBackup();
    Progress(5);
    CheckStop();
    // 4. A fresh scratch folder of this job's own.
    MakeScratchFolder();
    Progress(10);
    // 5. Clearing pass.
    job_.Search(unpacked_, "*.*", kSearchDelete);
    Progress(15);
    CheckStop();
    // 6. Unpacking. A game with missing files is worse than no patch, so a
    // partial extraction ends the job before anything is packed. The class
    // pass runs on the classes as they are read (step 8 reports it).
    Line(LangKey::kMainExtractingFiles);
    if (!ReadClasses()) throw JobFailure(job_.report_.failure_reason);
    Progress(25);
    CheckStop();
    if (!AddNokiaPackage()) throw JobFailure(job_.report_.failure_reason);
    CheckStop();
    RetargetClasses();
    if (NothingToRetarget()) {
      // Nothing was written: only a backup this run made goes.
      RollBack();
      job_.report_.outcome = PatchOutcome::kUnchanged;
      Line(LangKey::kCliUnchanged);
      Progress(100);
      return false;
    }
    CheckStop();
    WriteCanvas();
    CleanDescriptors();
    CheckStop();
    Pack();
    CheckStop();
    UpdateDescriptor();
    // 14. Scratch removal.
    Line(LangKey::kMainClearingTempDir);
    job_.Search(unpacked_, "*.*", kSearchDelete);
    scratch_.reset();
    Progress(99);
    // 15. Outcome.
    job_.report_.outcome = PatchOutcome::kPatched;
    Line(LangKey::kMainWorkFinished);
    Progress(100);
    return true;
  }

  // A failure that ends the run: the user's files are put back as they were.
  class JobFailure : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  [[noreturn]] static void Raise(const std::string& what, int error) {
    throw JobFailure(what + ": " + std::generic_category().message(error));
  }

  bool Failed(const std::string& reason) {
    RollBack();
    Fail(reason.empty() ? "the new archive was not created" : reason);
    Line(LangKey::kMainJarNotCreated);
    Line(LangKey::kMainOriginalFileRecovered);
    Progress(100);
    return false;
  }

  void CheckStop() const {
    if (env_.stop != nullptr && env_.stop->load() != 0) throw JobFailure(kStoppedReason);
  }

  // Runs a step of the replacement machinery, whose I/O errors end the run.
  template <typename Step>
  void Guarded(Step step) {
    try {
      step();
    } catch (const std::system_error& e) {
      throw JobFailure(e.what());
    }
  }

  // The link's target, or `path` itself when it is no link.
  static fs::path Target(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec) Raise("cannot follow the link " + path.string(), ec.value());
    return target;
  }

  void TakeSuiteFiles() {
    if (std::optional<std::string> refusal = ArchiveRefusal(jar_)) throw JobFailure(*refusal);
    jar_file_ = Target(jar_);
    if (std::optional<std::string> refusal = ArchiveRefusal(jar_file_)) throw JobFailure(*refusal);
    // Finish or clear what an interrupted run left beside the files.
    platform::RecoverFolder(FolderOf(jar_));
    if (FolderOf(jar_file_) != FolderOf(jar_)) platform::RecoverFolder(FolderOf(jar_file_));
    if (::stat(jar_file_.c_str(), &jar_stat_) != 0) Raise("cannot read " + jar_.string(), errno);
    if (!S_ISREG(jar_stat_.st_mode)) throw JobFailure(jar_.string() + " is not a file");

    jad_ = FindDescriptor(jar_);
    struct stat st {};
    if (::lstat(jad_.c_str(), &st) != 0) {
      jad_file_ = jad_;
      return;
    }
    jad_file_ = Target(jad_);
    if (FolderOf(jad_file_) != FolderOf(jar_) && FolderOf(jad_file_) != FolderOf(jar_file_)) {
      platform::RecoverFolder(FolderOf(jad_file_));
    }
    if (::stat(jad_file_.c_str(), &jad_stat_) != 0) Raise("cannot read the descriptor " + jad_.string(), errno);
    if (!S_ISREG(jad_stat_.st_mode)) throw JobFailure("the descriptor " + jad_.string() + " is not a file");
    if (jad_stat_.st_dev == jar_stat_.st_dev && jad_stat_.st_ino == jar_stat_.st_ino) {
      throw JobFailure("the descriptor " + jad_.string() + " is the archive itself");
    }
    descriptor_existed_ = true;
    descriptor_before_ = platform::TryReadWholeFile(jad_file_);
    // The descriptor must be rewritable before anything is started: a jar
    // whose descriptor keeps its old size is refused by a phone.
    if (env_.settings.Jad || env_.settings.FilterAttr) {
      if (!descriptor_before_) Raise("cannot read the descriptor " + jad_.string(), errno ? errno : EIO);
      CheckDescriptorWritable();
    }
    descriptor_text_ = descriptor_before_;
  }

  void CheckDescriptorWritable() const {
    if (descriptor_existed_ && ::access(jad_file_.c_str(), W_OK) != 0) {
      Raise("cannot rewrite the descriptor " + jad_.string(), errno);
    }
  }

  static fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
  }

  // The backup takes its name only when it is complete.
  void MakeBackup() {
    backup_ = jar_.string() + ".bak";
    struct stat st {};
    if (::stat(backup_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return;  // an older backup: kept as it is
    if (::lstat(backup_.c_str(), &st) == 0) {
      throw JobFailure("cannot make the backup " + backup_.string() + ": the name is taken by something not a file");
    }
    try {
      platform::PendingFile copy(backup_, "bak");
      copy.CopyFrom(jar_file_, StopCheck());
      copy.TakeOwnerAndMode(jar_stat_);
      copy.Sync();
      backup_made_ = copy.MoveToNew(backup_);
      if (!platform::SyncFolder(FolderOf(backup_))) Raise("cannot make the backup " + backup_.string(), errno);
    } catch (const std::system_error& e) {
      throw JobFailure("cannot make the backup " + backup_.string() + ": " + e.code().message());
    }
  }

  platform::StopCheck StopCheck() const {
    if (env_.stop == nullptr) return nullptr;
    const std::atomic<int>* stop = env_.stop;
    return [stop] { return stop->load() != 0; };
  }

  void MakeScratchFolder() {
    platform::RemoveStaleScratchFolders(env_.scratch_root);
    scratch_.emplace(env_.scratch_root);
    work_ = scratch_->path();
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
      // The classes were scanned as they were read.
      job_.search_mode_ = kSearchNokiaScan;
      job_.match_count_ = nokia_users_;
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
    const bool unpacked = Unpack(archive, package, {"*"});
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
      retargeted_.erase(name + ".class");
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

  // 6 and 8. The game's classes are read into memory once: each is scanned
  // for the Nokia classes it names and retargeted, and only a class that
  // changed is written to the scratch folder. The manifest folder's files
  // are all written there. True when every entry was read whole and checked.
  bool ReadClasses() {
    job_.nokia_names_.clear();
    job_.game_canvas_retargeted_ = false;
    nokia_users_ = 0;
    retargeted_.clear();
    had_game_canvas_ = false;
    const std::string game_canvas_entry =
        std::string(kCanvasClassPackageFolder) + "/" + std::string(kGameCanvasClassFileName);
    const TMask class_mask(kClassMask), manifest_folder_mask(kManifestFolderMask);
    std::exception_ptr error;
    return Unpack(jar_file_, {}, {kClassMask, kManifestFolderMask}, [&](const std::string& name,
                                                                      std::string_view bytes) {
      if (env_.stop != nullptr && env_.stop->load() != 0) return false;
      if (name == game_canvas_entry) had_game_canvas_ = true;
      try {
        const bool written = class_mask.Matches(name) && TakeClass(name, bytes);
        if (!written && manifest_folder_mask.Matches(name)) WriteEntry(name, bytes);
        return true;
      } catch (...) {
        // Nothing may unwind through the engine; the error is raised again
        // once the extraction has ended.
        error = std::current_exception();
        return false;
      }
    }, &error);
  }

  // True when the class changed and was written.
  bool TakeClass(const std::string& name, std::string_view bytes) {
    if (env_.settings.Nokia) {
      std::set<std::string> names = ClassNamesWithPrefix(bytes, kNokiaMarker);
      if (!names.empty()) {
        ++nokia_users_;
        job_.nokia_names_.merge(names);
      }
    }
    Retarget kind = Retarget::kNone;
    std::optional<std::string> changed = RetargetCanvasClassBytes(bytes, &kind);
    if (!changed) return false;
    WriteEntry(name, *changed);
    retargeted_.insert(name);
    if (kind == Retarget::kGameCanvas) job_.game_canvas_retargeted_ = true;
    return true;
  }

  // An entry's bytes as a file below the scratch folder. The engine handed
  // over only names it would extract: none leaves the folder.
  void WriteEntry(const std::string& name, std::string_view bytes) {
    const fs::path path = unpacked_ / name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw std::system_error(ec, "cannot create " + path.parent_path().string());
    if (!platform::WriteScratchFile(path, bytes)) Raise("cannot write " + path.string(), errno ? errno : EIO);
  }

  // 8. The class pass over what the scratch folder holds besides the classes
  // retargeted as they were read: the Nokia classes added.
  void RetargetClasses() {
    Line(LangKey::kMainPatchingFiles);
    job_.Search(unpacked_, "*.class", kSearchRetarget);
    job_.match_count_ += static_cast<int>(retargeted_.size());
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
    // already: patching it again (at another size) is still wanted. The
    // survey reads the classes again: a suite seldom takes this path.
    CanvasSurvey survey;
    if (!Unpack(jar_file_, {}, {kClassMask}, [&](const std::string&, std::string_view bytes) {
          survey.Add(bytes);
          return true;
        })) {
      throw JobFailure(job_.report_.failure_reason);
    }
    // The Nokia classes added are among the suite's classes too.
    survey.AddFolder(unpacked_);
    std::vector<CanvasClassInfo> canvases = survey.Canvases(false);
    for (const CanvasClassInfo& c : canvases) {
      if (c.retargeted) return false;
    }
    job_.report_.canvas_base = ForeignCanvasBase(canvases);
    return true;
  }

  // 9. The generated canvas classes, written after the class pass because
  // they name the MIDP canvases as their own superclasses. The game canvas
  // class goes only into suites that have a class retargeted to it, or that
  // an earlier patch gave one: it then takes the new size too.
  void WriteCanvas() {
    Line(LangKey::kMainWritingFullscreenClass);
    fs::path folder = unpacked_ / std::string(kCanvasClassPackageFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::system_error(ec, folder.string());
    WriteCanvasClass(env_.store, folder, env_.settings.ResW, env_.settings.ResH);
    if (job_.game_canvas_retargeted_ || had_game_canvas_) {
      WriteGameCanvasClass(folder, env_.settings.ResW, env_.settings.ResH);
      job_.report_.game_canvas_added = true;
    }
    Progress(65);
  }

  // 10 and 11. Descriptor creation and the attribute filter; a signature
  // that can no longer verify is removed. The descriptor's new text is kept
  // in memory: the user's file is replaced only together with the jar.
  void CleanDescriptors() {
    std::optional<fs::path> manifest = FindManifest();
    // Read once: the same text may make the descriptor and be filtered.
    std::optional<std::string> manifest_text;
    if (env_.settings.Jad && !descriptor_text_ && !descriptor_existed_ && manifest) {
      manifest_text = platform::TryReadWholeFile(*manifest);
      if (!manifest_text) Raise("cannot read " + manifest->string(), errno ? errno : EIO);
      descriptor_text_ = manifest_text;
    }
    Progress(70);
    if (env_.settings.FilterAttr) {
      if (descriptor_text_) descriptor_text_ = FilterAttributesText(*descriptor_text_);
      if (manifest) {
        // The scratch copy is packed and then removed: no flush to the disk.
        if (!manifest_text) manifest_text = platform::TryReadWholeFile(*manifest);
        if (!manifest_text ||
            !platform::WriteFileAtomically(*manifest, FilterAttributesText(*manifest_text), false)) {
          Raise("cannot rewrite the manifest " + manifest->string(), errno ? errno : EIO);
        }
      }
    }
    if (RemoveSignature()) {
      job_.report_.signature_removed = true;
      Line(LangKey::kCliSignatureNotice);
    }
    Progress(75);
  }

  bool RemoveSignature() {
    bool removed = false;
    if (descriptor_text_) {
      std::string kept = FilterLines(*descriptor_text_, "");
      std::string all = kept;
      for (std::string_view prefix : kSignaturePrefixes) kept = FilterLines(kept, prefix);
      if (kept != all) {
        descriptor_text_ = NormalizeLineBreaks(kept);
        removed = true;
      }
    }
    if (std::optional<fs::path> meta = FindEntry(unpacked_, "META-INF", true)) {
      std::vector<platform::DirEntry> entries;
      if (!platform::ListFolder(*meta, entries)) Raise("cannot list " + meta->string(), errno);
      for (const platform::DirEntry& e : entries) {
        if ((e.attr & platform::kAttrArchive) == 0) continue;
        for (const char* mask : kSignatureFileMasks) {
          if (!TMask(mask).Matches(e.name)) continue;
          if (!platform::DeleteFile(*meta / e.name)) Raise("cannot remove " + (*meta / e.name).string(), errno);
          removed = true;
        }
      }
    }
    return removed;
  }

  // 12. Packing into a new archive beside the jar, under a temporary name of
  // this run's; it takes the jar's place only complete, with the descriptor
  // (step 13). The engine writes it through a temporary of its own, named
  // after it, which a later run removes should this one die.
  void Pack() {
    Line(LangKey::kMainCreatingJar);
    new_jar_.emplace(jar_file_, "new", platform::PendingFile::ForAnotherWriter{});
    const fs::path& packed_file = new_jar_->path();
    archive::TZipArchiver& zip = env_.zip;
    // A file the engine leaves out is a game with a missing file.
    EngineWatch watch(zip);
    zip.SetZipFileName(packed_file.string());
    zip.SetRootDir(FolderText(unpacked_));
    zip.FSpecArgs().clear();
    zip.FSpecArgs().push_back("*.*");
    // Files the job left as they were go in as the jar's own entries,
    // compressed bytes and all; only what changed is compressed again. The
    // entries without a file come straight from the jar, their data checked
    // as they are copied; a manifest-folder file unpacked and then deleted
    // stays out.
    zip.SetAddCopyFrom(jar_file_.string());
    zip.SetAddCopyAllBut({kManifestFolderMask});
    // The classes were read whole and checked by the class pass; the jar is
    // checked to be the file they were read from before it is replaced.
    zip.SetAddCopyChecked({kClassMask});
    zip.Add();
    zip.SetAddCopyFrom("");
    zip.SetAddCopyAllBut({});
    zip.SetAddCopyChecked({});
    std::string first_error = watch.first_error;
    if (first_error.empty() && !watch.skipped.empty()) {
      first_error = "could not pack " + archive::ShownName(watch.skipped);
    }
    bool complete = first_error.empty() && zip.SuccessCount() > 0 && platform::FileExists(packed_file);
    if (!complete) {
      // Unchanged entries are copied from the jar, so a jar replaced meanwhile
      // fails the copy: say what really happened.
      CheckJarUnchanged();
      throw JobFailure(first_error.empty() ? "the new archive could not be written" : first_error);
    }
    Guarded([&] { new_jar_->Adopt(); });
    platform::StopPoint("new-copy");
    Progress(90);
  }

  // 13. Size and URL lines, then both files replaced as one.
  void UpdateDescriptor() {
    if (env_.settings.Jad) {
      if (descriptor_text_) {
        Line(LangKey::kMainCreatingJad);
        int64_t size = GetFileSize(new_jar_->path());
        if (size < 0) Raise("cannot read " + new_jar_->path().string(), errno ? errno : EIO);
        descriptor_text_ = UpdateJarSizeAndUrlText(*descriptor_text_, size, jar_.filename().string());
      } else {
        Line(LangKey::kMainCouldNotCreateJad);
      }
    }
    Guarded([&] { Replace(); });
    Progress(95);
  }

  // Writes the new jar and descriptor completely beside the old ones, then
  // renames both under a journal: an interrupted pair is finished by the
  // next run that looks at the folder.
  void Replace() {
    bool descriptor_changes = descriptor_text_ && (!descriptor_existed_ || descriptor_text_ != descriptor_before_);
    if (descriptor_changes) CheckDescriptorWritable();
    platform::PendingFile& new_jar = *new_jar_;
    new_jar.StartSync();
    new_jar.TakeOwnerAndMode(jar_stat_);
    std::optional<platform::PendingFile> new_jad;
    if (descriptor_changes) {
      new_jad.emplace(jad_file_, "jad");
      new_jad->Write(*descriptor_text_);
      new_jad->StartSync();
      struct stat like = jad_stat_;
      if (!descriptor_existed_) {
        like = jar_stat_;
        like.st_mode &= 0666;
      }
      new_jad->TakeOwnerAndMode(like);
    }
    // Both are written out together; each is waited for.
    new_jar.Sync();
    if (new_jad) new_jad->Sync();
    CheckStop();
    // Another program may have replaced or changed the files meanwhile; its
    // version is the user's latest and is never overwritten.
    CheckJarUnchanged();
    if (descriptor_changes && (descriptor_existed_ ? !SameFile(jad_file_, jad_stat_) : descriptor_appeared())) {
      throw JobFailure("the descriptor " + jad_.string() +
                       " was changed by another program while it was patched; it was left as it is");
    }
    // The old jar stays reachable under a name of the job's own until the
    // descriptor has its new content too.
    OldJarLink old_jar(jar_file_);
    // A single rename is atomic by itself; a pair needs the journal.
    std::optional<platform::Journal> journal;
    if (new_jad) {
      journal.emplace(std::vector<platform::Rename>{{new_jar.path(), jar_file_}, {new_jad->path(), jad_file_}});
    }
    platform::StopPoint("jar-rename");
    try {
      new_jar.MoveTo(jar_file_);
    } catch (const std::system_error&) {
      if (journal) journal->Finish();  // nothing was renamed
      throw;
    }
    if (new_jad) {
      platform::StopPoint("descriptor-rename");
      try {
        if (platform::FailPoint("descriptor-rename")) {
          throw std::system_error(EIO, std::generic_category(), "cannot rename " + new_jad->path().string());
        }
        new_jad->MoveTo(jad_file_);
      } catch (const std::system_error& e) {
        std::string reason = e.what();
        if (!old_jar.PutBack()) {
          // The old jar cannot take its name back either: it is kept where
          // the user can find it.
          fs::path kept = jar_file_.string() + ".orig";
          reason += old_jar.KeepAs(kept) ? "; the old archive is kept as " + kept.string()
                                         : "; the old archive is kept as " + old_jar.path().string();
        }
        journal->Finish();
        throw JobFailure(reason);
      }
    }
    // The renames are made; a folder that cannot be flushed only leaves them
    // to the system's own write-back, so it does not fail the job.
    platform::SyncFolder(FolderOf(jar_file_));
    if (new_jad && FolderOf(jad_file_) != FolderOf(jar_file_)) platform::SyncFolder(FolderOf(jad_file_));
    platform::StopPoint("journal-removal");
    if (journal) journal->Finish();
  }

  // Another program may have replaced or changed the jar meanwhile; its
  // version is the user's latest and is never overwritten.
  void CheckJarUnchanged() const {
    if (!SameFile(jar_file_, jar_stat_)) {
      throw JobFailure(jar_.string() + " was changed by another program while it was patched; it was left as it is");
    }
  }

  bool descriptor_appeared() const {
    struct stat st {};
    return ::lstat(jad_.c_str(), &st) == 0;
  }

  static bool SameFile(const fs::path& path, const struct stat& before) {
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && now.st_dev == before.st_dev && now.st_ino == before.st_ino &&
           now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
  }

  // A second name for the old jar, beside it, for as long as the run may
  // need to put it back.
  class OldJarLink {
   public:
    explicit OldJarLink(const fs::path& jar) : jar_(jar) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + name.
        std::string name = ".";
        name += jar.filename().string();
        name += ".tallwick-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++) + ".old";
        path_ = jar.parent_path() / name;
        if (::link(jar.c_str(), path_.c_str()) == 0) return;
        if (errno != EEXIST) break;
      }
      // Where the file system has no hard links, a copy serves.
      copy_.emplace(jar, "old");
      copy_->CopyFrom(jar);
      struct stat st {};
      if (::stat(jar.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), jar.string());
      copy_->TakeOwnerAndMode(st);
      copy_->Sync();
      path_ = copy_->path();
    }
    ~OldJarLink() {
      if (!copy_ && !kept_) ::unlink(path_.c_str());
    }
    OldJarLink(const OldJarLink&) = delete;
    OldJarLink& operator=(const OldJarLink&) = delete;

    bool PutBack() { return KeepAs(jar_, true); }
    // Gives the old jar the name `to`; `replace`: also over an existing file.
    bool KeepAs(const fs::path& to, bool replace = false) {
      bool ok = replace ? ::rename(path_.c_str(), to.c_str()) == 0
                        : ::link(path_.c_str(), to.c_str()) == 0 && ::unlink(path_.c_str()) == 0;
      // Either way this name is not removed any more: it may be the old
      // jar's only one.
      kept_ = true;
      if (copy_) copy_->Released();
      return ok;
    }
    const fs::path& path() const { return path_; }

   private:
    static std::atomic<unsigned>& Counter() {
      static std::atomic<unsigned> counter{0};
      return counter;
    }
    fs::path jar_;
    fs::path path_;
    std::optional<platform::PendingFile> copy_;
    bool kept_ = false;
  };

  // Extracts the entries of `archive` that `masks` name into `folder`, or
  // hands each to `to_memory` when one is given; true only when every one of
  // them was taken without an error or a skip. An error the handler kept in
  // `handler_error` is raised again here.
  bool Unpack(const fs::path& archive, const fs::path& folder, const std::vector<std::string>& masks,
              archive::TZipWorker::MemoryEntryHandler to_memory = nullptr,
              std::exception_ptr* handler_error = nullptr) {
    archive::TZipArchiver& zip = env_.zip;
    EngineWatch watch(zip);
    zip.SetZipFileName(archive.string());
    std::vector<TMask> wanted(masks.begin(), masks.end());
    int files = 0;
    int files_wanted = 0;
    for (const auto& entry : zip.Directory().entries) {
      if (entry.file_name.empty() || entry.file_name.back() == '/') continue;
      ++files;
      if (std::any_of(wanted.begin(), wanted.end(), [&](const TMask& m) { return m.Matches(entry.file_name); })) {
        ++files_wanted;
      }
    }
    zip.FSpecArgs() = masks;
    if (to_memory) {
      zip.ExtractToMemory(std::move(to_memory));
    } else {
      zip.SetExtrBaseDir(FolderText(folder));
      zip.Extract();
    }
    if (handler_error != nullptr && *handler_error) std::rethrow_exception(*handler_error);
    CheckStop();
    if (!watch.first_error.empty()) return Fail(watch.first_error);
    if (!watch.skipped.empty()) return Fail("could not unpack " + archive::ShownName(watch.skipped));
    if (files == 0 || zip.SuccessCount() < files_wanted) {
      return Fail("could not unpack the archive");
    }
    return true;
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

  // Puts the user's files back as they were before the run: the jar and the
  // descriptor were never touched, a backup made by this run goes (an older
  // one stays), and the scratch folder goes.
  void RollBack() {
    job_.search_mode_ = kSearchDelete;
    new_jar_.reset();
    if (backup_made_) {
      platform::DeleteFile(backup_);
      backup_made_ = false;
    }
    scratch_.reset();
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
  const fs::path jar_;       // as the caller named it
  fs::path jar_file_;        // the file patched: a link's target
  struct stat jar_stat_ {};  // what the run read
  fs::path jad_;
  fs::path jad_file_;
  struct stat jad_stat_ {};
  fs::path backup_;
  const bool interactive_;
  bool backup_made_ = false;
  bool descriptor_existed_ = false;
  std::optional<std::string> descriptor_before_;
  std::optional<std::string> descriptor_text_;  // the new content, when any
  std::optional<platform::ScratchFolder> scratch_;
  fs::path work_;
  fs::path unpacked_;
  // The new archive, beside the jar, until it takes the jar's name.
  std::optional<platform::PendingFile> new_jar_;
  int nokia_users_ = 0;  // game classes that name a Nokia class
  bool had_game_canvas_ = false;  // an earlier patch gave the suite one
  // Entry names of the game's classes retargeted as they were read.
  std::set<std::string> retargeted_;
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

fs::path PatchJob::DescriptorPath(const fs::path& jar_path) { return DescriptorName(jar_path); }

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
  fs::path jad = FindDescriptor(jar_path);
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
