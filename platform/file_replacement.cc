#include "platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <set>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tallwick::platform {

namespace {

constexpr std::string_view kTempMarker = ".tallwick-";
constexpr std::string_view kJournalSuffix = ".tallwick-journal";
constexpr std::string_view kJournalHeader = "tallwick-journal 1";
constexpr std::string_view kJournalEnd = "end";
constexpr size_t kCopyBlock = 1 << 20;

[[noreturn]] void RaiseErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// "." and the file name of `path`, built piece by piece: GCC 12 warns falsely
// (-Wrestrict) on "." + name.
std::string HiddenName(const fs::path& path) {
  std::string name = ".";
  name += path.filename().string();
  return name;
}

bool ProcessAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// The writer's process id of a temporary name ".<name>.tallwick-<pid>-<n>.<kind>",
// or nothing when `name` is not one.
std::optional<pid_t> TemporaryOwner(std::string_view name) {
  if (name.empty() || name[0] != '.') return std::nullopt;
  size_t at = name.rfind(kTempMarker);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::string_view rest = name.substr(at + kTempMarker.size());
  size_t dash = rest.find('-');
  size_t dot = rest.find('.');
  if (dash == std::string_view::npos || dot == std::string_view::npos || dash == 0 || dot < dash + 2 ||
      dot + 1 >= rest.size()) {
    return std::nullopt;
  }
  long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 1'000'000'000) return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1, dot - dash - 1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return static_cast<pid_t>(pid);
}

// Opens `path` (never through a link) and takes its lock without waiting.
// -1 when the file cannot be opened or someone holds the lock; `busy` tells
// the two apart.
int OpenUnlocked(const fs::path& path, bool& busy) {
  busy = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    busy = true;
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::vector<Rename>> ParseJournal(std::string_view bytes) {
  std::vector<std::string_view> fields;
  while (!bytes.empty()) {
    size_t end = bytes.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    fields.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  if (fields.size() < 2 || fields.front() != kJournalHeader || fields.back() != kJournalEnd || fields.size() % 2 != 0) {
    return std::nullopt;
  }
  std::vector<Rename> renames;
  for (size_t i = 1; i + 1 < fields.size(); i += 2) {
    renames.push_back({fs::path(std::string(fields[i])), fs::path(std::string(fields[i + 1]))});
  }
  return renames;
}

bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Finishes or undoes the replacement of one journal. The temporaries of a
// journal that stays (busy, or not all renames possible) go to `kept`.
void RecoverJournal(const fs::path& journal, std::set<fs::path>& kept) {
  bool busy = false;
  int fd = OpenUnlocked(journal, busy);
  if (fd < 0) return;
  std::optional<std::string> bytes = TryReadWholeFile(journal);
  std::optional<std::vector<Rename>> renames = bytes ? ParseJournal(*bytes) : std::nullopt;
  bool done = bytes.has_value();
  if (renames && !renames->empty()) {
    if (Exists(renames->front().from)) {
      // The first rename was never made: every file is still the old one.
      for (const Rename& r : *renames) done &= ::unlink(r.from.c_str()) == 0 || errno == ENOENT;
    } else {
      // The first file has its new content; its partners must follow.
      for (const Rename& r : *renames) {
        if (!Exists(r.from)) continue;
        done &= ::rename(r.from.c_str(), r.to.c_str()) == 0 && SyncFolder(r.to.parent_path());
      }
    }
  }
  // A journal that cannot be read, or whose renames could not all be made
  // here (no write permission), stays for a run that can.
  if (done) {
    ::unlink(journal.c_str());
    SyncFolder(journal.parent_path());
  } else if (renames) {
    for (const Rename& r : *renames) kept.insert(r.from);
  }
  ::close(fd);
}

}  // namespace

namespace {

// ".<name>.tallwick-<pid>-<n>.<kind>" beside `target`, with the next number.
fs::path NextPendingName(const fs::path& target, std::string_view kind) {
  static std::atomic<unsigned> counter{0};
  std::string name = HiddenName(target) + std::string(kTempMarker) + std::to_string(::getpid()) + "-";
  name += std::to_string(counter.fetch_add(1));
  name += '.';
  name += kind;
  return target.parent_path() / name;
}

}  // namespace

PendingFile::PendingFile(const fs::path& target, std::string_view kind) {
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    path_ = NextPendingName(target, kind);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EEXIST) RaiseErrno(errno, "cannot write beside " + target.string());
  }
  if (fd_ < 0) RaiseErrno(EEXIST, "cannot write beside " + target.string());
  Lock();
}

PendingFile::PendingFile(const fs::path& target, std::string_view kind, ForAnotherWriter) {
  struct stat st {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = NextPendingName(target, kind);
    if (::lstat(path_.c_str(), &st) != 0 && errno == ENOENT) return;
  }
  RaiseErrno(EEXIST, "cannot write beside " + target.string());
}

void PendingFile::Adopt() {
  fd_ = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) RaiseErrno(errno, "cannot open " + path_.string());
  struct stat st {};
  if (::fstat(fd_, &st) != 0) RaiseErrno(errno, "cannot read the status of " + path_.string());
  if (!S_ISREG(st.st_mode)) RaiseErrno(EINVAL, "cannot take " + path_.string());
  Lock();
}

void PendingFile::Lock() {
  if (::flock(fd_, LOCK_EX) != 0) {
    int error = errno;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    RaiseErrno(error, "cannot lock " + path_.string());
  }
}

PendingFile::~PendingFile() {
  if (!moved_) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

void PendingFile::Raise(const std::string& what) const { RaiseErrno(errno, what + " " + path_.string()); }

void PendingFile::Write(std::string_view bytes) {
  if (!WriteAll(fd_, bytes)) Raise("cannot write");
}

void PendingFile::CopyFrom(const fs::path& source, const StopCheck& stop) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) RaiseErrno(errno, "cannot read " + source.string());
  auto fail = [&](const std::string& what) {
    int error = errno;
    ::close(in);
    RaiseErrno(error, what);
  };
  // The kernel copies between the files itself where it can; a file system
  // pair it cannot copy between gets the plain read and write.
  bool in_kernel = true;
  std::string buffer;
  std::string kind = path_.extension().string().substr(1);
  bool first_block = true;
  for (;;) {
    if (stop && stop()) {
      ::close(in);
      throw CopyStopped();
    }
    ssize_t n = 0;
    if (in_kernel) {
      n = ::copy_file_range(in, nullptr, fd_, nullptr, kCopyBlock, 0);
      if (n < 0 && first_block &&
          (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        in_kernel = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot copy " + source.string() + " to " + path_.string());
    } else {
      if (buffer.empty()) buffer.assign(kCopyBlock, '\0');
      n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot read " + source.string());
      if (n > 0 && !WriteAll(fd_, std::string_view(buffer.data(), static_cast<size_t>(n)))) {
        fail("cannot write " + path_.string());
      }
    }
    if (n == 0) break;
    if (first_block) StopPoint(kind + "-copy");
    first_block = false;
  }
  ::close(in);
}

void PendingFile::TakeOwnerAndMode(const struct stat& like) {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) Raise("cannot read the status of");
  if ((now.st_uid != like.st_uid || now.st_gid != like.st_gid) && ::fchown(fd_, like.st_uid, like.st_gid) != 0) {
    Raise("cannot give the owner of the original to");
  }
  if (::fchmod(fd_, like.st_mode & 07777) != 0) Raise("cannot set the permissions of");
}

void PendingFile::StartSync() {
  // Only a hint: Sync waits for the data in any case.
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void PendingFile::Sync() {
  if (::fsync(fd_) != 0) Raise("cannot write");
}

void PendingFile::MoveTo(const fs::path& to) {
  if (::rename(path_.c_str(), to.c_str()) != 0)
    RaiseErrno(errno, "cannot rename " + path_.string() + " to " + to.string());
  moved_ = true;
  path_ = to;
}

bool PendingFile::MoveToNew(const fs::path& to) {
  // A link is atomic and never replaces an existing name.
  if (::link(path_.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    RaiseErrno(errno, "cannot create " + to.string());
  }
  ::unlink(path_.c_str());
  moved_ = true;
  path_ = to;
  return true;
}

Journal::Journal(const std::vector<Rename>& renames) {
  if (renames.empty()) return;
  std::string bytes(kJournalHeader);
  bytes += '\0';
  for (const Rename& r : renames) {
    bytes += r.from.string();
    bytes += '\0';
    bytes += r.to.string();
    bytes += '\0';
  }
  bytes += kJournalEnd;
  bytes += '\0';
  // One copy in every folder the renames touch: a run that looks at any of
  // them finishes the whole replacement before it clears temporaries there.
  std::vector<fs::path> folders;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const Rename& r : renames) {
    fs::path folder = r.to.parent_path();
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) RaiseErrno(errno, "cannot read " + folder.string());
    std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    folders.push_back(folder);
  }
  try {
    WriteCopies(folders, PathFor(renames.front().to).filename(), bytes, renames.front().to);
  } catch (...) {
    Finish();
    throw;
  }
}

void Journal::WriteCopies(const std::vector<fs::path>& folders, const fs::path& name, const std::string& bytes,
                          const fs::path& first_target) {
  for (const fs::path& folder : folders) {
    fs::path target = folder / name;
    // Written under a temporary name, so the journal's name only ever holds
    // a complete record; the temporary's lock stays on it under the new name.
    auto file = std::make_unique<PendingFile>(target, "jnl");
    file->Write(bytes);
    file->Sync();
    if (!file->MoveToNew(target)) RaiseErrno(EEXIST, "another run is replacing " + first_target.string());
    files_.push_back(std::move(file));
    if (!SyncFolder(folder)) RaiseErrno(errno, "cannot write " + target.string());
  }
}

Journal::~Journal() = default;

void Journal::Finish() {
  if (finished_) return;
  finished_ = true;
  // Not synced: a journal that comes back after a crash names renames that
  // were all made, and the next run only removes it.
  for (const auto& file : files_) ::unlink(file->path().c_str());
}

fs::path Journal::PathFor(const fs::path& first_target) {
  return first_target.parent_path() / (HiddenName(first_target) + std::string(kJournalSuffix));
}

namespace {

// The names in `folder` that may be a temporary or a journal. Names only,
// nothing is looked up: a batch calls this once per jar in folders of
// thousands.
std::vector<std::string> CandidateNames(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name.size() > 1 && name[0] == '.' && name.find(kTempMarker) != std::string_view::npos) {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  return names;
}

}  // namespace

void RecoverFolder(const fs::path& folder) {
  std::vector<std::string> names = CandidateNames(folder);
  std::set<fs::path> kept;
  for (const std::string& name : names) {
    if (name.ends_with(kJournalSuffix)) RecoverJournal(folder / name, kept);
  }
  for (const std::string& name : names) {
    std::optional<pid_t> owner = TemporaryOwner(name);
    if (!owner || ProcessAlive(*owner) || kept.count(folder / name)) continue;
    fs::path path = folder / name;
    bool busy = false;
    int fd = OpenUnlocked(path, busy);
    if (busy) continue;
    // A file that cannot be opened (no read permission) is judged by its
    // owner process alone.
    ::unlink(path.c_str());
    if (fd >= 0) ::close(fd);
  }
}

bool SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

void StopPoint(std::string_view point) {
  const char* wanted = std::getenv("TALLWICK_TEST_STOP_AT");
  if (wanted != nullptr && point == wanted) ::raise(SIGKILL);
}

bool FailPoint(std::string_view point) {
  const char* wanted = std::getenv("TALLWICK_TEST_FAIL_AT");
  return wanted != nullptr && point == wanted;
}

}  // namespace tallwick::platform
