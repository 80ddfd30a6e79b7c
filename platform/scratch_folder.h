// A job's scratch folder below a shared root. Each one is held by a lock on
// the folder for as long as its job lives, so that any later run can remove
// the folders of runs that were killed without touching live ones.
#pragma once

#include <filesystem>

namespace tallwick::platform {

class ScratchFolder {
 public:
  // Makes a fresh, locked "job-XXXXXX" below `root` (created when missing).
  // Raises std::system_error naming the folder.
  explicit ScratchFolder(const std::filesystem::path& root);
  // Removes the folder with everything in it, then lets the lock go.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Removes every job folder below `root` whose lock is free: what runs that
// were killed left behind. Folders of live jobs stay.
void RemoveStaleScratchFolders(const std::filesystem::path& root);

}  // namespace tallwick::platform
