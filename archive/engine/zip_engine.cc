// The packing engine library. Collects the files the specifications match,
// orders the entries (manifest first, then sorted paths) and writes them with
// libzip, which builds the new archive in a temporary file beside the target
// and renames it into place only when it is complete. File data is fed
// through a source of our own so that progress and cancel reach the caller
// while each file is compressed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/engine/engine_support.h"
#include "archive/engine/entry_copy.h"
#include "archive/engine/records.h"

namespace tallwick::engine {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kPrivateVersion = 1780001;
constexpr size_t kReadChunk = 256 * 1024;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// One entry of the new archive. A plain string for the path: an fs::path
// keeps a list of its components, several hundred bytes per entry.
struct Item {
  // kCopied: a file whose bytes an entry of the copy-from archive holds.
  enum class Kind { kFile, kFolder, kKept, kCopied } kind = Kind::kFile;
  std::string path;        // kFile, kCopied: the file to read
  uint64_t size = 0;
  std::time_t mtime = 0;
  mode_t mode = 0;
  zip_uint64_t old_index = 0;  // kKept: index in the existing archive
  std::string password;    // kFile: encrypt with this when not empty
  CopiedEntry copied;      // kCopied: the entry taken as it is
};

// Manifest folder and manifest first, then plain byte order of the names.
// Only the exact names count: a runtime looks the manifest up by these bytes,
// so a "meta-inf/" variant is an ordinary entry.
int Rank(const std::string& name) {
  if (name == "META-INF/") return 0;
  if (name == "META-INF/MANIFEST.MF") return 1;
  return 2;
}

bool EntryOrder(const std::string& a, const std::string& b) {
  int rank_a = Rank(a), rank_b = Rank(b);
  if (rank_a != rank_b) return rank_a < rank_b;
  return a < b;
}

struct NameOrder {
  bool operator()(const std::string& a, const std::string& b) const { return EntryOrder(a, b); }
};

// State of a file source while libzip reads it during zip_close.
struct FileSource {
  CallbackChannel* channel;
  std::string name;
  std::string path;
  uint64_t size;
  std::time_t mtime;
  int fd = -1;
  uint64_t read_so_far = 0;
  zip_error_t error;
};

zip_int64_t FileSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<FileSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // Between files is a good place to honour a cancel.
      if (!source->channel->NewFile(source->name, source->size)) {
        zip_error_set(&source->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      // A file swapped for a link since it was found is not followed.
      source->fd = open(source->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (source->fd < 0) {
        zip_error_set(&source->error, ZIP_ER_OPEN, errno);
        return -1;
      }
      source->read_so_far = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      ssize_t got;
      do {
        got = read(source->fd, data, std::min<zip_uint64_t>(length, kReadChunk));
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        zip_error_set(&source->error, ZIP_ER_READ, errno);
        return -1;
      }
      source->read_so_far += static_cast<uint64_t>(got);
      if (got > 0 && !source->channel->Progress(static_cast<uint32_t>(got),
                                                static_cast<uint32_t>(source->read_so_far))) {
        zip_error_set(&source->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      return got;
    }
    case ZIP_SOURCE_CLOSE:
      if (source->fd >= 0) close(source->fd);
      source->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = source->size;
      stat->mtime = source->mtime;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      if (source->fd >= 0) close(source->fd);
      zip_error_fini(&source->error);
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// One Execute of the zip library.
class Packer {
 public:
  explicit Packer(const ZipCommandRecord& record)
      : record_(record), channel_(record.callback, record.caller, true) {}

  int32_t Run();

 private:
  // Adds the files one specification line matches to `found_`.
  bool Collect(const ZipFileSpecEntry& spec);
  bool Walk(const fs::path& folder, std::string_view pattern, bool recurse, bool all_files,
            const ZipFileSpecEntry& spec);
  bool ConsiderFile(const fs::path& path, const ZipFileSpecEntry& spec);
  // Reports a file that is left out; false once the caller asked to stop.
  bool NotPacked(const fs::path& path, int32_t error, const std::string& reason);
  void AddFolderEntries(const std::string& name, std::time_t mtime);
  bool Excluded(const std::string& name) const;
  std::string EntryName(const fs::path& path) const;
  bool Write(std::map<std::string, Item, NameOrder>& items);
  zip_int64_t AddItem(zip_t* archive, const std::string& name, const Item& item);
  bool OpenCopySource();
  // Marks the files found whose bytes the copy-from archive holds.
  bool MatchCopySource();
  // The entries of the copy-from archive that no file gives and no mask of
  // the record's copy_all_but names, taken as they are.
  bool TakeOtherEntries();
  zip_int64_t AddCopied(zip_t* archive, const std::string& name, const Item& item);

  const ZipCommandRecord& record_;
  CallbackChannel channel_;
  fs::path root_;
  std::string suffixes_;
  std::time_t from_date_ = -1;
  std::map<std::string, Item, NameOrder> found_;
  std::unique_ptr<zip_t, ZipCloser> old_;
  // The archive unchanged files are copied from, when the record names one.
  std::unique_ptr<zip_t, ZipCloser> copy_source_;
  // The existing archive's identity, so that it never packs itself.
  std::optional<std::pair<dev_t, ino_t>> archive_id_;
  std::string add_password_;
  bool asked_password_ = false;
};

std::string Packer::EntryName(const fs::path& path) const {
  if (record_.no_dir_names != 0) return path.filename().string();
  std::string rel = path.lexically_relative(root_).generic_string();
  if (rel.empty() || rel.compare(0, 2, "..") == 0) {
    // Outside the root: the path without its leading slash.
    rel = path.lexically_normal().relative_path().generic_string();
  }
  return rel;
}

bool Packer::Excluded(const std::string& name) const {
  if (record_.excludes == nullptr) return false;
  std::string_view base = name;
  if (size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  for (int32_t i = 0; i < record_.exclude_count; ++i) {
    const char* pattern = record_.excludes[i];
    if (pattern != nullptr && (WildcardMatch(pattern, name) || WildcardMatch(pattern, base))) {
      return true;
    }
  }
  return false;
}

void Packer::AddFolderEntries(const std::string& name, std::time_t mtime) {
  if (record_.no_dir_entries != 0 || record_.no_dir_names != 0) return;
  for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    std::string folder = name.substr(0, slash + 1);
    if (found_.count(folder) != 0) continue;
    Item item;
    item.kind = Item::Kind::kFolder;
    struct stat st;
    item.mtime = ::stat((root_ / folder).c_str(), &st) == 0 ? st.st_mtime : mtime;
    found_.emplace(folder, item);
  }
}

bool Packer::NotPacked(const fs::path& path, int32_t error, const std::string& reason) {
  std::string name = EntryName(path);
  if (name.empty() || name == ".") name = path.string();  // the root folder itself
  if (!channel_.Message(error, "Skipped " + Quoted(name) + ": " + reason)) return false;
  return channel_.Skipped(name, error, kEngineSkipGeneralError);
}

bool Packer::ConsiderFile(const fs::path& path, const ZipFileSpecEntry& spec) {
  // Links are never followed: what they point to is not part of the folder.
  struct stat st;
  const bool found = ::lstat(path.c_str(), &st) == 0;
  const int stat_error = errno;
  std::string name = EntryName(path);
  if (name.empty() || Excluded(name)) return true;
  if (!found) {
    return NotPacked(path, kEngineErrorOpen, std::string("it cannot be read: ") + std::strerror(stat_error));
  }
  if (S_ISDIR(st.st_mode)) return true;  // folders are walked, not packed as files
  if (S_ISLNK(st.st_mode)) return NotPacked(path, kEngineErrorSpecialFile, "links are not packed");
  if (!S_ISREG(st.st_mode)) return NotPacked(path, kEngineErrorSpecialFile, "special files are not packed");
  if (archive_id_ && archive_id_->first == st.st_dev && archive_id_->second == st.st_ino) return true;
  if (record_.date_filter != 0 && from_date_ >= 0 && st.st_mtime < from_date_) return true;
  if (old_ && (record_.freshen != 0 || record_.update != 0)) {
    zip_int64_t index = zip_name_locate(old_.get(), name.c_str(), ZIP_FL_ENC_RAW);
    if (index >= 0) {
      zip_stat_t old_stat;
      if (zip_stat_index(old_.get(), static_cast<zip_uint64_t>(index), 0, &old_stat) == 0 &&
          (old_stat.valid & ZIP_STAT_MTIME) && st.st_mtime <= old_stat.mtime + 1) {
        return true;  // the archived copy is as new
      }
    } else if (record_.freshen != 0) {
      return true;  // freshen replaces, never adds
    }
  } else if (record_.freshen != 0) {
    return true;
  }
  if (access(path.c_str(), R_OK) != 0) {
    return NotPacked(path, kEngineErrorOpen, std::string("it cannot be read: ") + std::strerror(errno));
  }
  Item item;
  item.kind = Item::Kind::kFile;
  item.path = path.string();
  item.size = static_cast<uint64_t>(st.st_size);
  item.mtime = st.st_mtime;
  item.mode = st.st_mode & 07777;
  int32_t encrypt = spec.encrypt;
  if (encrypt != 0) {
    std::string password = spec.password != nullptr ? spec.password : "";
    if (password.empty()) {
      if (add_password_.empty() && !asked_password_) {
        asked_password_ = true;
        add_password_ = channel_.AskPassword(true, 1);
        if (channel_.stopped()) return false;
      }
      password = add_password_;
    }
    if (password.empty()) {
      channel_.Message(kEngineErrorPassword,
                       "Skipped " + Quoted(name) + ": encryption asked for but no password given");
      return channel_.Skipped(name, kEngineErrorPassword, kEngineSkipBadPassword);
    }
    item.password = password;
  }
  AddFolderEntries(name, st.st_mtime);
  found_[name] = std::move(item);
  return channel_.Tick();
}

bool Packer::Walk(const fs::path& folder, std::string_view pattern, bool recurse, bool all_files,
                  const ZipFileSpecEntry& spec) {
  std::error_code ec;
  std::vector<fs::path> files, folders;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    // Folders reached through links are not walked: no loops, no escapes.
    if (it->is_directory(kind_ec) && !it->is_symlink(kind_ec)) {
      folders.push_back(it->path());
    } else if (WildcardMatch(pattern, it->path().filename().string())) {
      files.push_back(it->path());
    }
  }
  if (ec) {
    // Its files cannot be found, so none of them is packed.
    return NotPacked(folder, kEngineErrorOpen, "the folder cannot be listed: " + ec.message());
  }
  for (const fs::path& file : files) {
    if (!ConsiderFile(file, spec)) return false;
  }
  if (!recurse) return true;
  for (const fs::path& sub : folders) {
    if (all_files && record_.no_dir_entries == 0 && record_.no_dir_names == 0) {
      // Keep empty folders too when every file is wanted.
      std::string name = EntryName(sub) + "/";
      if (!Excluded(name)) AddFolderEntries(name, 0);
    }
    if (!Walk(sub, pattern, recurse, all_files, spec)) return false;
  }
  return true;
}

bool Packer::Collect(const ZipFileSpecEntry& spec) {
  if (spec.spec == nullptr || spec.spec[0] == '\0') return true;
  std::string text = spec.spec;
  fs::path full = fs::path(text).is_absolute() ? fs::path(text) : root_ / text;
  bool recurse = spec.recurse != 0;
  std::error_code ec;
  if (fs::is_directory(full, ec)) {
    return Walk(full, "*", true, true, spec);
  }
  fs::path folder = full.parent_path();
  std::string pattern = full.filename().string();
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  if (!wild) {
    if (!recurse) return ConsiderFile(full, spec);
  }
  return Walk(folder, pattern, recurse, pattern == "*.*" || pattern == "*", spec);
}

zip_int64_t Packer::AddItem(zip_t* archive, const std::string& name, const Item& item) {
  zip_int64_t index = -1;
  uint16_t dos_time = 0, dos_date = 0;
  ToDosTime(item.mtime, dos_time, dos_date);
  switch (item.kind) {
    case Item::Kind::kFolder: {
      index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_GUESS);
      if (index < 0) return -1;
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       (static_cast<zip_uint32_t>(S_IFDIR | 0755) << 16) | 0x10);
      break;
    }
    case Item::Kind::kKept: {
      zip_source_t* source = zip_source_zip(archive, old_.get(), item.old_index, 0, 0, -1);
      if (source == nullptr) return -1;
      index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
      if (index < 0) {
        zip_source_free(source);
        return -1;
      }
      zip_stat_t stat;
      if (zip_stat_index(old_.get(), item.old_index, 0, &stat) == 0 &&
          (stat.valid & ZIP_STAT_COMP_METHOD)) {
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 stat.comp_method == ZIP_CM_STORE ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
      }
      zip_uint8_t opsys;
      zip_uint32_t attributes;
      if (zip_file_get_external_attributes(old_.get(), item.old_index, 0, &opsys, &attributes) == 0) {
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, opsys,
                                         attributes);
      }
      break;
    }
    case Item::Kind::kCopied:
      index = AddCopied(archive, name, item);
      if (index < 0) return -1;
      break;
    case Item::Kind::kFile: {
      auto* state = new FileSource{&channel_, name, item.path, item.size, item.mtime, -1, 0, {}};
      zip_error_init(&state->error);
      zip_source_t* source = zip_source_function(archive, FileSourceCallback, state);
      if (source == nullptr) {
        zip_error_fini(&state->error);
        delete state;
        return -1;
      }
      index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
      if (index < 0) {
        zip_source_free(source);
        return -1;
      }
      zip_uint64_t at = static_cast<zip_uint64_t>(index);
      int level = std::clamp(record_.level, 0, 9);
      bool store = level == 0 || item.size == 0 || HasStoreSuffix(suffixes_, name);
      if (zip_set_file_compression(archive, at, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                   store ? 0 : static_cast<zip_uint32_t>(level)) != 0) {
        return -1;
      }
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFREG | item.mode) << 16);
      if (!item.password.empty() &&
          zip_file_set_encryption(archive, at, ZIP_EM_TRAD_PKWARE, item.password.c_str()) != 0) {
        return -1;
      }
      break;
    }
  }
  if (zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), dos_time, dos_date, 0) != 0) {
    return -1;
  }
  return index;
}

bool Packer::OpenCopySource() {
  if (record_.copy_from == nullptr || record_.copy_from[0] == '\0') return true;
  int error = 0;
  copy_source_.reset(zip_open(record_.copy_from, ZIP_RDONLY, &error));
  if (!copy_source_) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    channel_.Message(kEngineErrorOpen,
                     "Cannot read " + Quoted(record_.copy_from) + ": " + zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
  }
  return true;
}

bool Packer::MatchCopySource() {
  if (!copy_source_) return true;
  EntryMatcher matcher(copy_source_.get());
  for (auto& [name, item] : found_) {
    if (item.kind != Item::Kind::kFile || !item.password.empty()) continue;
    MatchResult result = matcher.Match(name, item.path);
    switch (result.match) {
      case EntryMatch::kSame:
        item.kind = Item::Kind::kCopied;
        item.copied = result.entry;
        break;
      case EntryMatch::kDiffers:
        break;
      case EntryMatch::kDamaged:
        // A damaged entry in the archive the files came from: the caller
        // must hear of it before anything is replaced.
        channel_.Message(kEngineErrorData, "Cannot copy " + Quoted(name) + " from " +
                                               Quoted(record_.copy_from) + ": " + result.reason);
        return false;
      case EntryMatch::kFileError:
        channel_.Message(kEngineErrorOpen, "Cannot read " + Quoted(item.path) + ": " + result.reason);
        return false;
    }
    if (!channel_.Tick()) return false;
  }
  return true;
}

// The masks of a ':'-separated list; none for a null or empty one.
std::vector<std::string> SplitMasks(const char* text) {
  std::vector<std::string> masks;
  if (text == nullptr) return masks;
  std::string_view list = text;
  for (size_t start = 0; start <= list.size();) {
    size_t end = std::min(list.find(':', start), list.size());
    if (end > start) masks.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return masks;
}

bool Packer::TakeOtherEntries() {
  if (!copy_source_ || record_.copy_all_but == nullptr || record_.copy_all_but[0] == '\0') return true;
  const std::vector<std::string> masks = SplitMasks(record_.copy_all_but);
  const std::vector<std::string> checked = SplitMasks(record_.copy_checked);
  auto matches = [](const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& m) { return WildcardMatch(m, name); });
  };
  zip_int64_t count = zip_get_num_entries(copy_source_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(copy_source_.get(), index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) {
      channel_.Message(kEngineErrorData, "Cannot read the entry names of " + Quoted(record_.copy_from) + ": " +
                                             zip_strerror(copy_source_.get()));
      return false;
    }
    std::string name = raw;
    if (found_.count(name) != 0 || Excluded(name)) continue;
    if (matches(masks, name)) continue;
    // What extraction would refuse is refused here too: a copied entry must
    // not carry into the new archive a name or a kind of file that no
    // extraction may write.
    std::vector<std::string_view> parts;
    bool is_folder = false;
    std::string refusal;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    const bool unix_attributes =
        zip_file_get_external_attributes(copy_source_.get(), index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX;
    const mode_t type = unix_attributes ? static_cast<mode_t>(attributes >> 16) & S_IFMT : 0;
    if (!SplitEntryName(name, parts, is_folder, refusal)) {
      channel_.Message(kEngineErrorUnsafeName, "Cannot copy " + Quoted(name) + ": " + refusal);
      return false;
    }
    if (type == S_IFLNK || type == S_IFCHR || type == S_IFBLK || type == S_IFIFO || type == S_IFSOCK) {
      channel_.Message(kEngineErrorSpecialFile, "Cannot copy " + Quoted(name) + ": links and special files are not copied");
      return false;
    }
    zip_stat_t stat;
    std::time_t mtime = zip_stat_index(copy_source_.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME)
                            ? stat.mtime
                            : 0;
    Item item;
    item.mtime = mtime;
    if (is_folder || type == S_IFDIR) {
      if (record_.no_dir_entries != 0) continue;
      item.kind = Item::Kind::kFolder;
      if (name.back() != '/') name += '/';
      if (found_.count(name) != 0) continue;
    } else if (CopyableEntry(copy_source_.get(), index, item.copied)) {
      if (matches(checked, name)) {
        item.copied.unchecked = false;
        item.copied.checked_by_caller = true;
      }
      item.kind = Item::Kind::kCopied;
      item.mode = type == S_IFREG ? static_cast<mode_t>(attributes >> 16) & 0777 : 0644;
      item.size = item.copied.size;
    } else {
      // Encrypted, or packed by a method not copied as it is: without a file
      // of it the new archive would lack it.
      channel_.Message(kEngineErrorData, "Cannot copy " + Quoted(name) + " from " + Quoted(record_.copy_from) +
                                             ": it is encrypted, too large or packed by a method that is not copied");
      return false;
    }
    AddFolderEntries(name, mtime);
    found_.emplace(name, std::move(item));
    if (!channel_.Tick()) return false;
  }
  return true;
}

zip_int64_t Packer::AddCopied(zip_t* archive, const std::string& name, const Item& item) {
  zip_source_t* source = NewCopySource(archive, copy_source_.get(), item.copied, name, &channel_);
  if (source == nullptr) return -1;
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    return -1;
  }
  zip_uint64_t at = static_cast<zip_uint64_t>(index);
  // The entry's own method, so that libzip takes the data as they are.
  if (zip_set_file_compression(archive, at, item.copied.method, 0) != 0) return -1;
  zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(S_IFREG | item.mode) << 16);
  return index;
}

bool Packer::Write(std::map<std::string, Item, NameOrder>& items) {
  int error = 0;
  // Truncate: the entries are rebuilt in order; kept ones are copied from the
  // old archive, which stays open (and intact) until the rename.
  std::unique_ptr<zip_t, ZipCloser> archive(
      zip_open(record_.archive_name, ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    channel_.Message(kEngineErrorWrite,
                     "Cannot create " + Quoted(record_.archive_name) + ": " + zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
  }
  for (auto& [name, item] : items) {
    if (AddItem(archive.get(), name, item) < 0) {
      channel_.Message(kEngineErrorWrite, "Cannot add " + Quoted(name) + ": " +
                                              zip_strerror(archive.get()));
      return false;
    }
  }
  if (zip_close(archive.get()) != 0) {
    if (!channel_.stopped()) {
      channel_.Message(kEngineErrorWrite, "Cannot write " + Quoted(record_.archive_name) + ": " +
                                              zip_strerror(archive.get()));
    }
    return false;  // libzip removed its temporary file; the target is untouched
  }
  archive.release();  // closed
  return true;
}

int32_t Packer::Run() {
  if (record_.check != ENGINE_CHECK_VALUE || record_.version != ENGINE_INTERFACE_VERSION ||
      record_.archive_name == nullptr || record_.archive_name[0] == '\0' ||
      (record_.spec_count > 0 && record_.specs == nullptr)) {
    channel_.Message(kEngineErrorRecord, "The zip command record is not valid");
    return ENGINE_RESULT_INVALID_STRUCTURE;
  }
  root_ = record_.root_dir != nullptr && record_.root_dir[0] != '\0' ? fs::path(record_.root_dir)
                                                                     : fs::path(".");
  root_ = root_.lexically_normal();
  // "/a/b/" and "/a/b" name the same root; relative names need the latter.
  if (!root_.has_filename() && root_ != root_.root_path()) root_ = root_.parent_path();
  if (record_.store_suffixes != nullptr) suffixes_ = record_.store_suffixes;
  if (record_.date_filter != 0) from_date_ = ParseFromDate(record_.from_date);

  struct stat archive_stat;
  if (::stat(record_.archive_name, &archive_stat) == 0) {
    archive_id_.emplace(archive_stat.st_dev, archive_stat.st_ino);
    int error = 0;
    old_.reset(zip_open(record_.archive_name, ZIP_RDONLY, &error));
    if (!old_) {
      // Never replace a file that is not an archive we can read.
      channel_.Message(kEngineErrorFormat,
                       "Cannot update " + Quoted(record_.archive_name) + ": it is not a readable zip archive");
      return ENGINE_RESULT_INVALID_STRUCTURE;
    }
  }

  if (!OpenCopySource()) return ENGINE_RESULT_ABORT;

  for (int32_t i = 0; i < record_.spec_count; ++i) {
    if (!Collect(record_.specs[i])) break;
  }
  if (channel_.stopped()) return channel_.StopResult();
  if (!MatchCopySource() || !TakeOtherEntries()) {
    return channel_.stopped() ? channel_.StopResult() : ENGINE_RESULT_ABORT;
  }

  std::map<std::string, Item, NameOrder> items;
  uint32_t file_count = 0;
  uint64_t total_size = 0;
  for (const auto& [name, item] : found_) {
    if (item.kind == Item::Kind::kFile || item.kind == Item::Kind::kCopied) {
      ++file_count;
      total_size += item.size;
    }
  }
  if (old_) {
    zip_int64_t count = zip_get_num_entries(old_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(old_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (name == nullptr || found_.count(name) != 0) continue;
      Item kept;
      kept.kind = Item::Kind::kKept;
      kept.old_index = static_cast<zip_uint64_t>(i);
      zip_stat_t stat;
      if (zip_stat_index(old_.get(), kept.old_index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME)) {
        kept.mtime = stat.mtime;
      }
      items.emplace(name, kept);
    }
  }
  // Moved, not copied: found_ is not needed again.
  items.insert(std::make_move_iterator(found_.begin()), std::make_move_iterator(found_.end()));
  found_.clear();

  if (!channel_.TotalFiles(file_count) || !channel_.TotalSize(total_size)) {
    return channel_.StopResult();
  }
  if (items.empty()) {
    channel_.Message(kEngineErrorNone, "Nothing to add");
    if (channel_.stopped()) return channel_.StopResult();
    channel_.EndOfBatch(0);
    return channel_.stopped() ? channel_.StopResult() : 0;
  }
  bool written = Write(items);
  old_.reset();
  copy_source_.reset();
  if (channel_.stopped()) return channel_.StopResult();
  if (!written) return ENGINE_RESULT_ABORT;

  if (record_.move != 0) {
    for (const auto& [name, item] : items) {
      bool from_file = (item.kind == Item::Kind::kFile || item.kind == Item::Kind::kCopied) && !item.path.empty();
      if (from_file && unlink(item.path.c_str()) != 0) {
        channel_.Message(kEngineErrorWrite, "Cannot delete " + Quoted(item.path) +
                                                " after adding it: " + std::strerror(errno));
      }
    }
  }
  if (record_.archive_time != 0) {
    std::time_t newest = 0;
    for (const auto& [name, item] : items) newest = std::max(newest, item.mtime);
    timespec times[2] = {{0, UTIME_OMIT}, {newest, 0}};
    utimensat(AT_FDCWD, record_.archive_name, times, 0);
  }
  channel_.EndOfBatch(file_count);
  if (channel_.stopped()) return channel_.StopResult();
  return static_cast<int32_t>(file_count);
}

}  // namespace
}  // namespace tallwick::engine

extern "C" {

ENGINE_EXPORT int32_t ZipEngineExec(const ZipCommandRecord* record) {
  // A null record asks to stop; no call is kept between Executes, so there
  // is nothing to stop.
  if (record == nullptr) return 0;
  try {
    tallwick::engine::Packer packer(*record);
    return packer.Run();
  } catch (const std::bad_alloc&) {
    return ENGINE_RESULT_NO_MEMORY;
  } catch (...) {
    // Nothing may unwind across the C boundary; the caller reports it.
    return ENGINE_RESULT_ABORT;
  }
}

ENGINE_EXPORT int32_t GetZipEngineVersion(void) { return ENGINE_INTERFACE_VERSION; }
ENGINE_EXPORT int32_t GetZipEnginePrivVersion(void) {
  return tallwick::engine::kPrivateVersion;
}

}  // extern "C"
