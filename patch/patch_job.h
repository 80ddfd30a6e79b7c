// The patch job: turns one MIDlet suite (a .jar and the .jad beside it) into
// its patched form in place. It reads the game's classes into memory, scans
// and retargets them to the generated full-screen canvas as they are read,
// and writes only the classes it changed, with the manifest folder, into a
// scratch folder of its own; it adds the Nokia compatibility classes a class
// needs, writes the canvas class, cleans the manifest and the descriptor, and
// packs a new archive in which every other entry is the old one as it was. The new jar and descriptor are written completely beside the old
// ones and then take their names together under a journal, so the pair always
// agree; links are followed to the files they name, and owner and mode stay.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <string_view>

#include "archive/zip_archiver.h"
#include "config/lang_texts.h"
#include "config/settings.h"
#include "platform/user_interface.h"
#include "store/file_search.h"
#include "store/item_store.h"

namespace tallwick::patch {

// Where an interactive job writes its step lines (the main window's console).
class Console {
 public:
  virtual ~Console() = default;
  virtual void AppendLine(std::string_view line) = 0;
};

// The per-file gauge a batch job moves (0..100).
class Gauge {
 public:
  virtual ~Gauge() = default;
  virtual void SetProgress(int percent) = 0;
};

// Starts an outside program without waiting for it (the MIDway uploader).
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  virtual bool StartDetached(const std::string& program, const std::string& argument) = 0;
};

// What the file-search handler does with each file found.
enum SearchModeKind : int {
  kSearchDelete = 1,
  kSearchRetarget = 2,
  kSearchNokiaScan = 3,  // the scan of the classes as they are read
};

enum class PatchOutcome {
  kPatched,
  // No class to retarget: the suite was left as it was, not rewritten.
  kUnchanged,
  kFailed,
};

// What the last job did, for front ends that report more than the result.
struct PatchReport {
  PatchOutcome outcome = PatchOutcome::kFailed;
  // For kUnchanged: what the suite's canvas extends; empty when it has none.
  std::string canvas_base;
  int classes_retargeted = 0;
  bool game_canvas_added = false;  // the generated game canvas class was written
  bool nokia_added = false;
  // Internal names of the Nokia package classes added, sorted.
  std::vector<std::string> nokia_classes;
  bool signature_removed = false;
  std::string failure_reason;  // empty on success
};

// What a suite left unchanged was found to have, in the user's language:
// what its canvas extends, or that it has none.
std::string UnchangedReason(const config::TLangTexts& texts, const PatchReport& report);

// Everything a job works with. The references must outlive the job; the
// archive component is set up by the job itself (the main window's options).
struct PatchEnvironment {
  config::TAppSettings& settings;
  const config::TLangTexts& texts;
  const TItemStore& store;
  archive::TZipArchiver& zip;
  platform::UserInterface& ui;
  // Folder below which each job makes a scratch folder of its own.
  std::filesystem::path scratch_root;
  Console* console = nullptr;          // lines of an interactive job
  Gauge* gauge = nullptr;              // progress of a batch job
  ProgramLauncher* launcher = nullptr;  // for the MIDway offer
  // Set (non-zero) by the front end to stop the job: it ends between steps,
  // putting the user's files back as for any failure.
  const std::atomic<int>* stop = nullptr;
};

class PatchJob {
 public:
  explicit PatchJob(const PatchEnvironment& env);
  PatchJob(const PatchJob&) = delete;
  PatchJob& operator=(const PatchJob&) = delete;

  // Patches the suite at `jar_path`. `interactive`: console lines instead of
  // gauge values. True exactly when a new archive replaced the jar, and the
  // descriptor (when there is one to update) with it; on false the jar, the
  // descriptor and an older backup are as they were and Report() says why (a
  // suite with no class to retarget is left alone: outcome kUnchanged).
  // Raises the I/O errors of the class work (std::system_error and the
  // store's errors) after putting everything back as it was.
  bool PatchArchive(const std::filesystem::path& jar_path, bool interactive);

  // The open-dialog follow-up: the finished box and the MIDway offer, the
  // box that tells why a suite was left unchanged, or the failure box.
  void PatchCompletion(bool result, const std::filesystem::path& jar_path);

  int SearchMode() const { return search_mode_; }
  int MatchCount() const { return match_count_; }
  const PatchReport& Report() const { return report_; }

  // The descriptor's name for a jar: its extension replaced by ".jad", or
  // ".jad" appended to a name without one. The descriptor a job uses is the
  // entry of that name in any letter case (FindDescriptor).
  static std::filesystem::path DescriptorPath(const std::filesystem::path& jar_path);

 private:
  class Run;
  friend class Run;

  void ConfigureArchiver();
  // Searches `folder` with one mask in the given mode; MatchCount counts the
  // files for which the action succeeded.
  void Search(const std::filesystem::path& folder, const char* mask, int mode);
  void fsFileFound(TFileFinder& sender, const TFileInfo& file);

  PatchEnvironment env_;
  TFileFinder fs_;
  int search_mode_ = kSearchDelete;
  int match_count_ = 0;
  // Set by the class pass when a class now extends the generated game canvas.
  bool game_canvas_retargeted_ = false;
  // Nokia class names the Nokia scan found in the game's classes.
  std::set<std::string> nokia_names_;
  PatchReport report_;
};

}  // namespace tallwick::patch
