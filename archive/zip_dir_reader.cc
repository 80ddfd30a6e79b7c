#include "archive/zip_dir_reader.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "archive/shown_name.h"

namespace tallwick::archive {
namespace {

// The end record and its comment lie within this many bytes of the end.
constexpr size_t kMaxEndSearch = EndOfCentralDirectory::kSize + 0xFFFF;
constexpr uint64_t k4GiB = uint64_t{1} << 32;
// Bytes after the archive that some writers pad with and that are no sign of
// damage: fewer than this many, each below '/'.
constexpr size_t kPaddingLimit = 512;
constexpr uint8_t kPaddingByteLimit = '/';

// ZIP64 end-of-central-directory locator and record.
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kZip64LocatorSize = 20;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr size_t kZip64EndSize = 56;  // without extensible data
// The ZIP64 extended-information extra field.
constexpr uint16_t kZip64ExtraTag = 0x0001;
constexpr uint32_t kEscape32 = 0xFFFFFFFF;
// A local file header before its name and extra field.
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr size_t kLocalHeaderSize = 30;

constexpr uint8_t kHostMsDos = 0;
constexpr uint8_t kHostOs2Hpfs = 6;
constexpr uint8_t kHostNtfs = 11;

// A regular file read by position. The directory is read record by record,
// a few bytes at a time: small reads are served from a window of the file
// read at once, so a listing costs a few system calls, not several per entry.
class FileZipSource : public ZipSource {
 public:
  FileZipSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileZipSource() override { ::close(fd_); }
  FileZipSource(const FileZipSource&) = delete;
  FileZipSource& operator=(const FileZipSource&) = delete;

  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t offset, size_t length, char* out) override {
    if (length > kWindow) return ReadDirect(offset, length, out);
    if (offset < window_start_ || offset - window_start_ + length > window_.size()) {
      window_.resize(kWindow);
      window_.resize(ReadDirect(offset, kWindow, window_.data()));
      window_start_ = offset;
    }
    const size_t available = std::min<uint64_t>(length, window_.size() - (offset - window_start_));
    std::memcpy(out, window_.data() + (offset - window_start_), available);
    return available;
  }

 private:
  static constexpr size_t kWindow = 64 * 1024;

  size_t ReadDirect(uint64_t offset, size_t length, char* out) {
    size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  int fd_;
  uint64_t size_;
  std::vector<char> window_;
  uint64_t window_start_ = 0;
};

// CP437 to UTF-8 through iconv; one per listing, so readers never share a
// conversion state.
class Cp437ToUtf8 {
 public:
  Cp437ToUtf8() = default;
  ~Cp437ToUtf8() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Cp437ToUtf8(const Cp437ToUtf8&) = delete;
  Cp437ToUtf8& operator=(const Cp437ToUtf8&) = delete;

  std::string Convert(const std::string& in) {
    if (in.empty()) return in;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      cd_ = iconv_open("UTF-8", "CP437");
      if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("CP437 names cannot be converted: " +
                                 std::string(std::strerror(errno)));
      }
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Every CP437 byte becomes at most three UTF-8 bytes.
    std::string out(in.size() * 3, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
      throw std::runtime_error("CP437 name conversion failed: " +
                               std::string(std::strerror(errno)));
    }
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

bool ReadsAsOem(const ZipDirEntry& entry, CodePage code_page) {
  if (entry.flags & ZipDirEntry::kFlagUtf8) return false;
  switch (code_page) {
    case CodePage::cpOEM:
      return true;
    case CodePage::cpNone:
      return false;
    case CodePage::cpAuto:
      break;
  }
  uint8_t host = entry.host_system();
  return host == kHostMsDos || host == kHostOs2Hpfs ||
         (host == kHostNtfs && entry.made_by_version() == 50);
}

// A name with nothing after its last separator names a folder only.
bool HasFilePart(std::string_view name) {
  return !name.empty() && name.back() != '/' && name.back() != ':';
}

// Reads exactly `length` bytes at `offset`; false on a short read.
bool ReadExact(ZipSource& source, uint64_t offset, size_t length, std::string* out) {
  out->resize(length);
  if (length == 0) return true;
  if (offset > source.Size() || source.Size() - offset < length) return false;
  return source.ReadAt(offset, length, out->data()) == length;
}

uint64_t DecodeLe64(const char* p) {
  return static_cast<uint64_t>(DecodeLe32(p)) | static_cast<uint64_t>(DecodeLe32(p + 4)) << 32;
}

// Compressed size and local header offset of an entry, taken from its ZIP64
// extra field where the header holds the escape value.
void Zip64Values(const ZipDirEntry& entry, uint64_t* compressed, uint64_t* local_offset) {
  *compressed = entry.compressed_size;
  *local_offset = entry.local_header_offset;
  if (entry.compressed_size != kEscape32 && entry.local_header_offset != kEscape32) return;
  std::string_view extra = entry.extra_data;
  while (extra.size() >= 4) {
    const uint16_t tag = DecodeLe16(extra.data());
    const size_t length = std::min<size_t>(DecodeLe16(extra.data() + 2), extra.size() - 4);
    std::string_view data = extra.substr(4, length);
    extra.remove_prefix(4 + length);
    if (tag != kZip64ExtraTag) continue;
    // The values appear in this order, each only when its header field is
    // the escape value.
    size_t at = 0;
    auto next = [&](uint64_t* value) {
      if (at + 8 > data.size()) return;
      *value = DecodeLe64(data.data() + at);
      at += 8;
    };
    uint64_t uncompressed = 0;
    if (entry.uncompressed_size == kEscape32) next(&uncompressed);
    if (entry.compressed_size == kEscape32) next(compressed);
    if (entry.local_header_offset == kEscape32) next(local_offset);
    return;
  }
}

}  // namespace

size_t MemoryZipSource::ReadAt(uint64_t offset, size_t length, char* out) {
  if (offset >= bytes_.size()) return 0;
  size_t n = std::min<uint64_t>(length, bytes_.size() - offset);
  std::memcpy(out, bytes_.data() + offset, n);
  return n;
}

std::unique_ptr<ZipSource> OpenZipFile(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO given as an archive cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileZipSource>(fd, static_cast<uint64_t>(st.st_size));
}

void ZipDirReader::Reset() {
  directory_ = ZipDirectory();
  err_code_ = 0;
  last_message_.clear();
}

void ZipDirReader::Report(int number, std::string_view extra) {
  std::string text = host_.MessageText(number);
  if (text.empty()) text = ZipReportText(number);
  text += extra;
  err_code_ = number;
  last_message_ = text;
  if (!options_.unattended) {
    host_.ShowMessageBox(ZipBoxKind::kInformation, kBoxContextReported, text, kZipButtonOk);
  }
  host_.OnMessage(err_code_, text);
}

void ZipDirReader::ReportCaught(const EZipArchiver& error) {
  err_code_ = error.number();
  last_message_ = error.what();
  if (error.display() && !options_.unattended) {
    host_.ShowMessageBox(ZipBoxKind::kError, kBoxContextCaught, last_message_, kZipButtonOk);
  }
  host_.OnMessage(err_code_, last_message_);
}

void ZipDirReader::Raise(int number, bool display) {
  std::string text = host_.MessageText(number);
  if (text.empty()) text = ZipErrorText(number);
  throw EZipArchiver(number, text, display);
}

int ZipDirReader::List(const std::filesystem::path& zip_file_name) {
  Reset();
  std::error_code ec;
  if (std::filesystem::status(zip_file_name, ec).type() == std::filesystem::file_type::not_found) {
    // A name for an archive still to be made: nothing to say.
    host_.OnDirUpdate();
    return err_code_;
  }
  std::unique_ptr<ZipSource> source = OpenZipFile(zip_file_name);
  if (source == nullptr) {
    Report(kMsgZipCouldNotBeOpened);
    ReportCaught(EZipArchiver(kMsgNotAZipArchive, ZipErrorText(kMsgNotAZipArchive)));
    host_.OnDirUpdate();
    return err_code_;
  }
  return List(*source);
}

int ZipDirReader::List(ZipSource& source) {
  Reset();
  EndOfCentralDirectory eocd;
  bool found = false;
  try {
    found = FindEndRecord(source, &eocd);
    if (!found) Raise(kMsgNotAZipArchive);
  } catch (const EZipArchiver& error) {
    ReportCaught(error);
  }
  if (!found) {
    host_.OnDirUpdate();
    return err_code_;
  }

  host_.SetBusyCursor(true);
  try {
    const ZipDirEnd end = ReadDirEnd(source, eocd);
    directory_.zip64 = end.zip64;
    directory_.spanned = end.this_disk != 0;
    // ZIP64 values can claim anything; none past 4 GiB fits a file we list.
    int64_t start = -1;
    if (end.central_dir_disk != end.this_disk) {
      if (end.central_dir_offset < k4GiB) start = static_cast<int64_t>(end.central_dir_offset);
    } else {
      start = end.central_dir_end - static_cast<int64_t>(std::min<uint64_t>(end.central_dir_size, k4GiB));
    }
    directory_.central_dir_start = start;
    if (end.central_dir_offset >= k4GiB || start != static_cast<int64_t>(end.central_dir_offset)) {
      directory_.damaged = true;
      Report(kMsgZipStructureError);
    }
    if (start < 0) Raise(kMsgSeekErrorReadingZip);

    std::string item = host_.MessageText(kMsgExtraProgressBase + kExtraProgressLoadingDirectory);
    host_.Progress(ProgressType::NewExtra, item, static_cast<int64_t>(std::min<uint64_t>(end.total_entries, INT64_MAX)));
    ReadEntries(source, end);
  } catch (const EZipArchiver& error) {
    ReportCaught(error);
  } catch (const std::bad_alloc&) {
    Report(kMsgOutOfMemory);
  } catch (const std::exception& error) {
    Report(kMsgUnknownListError, error.what());
  }
  host_.Progress(ProgressType::EndOfBatch, {}, 0);
  host_.SetBusyCursor(false);
  host_.OnDirUpdate();
  return err_code_;
}

bool ZipDirReader::FindEndRecord(ZipSource& source, EndOfCentralDirectory* eocd) {
  const uint64_t size = source.Size();
  if (size < EndOfCentralDirectory::kSize || size >= k4GiB) {
    if (options_.verbose) {
      host_.OnMessage(0, "Opening EOC seek/size error " + std::to_string(size >> 20) + "Mb");
    }
    return false;
  }
  directory_.physical_size = static_cast<int64_t>(size);
  directory_.logical_size = static_cast<int64_t>(size);

  std::string tail;
  uint64_t tail_offset = size - EndOfCentralDirectory::kSize;
  if (!ReadExact(source, tail_offset, EndOfCentralDirectory::kSize, &tail)) {
    Raise(kMsgEocdReadError);
  }
  size_t found_at = std::string::npos;  // index into `tail`
  if (DecodeLe32(tail.data()) == EndOfCentralDirectory::kSignature) {
    found_at = 0;
  } else {
    size_t length = static_cast<size_t>(std::min<uint64_t>(size, kMaxEndSearch));
    tail_offset = size - length;
    if (!ReadExact(source, tail_offset, length, &tail)) Raise(kMsgEocdReadError);
    // The last 22 bytes were checked above; a record must fit before the end.
    for (size_t i = length - EndOfCentralDirectory::kSize; i-- > 0;) {
      if (DecodeLe32(tail.data() + i) == EndOfCentralDirectory::kSignature) {
        found_at = i;
        break;
      }
    }
    if (found_at == std::string::npos) return false;
  }

  *eocd = EndOfCentralDirectory::DecodeFrom(std::string_view(tail).substr(found_at));
  directory_.end_record_offset = static_cast<int64_t>(tail_offset + found_at);
  const size_t comment_start = found_at + EndOfCentralDirectory::kSize;
  const size_t comment_end = comment_start + eocd->comment_length;
  directory_.comment = tail.substr(comment_start, eocd->comment_length);
  directory_.logical_size = static_cast<int64_t>(tail_offset + comment_end);

  bool garbage;
  if (comment_end > tail.size()) {
    garbage = true;  // the comment runs past the end of the file
  } else {
    std::string_view trailing = std::string_view(tail).substr(comment_end);
    garbage = !trailing.empty() &&
              (trailing.size() >= kPaddingLimit ||
               std::any_of(trailing.begin(), trailing.end(), [](char c) {
                 return static_cast<uint8_t>(c) >= kPaddingByteLimit;
               }));
  }
  if (garbage) Report(kMsgGarbageAtEnd);
  return true;
}

ZipDirEnd ZipDirReader::ReadDirEnd(ZipSource& source, const EndOfCentralDirectory& eocd) {
  ZipDirEnd end;
  end.this_disk = eocd.this_disk;
  end.central_dir_disk = eocd.central_dir_disk;
  end.total_entries = eocd.total_entries;
  end.central_dir_size = eocd.central_dir_size;
  end.central_dir_offset = eocd.central_dir_offset;
  end.central_dir_end = directory_.end_record_offset;

  // A ZIP64 locator sits right before the end record and points at the
  // ZIP64 end record, which sits right before it.
  const int64_t locator_at = directory_.end_record_offset - static_cast<int64_t>(kZip64LocatorSize);
  std::string locator;
  if (locator_at < 0 || !ReadExact(source, static_cast<uint64_t>(locator_at), kZip64LocatorSize, &locator) ||
      DecodeLe32(locator.data()) != kZip64LocatorSignature) {
    return end;
  }
  // The stored offset first; an archive with bytes in front of it has its
  // record where the locator's neighbour would be.
  std::string record;
  const uint64_t stored_at = DecodeLe64(locator.data() + 8);
  const int64_t adjacent_at = locator_at - static_cast<int64_t>(kZip64EndSize);
  int64_t record_at = -1;
  for (int64_t candidate : {static_cast<int64_t>(std::min<uint64_t>(stored_at, INT64_MAX)), adjacent_at}) {
    if (candidate >= 0 && candidate <= adjacent_at &&
        ReadExact(source, static_cast<uint64_t>(candidate), kZip64EndSize, &record) &&
        DecodeLe32(record.data()) == kZip64EndSignature) {
      record_at = candidate;
      break;
    }
  }
  // A locator without its record: the plain end record is all there is.
  if (record_at < 0) return end;
  end.zip64 = true;
  end.this_disk = DecodeLe32(record.data() + 16);
  end.central_dir_disk = DecodeLe32(record.data() + 20);
  end.total_entries = DecodeLe64(record.data() + 32);
  end.central_dir_size = DecodeLe64(record.data() + 40);
  end.central_dir_offset = DecodeLe64(record.data() + 48);
  end.central_dir_end = record_at;
  return end;
}

void ZipDirReader::ReadEntries(ZipSource& source, const ZipDirEnd& end) {
  Cp437ToUtf8 oem;
  // Counts and sizes are only claims: never reserve more than the bytes
  // that follow the directory's start can hold.
  const uint64_t start = static_cast<uint64_t>(directory_.central_dir_start);
  const uint64_t available = source.Size() > start ? source.Size() - start : 0;
  const uint64_t room = std::min(end.central_dir_size, available) / ZipDirEntry::kCentralHeaderSize;
  directory_.entries.reserve(static_cast<size_t>(std::min(end.total_entries, room)));
  std::vector<HeaderPlace> places;
  places.reserve(directory_.entries.capacity());
  uint64_t position = static_cast<uint64_t>(directory_.central_dir_start);
  std::string header;
  for (uint64_t index = 1; index <= end.total_entries; ++index) {
    if (!ReadExact(source, position, ZipDirEntry::kCentralHeaderSize, &header)) {
      Raise(kMsgCentralHeaderReadError);
    }
    if (DecodeLe32(header.data()) != ZipDirEntry::kCentralHeaderSignature) {
      Raise(kMsgCentralSignatureWrong);
    }
    ZipDirEntry entry = ZipDirEntry::DecodeFrom(header);
    position += ZipDirEntry::kCentralHeaderSize;

    std::string name;
    if (!ReadExact(source, position, entry.file_name_length, &name)) {
      Raise(kMsgCentralNameReadError);
    }
    position += entry.file_name_length;
    if (!ReadExact(source, position, entry.extra_field_length, &entry.extra_data)) {
      Raise(kMsgSeekErrorReadingZip);
    }
    position += entry.extra_field_length;
    std::string comment;
    if (!ReadExact(source, position, entry.file_comment_length, &comment)) {
      Raise(kMsgFileCommentReadError);
    }
    position += entry.file_comment_length;

    const bool oem_names = ReadsAsOem(entry, options_.code_page);
    entry.file_name = oem_names ? oem.Convert(name) : std::move(name);
    entry.file_comment = oem_names ? oem.Convert(comment) : std::move(comment);

    HeaderPlace place{0, 0, entry.file_name_length, entry.file_name};
    Zip64Values(entry, &place.compressed_size, &place.local_offset);
    places.push_back(std::move(place));

    if (options_.use_dir_only_entries || HasFilePart(entry.file_name)) {
      directory_.entries.push_back(std::move(entry));
      host_.OnNewName(static_cast<int>(std::min<uint64_t>(index, INT32_MAX)));
    } else {
      ++directory_.dir_only_count;
    }
    host_.Progress(ProgressType::ExtraUpdate, {}, 1);
    if (host_.CancelRequested()) Raise(kMsgUserCanceled, /*display=*/false);
  }
  FindOverlap(source, end, places);
}

void ZipDirReader::FindOverlap(ZipSource& source, const ZipDirEnd& end, std::vector<HeaderPlace>& places) {
  // Offsets count from the archive's first byte; bytes in front of it move
  // every local header by as much as they move the directory.
  const int64_t stored = static_cast<int64_t>(std::min<uint64_t>(end.central_dir_offset, k4GiB));
  const int64_t shift = directory_.central_dir_start - stored;
  struct Span {
    int64_t begin;
    int64_t end;
    size_t place;
  };
  std::vector<Span> spans;
  spans.reserve(places.size());
  std::string local;
  for (size_t i = 0; i < places.size(); ++i) {
    const HeaderPlace& place = places[i];
    const int64_t begin = static_cast<int64_t>(std::min<uint64_t>(place.local_offset, k4GiB)) + shift;
    // The local header's own name and extra lengths where it can be read;
    // the central name length otherwise.
    uint64_t header = kLocalHeaderSize + place.name_length;
    if (begin >= 0 && ReadExact(source, static_cast<uint64_t>(begin), kLocalHeaderSize, &local) &&
        DecodeLe32(local.data()) == kLocalHeaderSignature) {
      header = kLocalHeaderSize + DecodeLe16(local.data() + 26) + DecodeLe16(local.data() + 28);
    }
    spans.push_back({begin, begin + static_cast<int64_t>(header + std::min<uint64_t>(place.compressed_size, k4GiB)), i});
  }
  // Directory order among equal starts, so the first two are named.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.place < b.place;
  });
  const Span* furthest = nullptr;
  for (const Span& span : spans) {
    if (furthest != nullptr && span.begin < furthest->end) {
      directory_.overlapping_entries =
          ShownName(places[furthest->place].name) + " and " + ShownName(places[span.place].name);
      return;
    }
    if (furthest == nullptr || span.end > furthest->end) furthest = &span;
  }
  // A spanned archive's directory lies in another part.
  if (!directory_.spanned && furthest != nullptr && furthest->end > directory_.central_dir_start) {
    directory_.overlapping_entries = ShownName(places[furthest->place].name) + " and the central directory";
  }
}

}  // namespace tallwick::archive
