#include "patch/class_rewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "patch/class_file.h"

namespace tallwick {

namespace {

[[noreturn]] void RaiseIo(const char* what, const std::filesystem::path& path, int error) {
  throw std::system_error(error, std::generic_category(), std::string(what) + " " + path.string());
}

// A file opened for update, closed (with its error checked) by Close or, on
// the error path, by the destructor.
class UpdateFile {
 public:
  enum Links { kFollowLinks, kNoLinks };

  explicit UpdateFile(const std::filesystem::path& path, Links links = kFollowLinks) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (links == kNoLinks ? O_NOFOLLOW : 0));
    if (fd_ < 0) RaiseIo("Cannot open", path, errno);
  }
  ~UpdateFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  UpdateFile(const UpdateFile&) = delete;
  UpdateFile& operator=(const UpdateFile&) = delete;

  std::string ReadAll() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) RaiseIo("Cannot read", path_, errno);
    std::string data;
    // One byte more than the size, so that the end shows in the same read.
    data.resize(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    while (true) {
      if (done == data.size()) data.resize(data.size() + 4096);  // grew meanwhile
      const ssize_t n = ::read(fd_, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseIo("Cannot read", path_, errno);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    data.resize(done);
    return data;
  }

  // Writes `data` at `offset`, having first reserved the file's new size, so
  // that a full disk fails before any byte changes.
  void WriteAt(size_t offset, std::string_view data) {
    const off_t end = static_cast<off_t>(offset + data.size());
    if (const int error = ::posix_fallocate(fd_, 0, end); error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      RaiseIo("Cannot write", path_, error);
    }
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseIo("Cannot write", path_, errno);
      }
      done += static_cast<size_t>(n);
    }
  }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) RaiseIo("Cannot close", path_, errno);
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// A base class the pass retargets and the generated class that replaces it.
struct RetargetPair {
  std::string_view base;
  std::string_view generated;
  Retarget kind;
};
constexpr RetargetPair kRetargetPairs[] = {
    {kCanvasClassName, kFullCanvasClassName, Retarget::kCanvas},
    {kGameCanvasClassName, kFullGameCanvasClassName, Retarget::kGameCanvas},
};

bool IsConstructorRef(const ClassFile& file, uint16_t index, std::string_view owner_name) {
  const ConstantEntry* e = file.Entry(index);
  if (e == nullptr || e->tag != ConstantTag::kMethodref) return false;
  const auto owner = file.ClassName(file.FirstIndex(index));
  if (!owner || *owner != owner_name) return false;
  const uint16_t name_and_type = file.SecondIndex(index);
  const ConstantEntry* nt = file.Entry(name_and_type);
  if (nt == nullptr || nt->tag != ConstantTag::kNameAndType) return false;
  const auto name = file.Utf8(file.FirstIndex(name_and_type));
  return name && *name == "<init>";
}

}  // namespace

bool FileContains(const std::filesystem::path& path, std::string_view pattern) {
  UpdateFile file(path);
  const std::string data = file.ReadAll();
  file.Close();
  return data.size() >= pattern.size() && data.find(pattern) != std::string::npos;
}

std::set<std::string> ClassNamesWithPrefix(std::string_view bytes, std::string_view prefix) {
  // Constant-pool texts are length-prefixed and followed by a tag byte
  // below 0x20, and descriptors end names with ';', so a name ends at the
  // first byte that cannot be part of one.
  auto name_byte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '$';
  };
  std::set<std::string> names;
  if (prefix.empty()) return names;
  for (size_t at = bytes.find(prefix); at != std::string_view::npos; at = bytes.find(prefix, at + 1)) {
    size_t end = at + prefix.size();
    while (end < bytes.size() && name_byte(bytes[end])) ++end;
    names.emplace(bytes.substr(at, end - at));
  }
  return names;
}

std::set<std::string> FileClassNamesWithPrefix(const std::filesystem::path& path, std::string_view prefix) {
  UpdateFile file(path);
  const std::string data = file.ReadAll();
  file.Close();
  return ClassNamesWithPrefix(data, prefix);
}

std::optional<std::string> RetargetCanvasClassBytes(std::string_view bytes, Retarget* kind) {
  using class_bytes::AppendU16;
  using class_bytes::WriteU16;

  if (kind != nullptr) *kind = Retarget::kNone;
  // A class that extends a canvas holds its name; most classes hold neither
  // name and need no parsing.
  if (bytes.find(kCanvasClassName) == std::string_view::npos &&
      bytes.find(kGameCanvasClassName) == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<ClassFile> file = ClassFile::Parse(bytes);
  if (!file) return std::nullopt;
  const auto super_name = file->ClassName(file->super_class());
  if (!super_name) return std::nullopt;
  const RetargetPair* pair = nullptr;
  for (const RetargetPair& p : kRetargetPairs) {
    if (*super_name == p.base) pair = &p;
  }
  if (pair == nullptr) return std::nullopt;
  // A generated class extends its base itself; retargeting it would make it
  // its own superclass.
  const auto this_name = file->ClassName(file->this_class());
  if (this_name && *this_name == pair->generated) return std::nullopt;

  uint32_t count = file->pool_count();
  std::string appended;
  uint16_t name_index = file->FindUtf8(pair->generated);
  uint16_t class_index = name_index != 0 ? file->FindClass(name_index) : 0;
  if (name_index == 0) {
    name_index = static_cast<uint16_t>(count++);
    appended.push_back(static_cast<char>(ConstantTag::kUtf8));
    AppendU16(appended, static_cast<uint16_t>(pair->generated.size()));
    appended.append(pair->generated);
  }
  if (class_index == 0) {
    class_index = static_cast<uint16_t>(count++);
    appended.push_back(static_cast<char>(ConstantTag::kClass));
    AppendU16(appended, name_index);
  }
  if (count > 0xFFFF) throw std::length_error("The constant pool has no room for the full-screen canvas");

  std::string out(bytes);
  WriteU16(out, file->super_class_offset(), class_index);
  for (uint32_t i = 1; i < file->pool_count(); ++i) {
    const uint16_t index = static_cast<uint16_t>(i);
    if (IsConstructorRef(*file, index, pair->base)) WriteU16(out, file->Entry(index)->offset + 1, class_index);
  }
  WriteU16(out, ClassFile::kPoolCountOffset, static_cast<uint16_t>(count));
  out.insert(file->pool_end(), appended);
  if (kind != nullptr) *kind = pair->kind;
  return out;
}

Retarget RetargetCanvasClassFile(const std::filesystem::path& path) {
  UpdateFile file(path, UpdateFile::kNoLinks);
  const std::string data = file.ReadAll();
  Retarget kind = Retarget::kNone;
  const std::optional<std::string> retargeted = RetargetCanvasClassBytes(data, &kind);
  if (retargeted) {
    // The file only grows and its first bytes never change: write from the
    // first byte that may differ.
    const size_t from = ClassFile::kPoolCountOffset;
    file.WriteAt(from, std::string_view(*retargeted).substr(from));
  }
  file.Close();
  return kind;
}

bool RetargetCanvasClass(const std::filesystem::path& path) { return RetargetCanvasClassFile(path) != Retarget::kNone; }

bool ReplaceInFile(const std::filesystem::path& path, std::string_view search, std::string_view replacement) {
  if (search != kCanvasClassName || replacement != kFullCanvasClassName) {
    throw std::invalid_argument("ReplaceInFile supports only the canvas retarget");
  }
  return RetargetCanvasClass(path);
}

}  // namespace tallwick
