/*
 * Gives each job its own folder under a shared root, and lets a later run tell abandoned folders
 * from live ones through an exclusive flock held on the folder's descriptor for the
 * ScratchFolder's whole life. The constructor creates the folder under a hidden name, locks it,
 * then renames it to a visible one. RemoveStaleScratchFolders tries the same lock on each job
 * folder and deletes those whose lock it gets, sparing hidden folders younger than the grace
 * period.
 */
#include "platform/scratch_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_system.h"

namespace tallwick::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJobPrefix = "job-";
// A folder is made under a hidden name and renamed once it is locked, so a
// visible job folder is always either locked or left over.
constexpr std::string_view kNewJobPrefix = ".job-";
// A hidden folder whose maker died before locking it is removed after this.
constexpr time_t kUnlockedGraceSeconds = 60;

}  // namespace

ScratchFolder::ScratchFolder(const fs::path& root) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) throw std::system_error(ec, "cannot create " + root.string());
  std::string tmpl = (root / (std::string(kNewJobPrefix) + "XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "cannot create " + tmpl);
  fd_ = ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (fd_ >= 0) ::close(fd_);
    ::rmdir(tmpl.c_str());
    throw std::system_error(error, std::generic_category(), "cannot lock " + tmpl);
  }
  fs::path hidden = tmpl;
  // Dropping the leading dot turns ".job-" plus the generated suffix into "job-" plus the same
  // suffix; the open descriptor still refers to the folder after the rename, so the lock carries
  // over.
  path_ = root / hidden.filename().string().substr(1);
  if (::rename(hidden.c_str(), path_.c_str()) != 0) {
    int error = errno;
    ::close(fd_);
    ::rmdir(hidden.c_str());
    throw std::system_error(error, std::generic_category(), "cannot create " + path_.string());
  }
}

ScratchFolder::~ScratchFolder() {
  // The tree is deleted while the lock is still held, so a concurrent RemoveStaleScratchFolders
  // cannot take the folder for stale while it is being deleted.
  DeleteFolderTree(path_);
  if (fd_ >= 0) ::close(fd_);
}

void RemoveStaleScratchFolders(const fs::path& root) {
  std::vector<DirEntry> entries;
  if (!ListFolder(root, entries)) return;
  time_t now = ::time(nullptr);
  for (const DirEntry& e : entries) {
    bool visible = e.name.starts_with(kJobPrefix);
    bool hidden = e.name.starts_with(kNewJobPrefix);
    if ((e.attr & kAttrDirectory) == 0 || (!visible && !hidden)) continue;
    fs::path folder = root / e.name;
    // O_NOFOLLOW keeps a link named like a job folder from being opened and locked in place of its
    // target.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A hidden folder may belong to a maker that is between mkdtemp and flock, so it is removed
    // only once its modification time is at least a grace period old; when fstat fails the folder
    // counts as young and stays.
    bool young = ::fstat(fd, &st) != 0 || now - st.st_mtime < kUnlockedGraceSeconds;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && (visible || !young)) DeleteFolderTree(folder);
    ::close(fd);
  }
}

}  // namespace tallwick::platform
