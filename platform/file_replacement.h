// Replacing a user's files so that no reader ever sees a torn or mismatched
// result. New content is written completely, and synced, under a hidden
// temporary name beside the file it replaces; the temporaries of one change
// take their real names through a journal, so that a run killed between two
// renames is finished by the next run that looks at the folder. Every
// temporary and journal is held by a lock while its writer lives, which is
// how a later run tells litter from work in progress.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallwick::platform {

namespace fs = std::filesystem;

// Asks whether the work should stop; checked while long copies run.
using StopCheck = std::function<bool()>;

// Raised by PendingFile::CopyFrom when the stop check says so.
class CopyStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped"; }
};

// A hidden temporary file beside `target`, locked for its whole life and
// removed by the destructor unless it was moved to its real name.
class PendingFile {
 public:
  // Creates ".<name>.tallwick-<pid>-<n>.<kind>" in the folder of `target`.
  // Raises std::system_error naming the file.
  PendingFile(const fs::path& target, std::string_view kind);
  // Only reserves such a name, for another writer (the packing engine) to
  // create the file there; Adopt then takes the finished file over. Until
  // then the name is this process's by its id alone.
  struct ForAnotherWriter {};
  PendingFile(const fs::path& target, std::string_view kind, ForAnotherWriter);
  // Opens and locks the file another writer made at path(). Raises
  // std::system_error naming the file.
  void Adopt();
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const fs::path& path() const { return path_; }

  void Write(std::string_view bytes);
  // Copies the whole content of `source`; checks `stop` between blocks.
  void CopyFrom(const fs::path& source, const StopCheck& stop = nullptr);
  // Gives the file the owner, group and permission bits of `like`.
  void TakeOwnerAndMode(const struct stat& like);
  // Starts writing the content to the disk without waiting, so that the
  // writes of several files overlap before each one's Sync.
  void StartSync();
  // Flushes the content to the disk. Needed before the file takes a real name.
  void Sync();
  // Renames the file to `to` (replacing it). Raises on failure.
  void MoveTo(const fs::path& to);
  // Renames the file to `to` only when `to` does not exist yet; false then.
  bool MoveToNew(const fs::path& to);
  // The temporary was renamed by someone else (a journal): forget its name.
  void Released() { moved_ = true; }

 private:
  void Raise(const std::string& what) const;
  void Lock();

  fs::path path_;
  int fd_ = -1;
  bool moved_ = false;
};

// One rename of a replacement: a synced temporary takes its real name.
struct Rename {
  fs::path from;
  fs::path to;
};

// The record of a replacement in progress, named after the first target, in
// the folder of every target.
class Journal {
 public:
  // Writes and syncs the journal of `renames` and gives it its name. Raises
  // std::system_error; EEXIST when another run is replacing the same file.
  explicit Journal(const std::vector<Rename>& renames);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Removes the journal once every rename was made (or undone).
  void Finish();

  static fs::path PathFor(const fs::path& first_target);

 private:
  void WriteCopies(const std::vector<fs::path>& folders, const fs::path& name, const std::string& bytes,
                   const fs::path& first_target);

  std::vector<std::unique_ptr<PendingFile>> files_;  // hold the locks
  bool finished_ = false;
};

// Finishes every journal in `folder` whose writer is gone: a replacement
// that had made its first rename is completed, one that had not is undone.
// Then removes every temporary of this kind whose writer is gone.
void RecoverFolder(const fs::path& folder);

// Flushes a folder's entries (renames, creations) to the disk.
bool SyncFolder(const fs::path& folder);

// The test-only way to stop a run at a named point, as if killed there: when
// the environment variable TALLWICK_TEST_STOP_AT holds `point`, the process
// raises SIGKILL on itself.
void StopPoint(std::string_view point);
// The same for a failure that cannot be brought about from outside: true
// when TALLWICK_TEST_FAIL_AT holds `point`.
bool FailPoint(std::string_view point);

}  // namespace tallwick::platform
