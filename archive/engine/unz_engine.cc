// The extracting engine library. Reads archives with libzip and writes files
// with descriptor-relative POSIX calls, so that no entry can land outside the
// extract folder: every folder is opened without following links, files are
// written under a temporary name and renamed into place, and links or devices
// are never created.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "archive/engine/engine_support.h"
#include "archive/engine/records.h"

namespace tallwick::engine {
namespace {

constexpr size_t kReadChunk = 256 * 1024;
constexpr int32_t kPrivateVersion = 1780001;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// One Execute of the unzip library.
class Extractor {
 public:
  explicit Extractor(const UnzCommandRecord& record)
      : record_(record), channel_(record.callback, record.caller, false) {}

  int32_t Run();

 private:
  enum class Outcome { kWritten, kSkipped, kStop };

  struct Entry {
    zip_uint64_t index;
    std::string name;
  };

  bool Selected(std::string_view name) const;
  Outcome ExtractEntry(const Entry& entry);
  // Opens (creating when missing) the folder chain below the extract folder.
  // Returns an invalid Fd and sets `reason` when a component is a link or file.
  Fd OpenFolders(const std::vector<std::string_view>& parts, size_t count, std::string& reason);
  // Streams an entry's data to `out` (or nowhere for a test), counting bytes;
  // with `memory`, into it instead.
  Outcome CopyData(const Entry& entry, zip_file_t* file, int out, uint64_t size,
                   std::vector<char>* memory = nullptr);
  // Inflates an entry into memory and hands it to the component whole.
  Outcome HandOver(const Entry& entry, const zip_stat_t& stat, uint64_t size);
  zip_file_t* OpenEntry(const Entry& entry, const zip_stat_t& stat, Outcome& outcome);
  Outcome Skip(const Entry& entry, int32_t error, EngineSkipReason reason,
               const std::string& message);
  int32_t OpenFailure(int libzip_error);

  const UnzCommandRecord& record_;
  CallbackChannel channel_;
  std::unique_ptr<zip_t, ZipCloser> archive_;
  Fd base_;
  // The most recently opened folder chain, reused by the next entry.
  std::string cached_folder_;
  Fd cached_fd_;
  std::string password_;
  bool asked_password_ = false;
  uint64_t inflated_total_ = 0;
  unsigned temp_counter_ = 0;
  std::vector<char> buffer_;
  std::vector<char> memory_;  // the entry handed over, reused
};

bool Extractor::Selected(std::string_view name) const {
  if (record_.spec_count <= 0 || record_.specs == nullptr) return true;
  for (int32_t i = 0; i < record_.spec_count; ++i) {
    const char* spec = record_.specs[i].spec;
    if (spec != nullptr && WildcardMatch(spec, name)) return true;
  }
  return false;
}

int32_t Extractor::OpenFailure(int libzip_error) {
  zip_error_t error;
  zip_error_init_with_code(&error, libzip_error);
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  switch (libzip_error) {
    case ZIP_ER_MEMORY:
      channel_.Message(kEngineErrorNoMemory, "Cannot open " + Quoted(record_.archive_name) + ": " + reason);
      return ENGINE_RESULT_NO_MEMORY;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
      channel_.Message(kEngineErrorOpen, "Cannot read " + Quoted(record_.archive_name) + ": " + reason);
      return ENGINE_RESULT_ABORT;
    default:
      // The file is there (checked before), so anything else is its structure.
      channel_.Message(kEngineErrorFormat,
                       Quoted(record_.archive_name) + " is not a valid zip archive: " + reason);
      return ENGINE_RESULT_INVALID_STRUCTURE;
  }
}

int32_t Extractor::Run() {
  if (record_.check != ENGINE_CHECK_VALUE || record_.archive_name == nullptr) {
    channel_.Message(kEngineErrorRecord, "The unzip command record is not valid");
    return ENGINE_RESULT_INVALID_STRUCTURE;
  }
  struct stat archive_stat;
  bool found = ::stat(record_.archive_name, &archive_stat) == 0;
  if (!found || !S_ISREG(archive_stat.st_mode)) {
    channel_.Message(kEngineErrorOpen, "Cannot open " + Quoted(record_.archive_name) + ": " +
                                           (found ? "it is not a file" : std::strerror(errno)));
    return ENGINE_RESULT_ABORT;
  }
  int error = 0;
  archive_.reset(zip_open(record_.archive_name, ZIP_RDONLY, &error));
  if (!archive_) return OpenFailure(error);

  bool test_only = record_.test_only != 0;
  if (!test_only && record_.to_memory == 0) {
    const char* folder = record_.extract_dir != nullptr && record_.extract_dir[0] != '\0'
                             ? record_.extract_dir
                             : ".";
    base_.reset(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base_.valid()) {
      channel_.Message(kEngineErrorWrite, "Cannot open the extract folder " + Quoted(folder) +
                                              ": " + std::strerror(errno));
      return ENGINE_RESULT_ABORT;
    }
  }
  if (record_.password != nullptr) password_ = record_.password;

  std::vector<Entry> entries;
  uint32_t file_count = 0;
  uint64_t total_size = 0;
  zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr || !Selected(name)) continue;
    zip_stat_t stat;
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE)) {
      total_size += stat.size;
    }
    entries.push_back({static_cast<zip_uint64_t>(i), name});
    std::string_view view = entries.back().name;
    if (view.empty() || view.back() != '/') ++file_count;
  }
  buffer_.resize(kReadChunk);

  int32_t done = 0;
  if (channel_.TotalFiles(file_count) && channel_.TotalSize(total_size)) {
    for (const Entry& entry : entries) {
      Outcome outcome = ExtractEntry(entry);
      if (outcome == Outcome::kWritten) ++done;
      if (outcome == Outcome::kStop || channel_.stopped()) break;
    }
  }
  if (channel_.stopped()) return channel_.StopResult();
  channel_.EndOfBatch(static_cast<uint32_t>(done));
  if (channel_.stopped()) return channel_.StopResult();
  return done;
}

Extractor::Outcome Extractor::Skip(const Entry& entry, int32_t error, EngineSkipReason reason,
                                   const std::string& message) {
  if (!message.empty() && !channel_.Message(error, message)) return Outcome::kStop;
  if (!channel_.Skipped(entry.name, error, reason)) return Outcome::kStop;
  return Outcome::kSkipped;
}

Fd Extractor::OpenFolders(const std::vector<std::string_view>& parts, size_t count,
                          std::string& reason) {
  std::string key;
  for (size_t i = 0; i < count; ++i) {
    key.append(parts[i]);
    key.push_back('/');
  }
  if (cached_fd_.valid() && key == cached_folder_) return Fd(dup(cached_fd_.get()));
  Fd current(dup(base_.get()));
  for (size_t i = 0; i < count && current.valid(); ++i) {
    std::string part(parts[i]);
    int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd next(openat(current.get(), part.c_str(), flags));
    if (!next.valid() && errno == ENOENT) {
      if (mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
        reason = "cannot create the folder " + Quoted(part) + ": " + std::strerror(errno);
        return Fd();
      }
      next.reset(openat(current.get(), part.c_str(), flags));
    }
    if (!next.valid()) {
      reason = (errno == ELOOP || errno == ENOTDIR)
                   ? "the path passes through a link or a file named " + Quoted(part)
                   : "cannot open the folder " + Quoted(part) + ": " + std::strerror(errno);
      return Fd();
    }
    current = std::move(next);
  }
  if (!current.valid()) {
    reason = std::strerror(errno);
    return Fd();
  }
  cached_folder_ = key;
  cached_fd_.reset(dup(current.get()));
  return current;
}

zip_file_t* Extractor::OpenEntry(const Entry& entry, const zip_stat_t& stat, Outcome& outcome) {
  bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
  if (encrypted && password_.empty() && !asked_password_ && record_.password_requests > 0) {
    asked_password_ = true;
    password_ = channel_.AskPassword(false, static_cast<uint32_t>(record_.password_requests));
    if (channel_.stopped()) {
      outcome = Outcome::kStop;
      return nullptr;
    }
  }
  if (encrypted && password_.empty()) {
    outcome = Skip(entry, kEngineErrorPassword, kEngineSkipBadPassword,
                   "Skipped " + Quoted(entry.name) + ": no password given");
    return nullptr;
  }
  zip_file_t* file = encrypted ? zip_fopen_index_encrypted(archive_.get(), entry.index, 0,
                                                            password_.c_str())
                               : zip_fopen_index(archive_.get(), entry.index, 0);
  if (file != nullptr) return file;
  zip_error_t* error = zip_get_error(archive_.get());
  int code = zip_error_code_zip(error);
  std::string text = "Skipped " + Quoted(entry.name) + ": " + zip_error_strerror(error);
  zip_error_clear(archive_.get());
  switch (code) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      outcome = Skip(entry, kEngineErrorPassword, kEngineSkipBadPassword, text);
      break;
    case ZIP_ER_COMPNOTSUPP:
      outcome = Skip(entry, kEngineErrorMethod, kEngineSkipCompressionUnknown, text);
      break;
    case ZIP_ER_ENCRNOTSUPP:
      outcome = Skip(entry, kEngineErrorMethod, kEngineSkipNoEncryption, text);
      break;
    case ZIP_ER_MEMORY:
      channel_.Message(kEngineErrorNoMemory, text);
      outcome = Outcome::kStop;
      break;
    default:
      outcome = Skip(entry, kEngineErrorData, kEngineSkipFormatWrong, text);
      break;
  }
  return nullptr;
}

Extractor::Outcome Extractor::CopyData(const Entry& entry, zip_file_t* file, int out,
                                       uint64_t size, std::vector<char>* memory) {
  if (!channel_.NewFile(entry.name, size)) return Outcome::kStop;
  if (memory != nullptr) memory->clear();
  uint64_t entry_bytes = 0;
  for (;;) {
    zip_int64_t got = zip_fread(file, buffer_.data(), buffer_.size());
    if (got < 0) {
      return Skip(entry, kEngineErrorData, kEngineSkipFormatWrong,
                  "Skipped " + Quoted(entry.name) + ": " + zip_file_strerror(file));
    }
    if (got == 0) break;
    // Count what actually inflates; headers may lie about sizes.
    entry_bytes += static_cast<uint64_t>(got);
    inflated_total_ += static_cast<uint64_t>(got);
    if (entry_bytes > ENGINE_MAX_ENTRY_BYTES) {
      return Skip(entry, kEngineErrorTooLarge, kEngineSkipGeneralError,
                  "Skipped " + Quoted(entry.name) +
                      ": it inflates to more than 256 MiB, which no application archive needs");
    }
    if (inflated_total_ > ENGINE_MAX_ARCHIVE_BYTES) {
      Skip(entry, kEngineErrorTooLarge, kEngineSkipGeneralError,
           "Stopped at " + Quoted(entry.name) +
               ": the archive inflates to more than 1 GiB, which no application archive needs");
      return Outcome::kStop;
    }
    if (memory != nullptr) memory->insert(memory->end(), buffer_.data(), buffer_.data() + got);
    if (out >= 0) {
      const char* data = buffer_.data();
      size_t left = static_cast<size_t>(got);
      while (left > 0) {
        ssize_t put = write(out, data, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
          return Skip(entry, kEngineErrorWrite, kEngineSkipGeneralError,
                      "Skipped " + Quoted(entry.name) + ": cannot write: " + std::strerror(errno));
        }
        data += put;
        left -= static_cast<size_t>(put);
      }
    }
    if (!channel_.Progress(static_cast<uint32_t>(got), static_cast<uint32_t>(entry_bytes))) {
      return Outcome::kStop;
    }
  }
  return Outcome::kWritten;
}

Extractor::Outcome Extractor::HandOver(const Entry& entry, const zip_stat_t& stat, uint64_t size) {
  Outcome outcome = Outcome::kSkipped;
  std::unique_ptr<zip_file_t, ZipFileCloser> file(OpenEntry(entry, stat, outcome));
  if (!file) return outcome;
  outcome = CopyData(entry, file.get(), -1, size, &memory_);
  if (outcome != Outcome::kWritten) return outcome;
  // The reader checked the CRC at the end of the data; the size is checked
  // here, so the component only ever sees an entry as the archive holds it.
  if ((stat.valid & ZIP_STAT_SIZE) && memory_.size() != size) {
    return Skip(entry, kEngineErrorData, kEngineSkipFormatWrong,
                "Skipped " + Quoted(entry.name) + ": its data disagree with its size");
  }
  if (!channel_.MemoryEntry(entry.name, memory_.data(), memory_.size())) return Outcome::kStop;
  return Outcome::kWritten;
}

Extractor::Outcome Extractor::ExtractEntry(const Entry& entry) {
  zip_stat_t stat;
  if (zip_stat_index(archive_.get(), entry.index, ZIP_FL_ENC_RAW, &stat) != 0) {
    return Skip(entry, kEngineErrorFormat, kEngineSkipFormatWrong,
                "Skipped " + Quoted(entry.name) + ": its directory entry cannot be read");
  }
  std::vector<std::string_view> parts;
  bool is_folder = false;
  std::string reason;
  if (!SplitEntryName(entry.name, parts, is_folder, reason)) {
    return Skip(entry, kEngineErrorUnsafeName, kEngineSkipGeneralError,
                "Skipped " + Quoted(entry.name) + ": " + reason);
  }
  // Only regular files and folders are written; links, devices and pipes
  // recorded by Unix archivers are reported and left out.
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive_.get(), entry.index, 0, &opsys, &attributes) == 0 &&
      opsys == ZIP_OPSYS_UNIX) {
    mode_t mode = static_cast<mode_t>(attributes >> 16);
    // Some writers store permission bits without a file type: a plain file.
    mode_t type = mode & S_IFMT;
    bool special = type == S_IFLNK || type == S_IFCHR || type == S_IFBLK || type == S_IFIFO ||
                   type == S_IFSOCK;
    if (special) {
      return Skip(entry, kEngineErrorSpecialFile, kEngineSkipGeneralError,
                  "Skipped " + Quoted(entry.name) + ": " +
                      (S_ISLNK(mode) ? "symbolic links are not extracted"
                                     : "special files are not extracted"));
    }
    if (S_ISDIR(mode)) is_folder = true;
  }
  bool test_only = record_.test_only != 0;
  bool keep_folders = record_.dir_names != 0;
  if (is_folder) {
    // Extraction to memory makes no folders: only files are handed over.
    if (test_only || !keep_folders || record_.to_memory != 0) return Outcome::kSkipped;
    Fd folder = OpenFolders(parts, parts.size(), reason);
    if (!folder.valid()) {
      return Skip(entry, kEngineErrorUnsafeName, kEngineSkipGeneralError,
                  "Skipped " + Quoted(entry.name) + ": " + reason);
    }
    return Outcome::kSkipped;  // folders are not counted as files written
  }
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > ENGINE_MAX_ENTRY_BYTES) {
    return Skip(entry, kEngineErrorTooLarge, kEngineSkipGeneralError,
                "Skipped " + Quoted(entry.name) + ": it claims " + std::to_string(stat.size) +
                    " bytes, more than the 256 MiB an application archive may hold");
  }
  uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;

  if (test_only) {
    Outcome outcome = Outcome::kSkipped;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(OpenEntry(entry, stat, outcome));
    if (!file) return outcome;
    return CopyData(entry, file.get(), -1, size);
  }
  if (record_.to_memory != 0) return HandOver(entry, stat, size);

  std::string leaf(parts.back());
  Fd folder = keep_folders ? OpenFolders(parts, parts.size() - 1, reason)
                           : Fd(dup(base_.get()));
  if (!folder.valid()) {
    return Skip(entry, kEngineErrorUnsafeName, kEngineSkipGeneralError,
                "Skipped " + Quoted(entry.name) + ": " + reason);
  }
  struct stat existing;
  bool exists = fstatat(folder.get(), leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    return Skip(entry, kEngineErrorWrite, kEngineSkipGeneralError,
                "Skipped " + Quoted(entry.name) + ": a folder of that name exists");
  }
  bool newer = !exists || !(stat.valid & ZIP_STAT_MTIME) || stat.mtime > existing.st_mtime + 1;
  if (record_.update != 0) {
    if (exists && !newer) return Skip(entry, kEngineErrorNone, kEngineSkipOnFreshen, {});
  } else if (record_.freshen != 0) {
    if (!exists || !newer) return Skip(entry, kEngineErrorNone, kEngineSkipOnFreshen, {});
  } else if (exists && record_.overwrite == 0) {
    return Skip(entry, kEngineErrorNone, kEngineSkipNoOverwrite, {});
  }

  Outcome outcome = Outcome::kSkipped;
  std::unique_ptr<zip_file_t, ZipFileCloser> file(OpenEntry(entry, stat, outcome));
  if (!file) return outcome;

  // A new name is written directly: O_EXCL refuses a file or link planted
  // there meanwhile. An existing file (or a link in its place) is replaced
  // through a temporary name and a rename rather than written through.
  std::string temp_name;
  Fd out;
  if (!exists) {
    out.reset(openat(folder.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  }
  for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
    temp_name = ".tw-unz-" + std::to_string(getpid()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF) + "-" +
                std::to_string(temp_counter_++);
    out.reset(openat(folder.get(), temp_name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid() && errno != EEXIST) break;
  }
  if (!out.valid()) {
    return Skip(entry, kEngineErrorWrite, kEngineSkipGeneralError,
                "Skipped " + Quoted(entry.name) + ": cannot create a file: " + std::strerror(errno));
  }
  outcome = CopyData(entry, file.get(), out.get(), size);
  if (outcome == Outcome::kWritten && (stat.valid & ZIP_STAT_MTIME)) {
    timespec times[2] = {{0, UTIME_OMIT}, {stat.mtime, 0}};
    futimens(out.get(), times);
  }
  if (outcome == Outcome::kWritten && close(out.release()) != 0) {
    outcome = Skip(entry, kEngineErrorWrite, kEngineSkipGeneralError,
                   "Skipped " + Quoted(entry.name) + ": cannot write: " + std::strerror(errno));
  }
  if (outcome == Outcome::kWritten && !temp_name.empty() &&
      renameat(folder.get(), temp_name.c_str(), folder.get(), leaf.c_str()) != 0) {
    outcome = Skip(entry, kEngineErrorWrite, kEngineSkipGeneralError,
                   "Skipped " + Quoted(entry.name) + ": cannot rename into place: " +
                       std::strerror(errno));
  }
  // What this call created goes again when it was not written whole.
  if (outcome != Outcome::kWritten) unlinkat(folder.get(), temp_name.empty() ? leaf.c_str() : temp_name.c_str(), 0);
  return outcome;
}

}  // namespace
}  // namespace tallwick::engine

extern "C" {

ENGINE_EXPORT int32_t UnzEngineExec(const UnzCommandRecord* record) {
  // A null record asks to stop; no call is kept between Executes, so there
  // is nothing to stop.
  if (record == nullptr) return 0;
  try {
    tallwick::engine::Extractor extractor(*record);
    return extractor.Run();
  } catch (const std::bad_alloc&) {
    return ENGINE_RESULT_NO_MEMORY;
  } catch (...) {
    // Nothing may unwind across the C boundary; the caller reports it.
    return ENGINE_RESULT_ABORT;
  }
}

ENGINE_EXPORT int32_t GetUnzEngineVersion(void) { return ENGINE_INTERFACE_VERSION; }
ENGINE_EXPORT int32_t GetUnzEnginePrivVersion(void) {
  return tallwick::engine::kPrivateVersion;
}

}  // extern "C"
