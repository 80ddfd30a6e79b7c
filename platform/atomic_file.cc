#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace tallwick::platform {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool Close() {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

// A name no other writer in this or another process picks at the same time.
fs::path TemporaryNameFor(const fs::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1)) + "-" +
                     std::to_string(static_cast<unsigned long long>(ticks) % 1000003u) + "-" +
                     std::to_string(attempt);
  return target.parent_path() / name;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteScratchFile(const fs::path& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0 || !WriteAll(fd.get(), bytes)) return false;
  return fd.Close();
}

std::optional<std::string> TryReadWholeFile(const fs::path& path) {
  // Non-blocking, so that a named pipe at `path` is refused instead of waited on.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, bool synced) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(path, ec)) {
    target = fs::weakly_canonical(path, ec);
    if (ec) return false;
  }
  if (target.filename().empty()) return false;

  struct stat old {};
  bool had_file = ::stat(target.c_str(), &old) == 0;
  if (had_file && !S_ISREG(old.st_mode)) return false;
  // A file its owner made read-only stays as it is, as with an in-place write.
  if (had_file && ::access(target.c_str(), W_OK) != 0) return false;

  fs::path temp;
  int raw_fd = -1;
  for (unsigned attempt = 0; attempt < 100 && raw_fd < 0; ++attempt) {
    temp = TemporaryNameFor(target, attempt);
    raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw_fd < 0 && errno != EEXIST) return false;
  }
  if (raw_fd < 0) return false;
  FileDescriptor fd(raw_fd);

  bool ok = WriteAll(fd.get(), bytes);
  if (ok && had_file) {
    // Hand the file back to its owner. Only a privileged writer can; for
    // anyone else this fails, and the file is then theirs already.
    bool owner_kept = ::fchown(fd.get(), old.st_uid, old.st_gid) == 0;
    static_cast<void>(owner_kept);
    ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
  }
  // Flush before the rename so a crash cannot leave an empty file in its place.
  if (ok && synced) ok = ::fsync(fd.get()) == 0;
  if (!fd.Close()) ok = false;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace tallwick::platform
