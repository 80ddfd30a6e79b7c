/*
 * Decides whether a file on disk holds exactly the bytes of a same-named entry in a source
 * archive, and lets libzip copy such an entry's compressed bytes into a new archive.
 * EntryMatcher::Match finds the entry by its raw name bytes. It takes the untouched-file shortcut
 * or inflates the entry chunk by chunk, comparing against the file through Comparer, and a kSame
 * result carries the CRC of the compressed bytes it read. NewCopySource wraps a CopiedEntry from
 * Match or CopyableEntry in a CopyState that CopyCallback drives while libzip writes, checking the
 * bytes once more as they pass and failing the archive on any disagreement.
 */
#include "archive/engine/entry_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tallwick::engine {
namespace {

// Every read, inflate output and compare step works in units of this many bytes; each buffer
// passed around here holds exactly kChunk.
constexpr size_t kChunk = 64 * 1024;

// Lets a unique_ptr close a libzip entry handle on every return path of Match.
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Owns a read-only descriptor; when open fails, ok() is false and errno still holds the reason for
// the caller's message.
class FileReader {
 public:
  explicit FileReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileReader() {
    if (fd_ >= 0) close(fd_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Fills `out` with exactly `count` bytes unless the file ends first; the
  // bytes read, or -1 on an error (errno set).
  ssize_t ReadFull(char* out, size_t count) {
    // Loops because read may return fewer bytes than asked; an interrupted read is retried, not
    // reported.
    size_t done = 0;
    while (done < count) {
      ssize_t got = read(fd_, out + done, count - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
  }

 private:
  int fd_;
};

// zlib CRC-32 chained over chunks; starting from 0 gives the standard CRC of the whole run, so the
// result can be compared with a zip header's CRC.
uint32_t Crc(uint32_t crc, const char* data, size_t count) {
  return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(count)));
}

// Reads an entry's compressed bytes a chunk at a time, keeping their count
// and CRC for the check as they are copied.
class PackedReader {
 public:
  PackedReader(zip_file_t* entry, char* buffer) : entry_(entry), buffer_(buffer) {}

  // The bytes now in the buffer (kChunk at most), 0 at the end, -1 on an error.
  zip_int64_t Next() {
    // zip_fread on an entry opened with ZIP_FL_COMPRESSED yields the raw stored or deflated bytes,
    // so total_ and crc_ describe exactly what a copy will write.
    zip_int64_t got = zip_fread(entry_, buffer_, kChunk);
    if (got > 0) {
      total_ += static_cast<uint64_t>(got);
      crc_ = Crc(crc_, buffer_, static_cast<size_t>(got));
    }
    return got;
  }

  uint64_t total() const { return total_; }
  uint32_t crc() const { return crc_; }

 private:
  zip_file_t* entry_;
  char* buffer_;
  uint64_t total_ = 0;
  uint32_t crc_ = 0;
};

// The entry's stat when it can be copied as it is: sizes, CRC and method
// known, not encrypted, stored or deflated, within the engine's size limit.
bool CopyableStat(zip_t* source, zip_uint64_t index, zip_stat_t& stat) {
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                   ZIP_STAT_ENCRYPTION_METHOD;
  // All five stat fields must be valid, since a copy reproduces them in the new archive's headers;
  // the 256 MiB limit also keeps sizes within the 32-bit progress reports below.
  return zip_stat_index(source, index, 0, &stat) == 0 && (stat.valid & kNeeded) == kNeeded &&
         stat.encryption_method == ZIP_EM_NONE &&
         (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE) &&
         stat.size <= ENGINE_MAX_ENTRY_BYTES && stat.comp_size <= ENGINE_MAX_ENTRY_BYTES;
}

// Compares inflated (or stored) output with the file as it comes.
class Comparer {
 public:
  Comparer(FileReader& file, char* buffer) : file_(file), buffer_(buffer) {}

  // False when the file differs from `data` or cannot be read.
  bool Feed(const char* data, size_t count) {
    // The CRC and length are kept over everything fed, even when the comparison then fails, so
    // Match can check them after a full pass.
    crc_ = Crc(crc_, data, count);
    total_ += count;
    while (count > 0) {
      size_t n = std::min(count, kChunk);
      ssize_t got = file_.ReadFull(buffer_, n);
      if (got < 0) {
        read_error_ = errno;
        return false;
      }
      // A short read means the file ended before the entry's data, which is a difference, not an
      // error.
      if (static_cast<size_t>(got) != n || std::memcmp(buffer_, data, n) != 0) return false;
      data += n;
      count -= n;
    }
    return true;
  }
  // True when the file has no byte beyond those fed.
  bool AtFileEnd() {
    // Reads one byte past the fed data: 0 bytes back means the file is no longer than the entry; a
    // longer file makes Match answer kDiffers.
    char extra;
    ssize_t got = file_.ReadFull(&extra, 1);
    if (got < 0) read_error_ = errno;
    return got == 0;
  }

  uint32_t crc() const { return crc_; }
  uint64_t total() const { return total_; }
  int read_error() const { return read_error_; }

 private:
  FileReader& file_;
  char* buffer_;  // kChunk bytes
  uint32_t crc_ = 0;
  uint64_t total_ = 0;
  int read_error_ = 0;
};

// Builds the kSame result; packed_crc is the CRC of the compressed bytes Match read, which
// CopyCallback compares again during the copy.
MatchResult Same(zip_uint64_t index, const zip_stat_t& stat, uint32_t packed_crc) {
  MatchResult result;
  result.match = EntryMatch::kSame;
  result.entry.index = index;
  result.entry.size = stat.size;
  result.entry.packed_size = stat.comp_size;
  result.entry.crc = stat.crc;
  result.entry.packed_crc = packed_crc;
  result.entry.method = static_cast<uint16_t>(stat.comp_method);
  return result;
}

// Extraction gives each file its entry's time, to the second; any later
// write stamps the present, to the nanosecond. A file that still has the
// entry's time, size and CRC therefore holds the bytes extraction checked,
// and is taken without inflating the entry once more. Reads the file to its
// end through `buffer` (kChunk bytes); false for any other file.
bool UntouchedSinceExtraction(FileReader& file, const zip_stat_t& entry, char* buffer) {
  // Checks the cheap stat facts first, so a file whose time or size already differ is never read
  // here.
  struct stat st;
  if ((entry.valid & ZIP_STAT_MTIME) == 0 || fstat(file.fd(), &st) != 0) return false;
  // Extraction sets whole seconds, so a non-zero nanosecond part marks a later write; example:
  // mtime equal to the entry's but tv_nsec 412 means the file was touched.
  if (st.st_mtim.tv_sec != entry.mtime || st.st_mtim.tv_nsec != 0 ||
      static_cast<uint64_t>(st.st_size) != entry.size) {
    return false;
  }
  // Even with matching stat, the file's own bytes must give the entry's CRC and size before the
  // inflate step is skipped.
  uint32_t crc = 0;
  uint64_t total = 0;
  for (;;) {
    ssize_t got = file.ReadFull(buffer, kChunk);
    if (got < 0) return false;
    if (got == 0) break;
    crc = Crc(crc, buffer, static_cast<size_t>(got));
    total += static_cast<uint64_t>(got);
  }
  return total == entry.size && crc == entry.crc;
}

// A result without an entry: kDiffers, kDamaged or kFileError, with an optional reason for
// messages.
MatchResult Result(EntryMatch match, std::string reason = {}) {
  MatchResult result;
  result.match = match;
  result.reason = std::move(reason);
  return result;
}

// The bytes of a copy as libzip reads them during zip_close.
struct CopyState {
  // One per copy source; created in NewCopySource and deleted only on ZIP_SOURCE_FREE, so it
  // outlives every open and close that libzip issues.
  zip_t* source = nullptr;
  CopiedEntry entry;
  std::string name;
  CallbackChannel* channel = nullptr;
  zip_file_t* file = nullptr;
  // Compressed bytes handed to libzip since the last open; compared with entry.packed_size to
  // catch a short or long entry.
  uint64_t packed_read = 0;
  // Uncompressed position last sent as progress, so each report carries only the step since the
  // previous one.
  uint64_t reported = 0;
  uint32_t packed_crc = 0;
  zip_error_t error;
  // An unchecked entry: its data inflated as they pass.
  z_stream inflater{};
  // True only between a successful inflateInit2 and EndInflate, so inflateEnd is never called on a
  // stream that was not set up.
  bool inflating = false;
  // Set once inflate reports Z_STREAM_END; any compressed byte arriving afterwards is treated as
  // damage.
  bool stream_end = false;
  uint64_t plain_size = 0;
  uint32_t plain_crc = 0;
  std::unique_ptr<char[]> plain;  // kChunk bytes, not cleared: inflate fills them

  void EndInflate() {
    if (inflating) inflateEnd(&inflater);
    inflating = false;
  }
};

// Runs `count` compressed bytes of an unchecked entry through the check;
// the reason it fails, or empty.
std::string CheckPassing(CopyState& state, const char* data, size_t count) {
  // A stored entry's compressed bytes are its plain bytes, so they feed the CRC and size directly.
  if (state.entry.method == ZIP_CM_STORE) {
    state.plain_crc = Crc(state.plain_crc, data, count);
    state.plain_size += count;
    return {};
  }
  z_stream& z = state.inflater;
  // zlib takes a non-const input pointer but does not write through it, hence the cast.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(count);
  while (z.avail_in > 0) {
    // Reached when the stream ended earlier in this same chunk and input is left over, or when a
    // later chunk arrives after the end.
    if (state.stream_end) return "data follow the end of its compressed stream";
    z.next_out = reinterpret_cast<Bytef*>(state.plain.get());
    z.avail_out = static_cast<uInt>(kChunk);
    int rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR only means no progress was possible this round and is not damage; any other
    // error code is.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      return z.msg != nullptr ? z.msg : "its compressed data are not valid";
    }
    size_t produced = kChunk - z.avail_out;
    state.plain_crc = Crc(state.plain_crc, state.plain.get(), produced);
    state.plain_size += produced;
    // Caught as soon as output passes the header size, so a stream that inflates far beyond its
    // size is stopped early.
    if (state.plain_size > state.entry.size) return "it holds more data than its size says";
    if (rc == Z_STREAM_END) state.stream_end = true;
    // Without progress another round would loop forever; the loop leaves and waits for the next
    // chunk.
    if (rc == Z_BUF_ERROR && produced == 0) break;
  }
  return {};
}

// The verdict on an unchecked entry once all its compressed bytes passed.
std::string CheckEnd(const CopyState& state) {
  // Stored entries have no stream end to reach; for deflated ones a missing end means truncated
  // data even when the size happens to match.
  if (state.entry.method != ZIP_CM_STORE && !state.stream_end) return "its compressed data end too early";
  if (state.plain_size != state.entry.size) return "its length disagrees with its size";
  if (state.plain_crc != state.entry.crc) return "CRC error";
  return {};
}

// libzip calls this with OPEN, then READ until it returns 0, then CLOSE; STAT, ERROR, SUPPORTS and
// FREE may come outside that order, and any -1 return is explained by the error set in
// state->error.
zip_int64_t CopyCallback(void* opaque, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* state = static_cast<CopyState*>(opaque);
  switch (command) {
    // The file is announced before any byte is read, so a cancel in the NewFile handler stops the
    // copy without opening the entry.
    case ZIP_SOURCE_OPEN:
      if (!state->channel->NewFile(state->name, state->entry.size)) {
        zip_error_set(&state->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      state->file = zip_fopen_index(state->source, state->entry.index, ZIP_FL_COMPRESSED);
      if (state->file == nullptr) {
        zip_error_set(&state->error, ZIP_ER_READ, 0);
        return -1;
      }
      // Counters reset on every open, so a second pass that libzip might start is checked from the
      // beginning as well.
      state->packed_read = 0;
      state->reported = 0;
      state->packed_crc = 0;
      if (state->entry.unchecked) {
        state->stream_end = false;
        state->plain_size = 0;
        state->plain_crc = 0;
        // Ends any inflater left from an earlier open before starting a new one; the output buffer
        // is allocated once and kept across opens.
        state->EndInflate();
        if (state->entry.method != ZIP_CM_STORE) {
          if (!state->plain) state->plain.reset(new char[kChunk]);
          // Negative window bits select raw deflate, the form in which zip entries store their
          // data.
          if (inflateInit2(&state->inflater, -MAX_WBITS) != Z_OK) {
            zip_error_set(&state->error, ZIP_ER_MEMORY, 0);
            return -1;
          }
          state->inflating = true;
        }
      }
      return 0;
    case ZIP_SOURCE_READ: {
      // Never asks for more than kChunk, whatever length libzip offers, so each check step stays
      // within one chunk's worth of output.
      zip_int64_t got = zip_fread(state->file, data, std::min<zip_uint64_t>(length, kChunk));
      if (got < 0) {
        state->channel->Message(kEngineErrorData,
                                "Cannot copy " + Quoted(state->name) + ": " + zip_file_strerror(state->file));
        zip_error_set(&state->error, ZIP_ER_READ, 0);
        return -1;
      }
      state->packed_read += static_cast<uint64_t>(got);
      // The end of data, or more compressed bytes than the header records, which is caught on the
      // very chunk that overflows.
      const bool at_end = got == 0 || state->packed_read > state->entry.packed_size;
      if (state->entry.unchecked) {
        std::string damage = CheckPassing(*state, static_cast<const char*>(data), static_cast<size_t>(got));
        if (damage.empty() && at_end) {
          // Example: packed_size 400 but 0 returned after 380 bytes gives the length message
          // before CheckEnd is consulted.
          damage = state->packed_read != state->entry.packed_size ? "its length disagrees with its size"
                                                                  : CheckEnd(*state);
        }
        if (!damage.empty()) {
          // A damaged entry fails the whole archive: the new one is never
          // completed, so nothing is replaced with it.
          state->channel->Message(kEngineErrorData, "Cannot copy " + Quoted(state->name) + ": " + damage);
          zip_error_set(&state->error, ZIP_ER_CRC, 0);
          return -1;
        }
        // The zero-byte end read passed every check; returning 0 tells libzip the data are
        // complete.
        if (got == 0) return 0;
      } else {
        // For an entry checked by the caller only the length is compared at the end, and no CRC is
        // kept.
        if (!state->entry.checked_by_caller) {
          state->packed_crc = Crc(state->packed_crc, static_cast<const char*>(data), static_cast<size_t>(got));
        }
        if (at_end) {
          if (state->packed_read != state->entry.packed_size ||
              (!state->entry.checked_by_caller && state->packed_crc != state->entry.packed_crc)) {
            state->channel->Message(kEngineErrorData, "Cannot copy " + Quoted(state->name) +
                                                          ": its compressed data changed after they were checked");
            zip_error_set(&state->error, ZIP_ER_CHANGED, 0);
            return -1;
          }
          return 0;
        }
      }
      // Progress in the entry's own bytes, in proportion to the data copied.
      uint64_t position = state->entry.packed_size == 0
                              ? state->entry.size
                              : state->entry.size * state->packed_read / state->entry.packed_size;
      // Position grows with packed_read, so the step is never negative; example: size 1000,
      // packed_size 400, 200 bytes read gives position 500, and with 300 already reported the step
      // is 200.
      uint64_t step = position - state->reported;
      state->reported = position;
      // A false answer from the component cancels the write, and the archive fails with
      // ZIP_ER_CANCELLED.
      if (!state->channel->Progress(static_cast<uint32_t>(step), static_cast<uint32_t>(position))) {
        zip_error_set(&state->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      return got;
    }
    case ZIP_SOURCE_CLOSE:
      if (state->file != nullptr) zip_fclose(state->file);
      state->file = nullptr;
      state->EndInflate();
      return 0;
    case ZIP_SOURCE_STAT: {
      // Reports the entry's own method, sizes and CRC, which lets libzip take the bytes as already
      // compressed.
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &state->error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = state->entry.size;
      stat->comp_size = state->entry.packed_size;
      stat->crc = state->entry.crc;
      stat->comp_method = state->entry.method;
      stat->encryption_method = ZIP_EM_NONE;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                     ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
      if (state->file != nullptr) zip_fclose(state->file);
      state->EndInflate();
      zip_error_fini(&state->error);
      // The state was allocated in NewCopySource; FREE is libzip's last call, so nothing touches
      // it afterwards.
      delete state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Lists the commands handled; -1 ends the list, and any other command falls to the default
      // case.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

// Kept across Match calls so each deflated entry costs an inflateReset rather than a fresh set-up;
// ready guards inflateEnd.
struct EntryMatcher::Inflater {
  z_stream stream{};
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

EntryMatcher::EntryMatcher(zip_t* source) : source_(source), inflater_(std::make_unique<Inflater>()) {}

EntryMatcher::~EntryMatcher() = default;

MatchResult EntryMatcher::Match(const std::string& name, const std::string& path) {
  zip_t* source = source_;
  // Raw name bytes, so the lookup compares names exactly as they are stored in the archive.
  zip_int64_t found = zip_name_locate(source, name.c_str(), ZIP_FL_ENC_RAW);
  if (found < 0) return Result(EntryMatch::kDiffers);
  zip_uint64_t index = static_cast<zip_uint64_t>(found);
  zip_stat_t stat;
  // Entries that cannot be copied, and names with no entry, both give kDiffers, so the file is
  // compressed normally.
  if (!CopyableStat(source, index, stat)) return Result(EntryMatch::kDiffers);
  // An empty entry costs nothing to write afresh, whatever form it had.
  if (stat.size == 0) return Result(EntryMatch::kDiffers);
  bool deflated = stat.comp_method == ZIP_CM_DEFLATE;
  // A stored entry must have equal compressed and plain sizes; anything else contradicts its own
  // headers.
  if (!deflated && stat.comp_size != stat.size) {
    return Result(EntryMatch::kDamaged, "its stored size and its length disagree");
  }

  FileReader file(path);
  if (!file.ok()) return Result(EntryMatch::kFileError, std::strerror(errno));
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(source, index, ZIP_FL_COMPRESSED));
  if (!entry) return Result(EntryMatch::kDamaged, zip_strerror(source));

  // One block holds three kChunk buffers: compressed input, inflated output and the file's bytes
  // for comparison; it is grown once and reused.
  buffers_.resize(3 * kChunk);
  char* packed = buffers_.data();
  char* plain = packed + kChunk;
  Comparer comparer(file, plain + kChunk);
  // A failed read of the file is kFileError, while any other mismatch is an ordinary difference.
  auto differs = [&comparer]() {
    if (comparer.read_error() != 0) return Result(EntryMatch::kFileError, std::strerror(comparer.read_error()));
    return Result(EntryMatch::kDiffers);
  };
  z_stream& z = inflater_->stream;
  if (deflated) {
    // Init failure is answered with kDiffers, so the file is simply compressed instead of copied.
    int rc = inflater_->ready ? inflateReset(&z) : inflateInit2(&z, -MAX_WBITS);
    if (rc != Z_OK) return Result(EntryMatch::kDiffers);
    inflater_->ready = true;
  }
  PackedReader reader(entry.get(), packed);
  // The shortcut still reads the whole entry, so the result has the compressed bytes' length and
  // CRC for CopyCallback to check again.
  if (UntouchedSinceExtraction(file, stat, plain)) {
    // Only the compressed bytes' own CRC is needed, for the check as they
    // are copied; no inflating.
    zip_int64_t got = reader.Next();
    while (got > 0) got = reader.Next();
    if (got < 0) return Result(EntryMatch::kDamaged, zip_file_strerror(entry.get()));
    if (reader.total() != stat.comp_size) return Result(EntryMatch::kDamaged, "its length disagrees with its size");
    return Same(index, stat, reader.crc());
  }
  // UntouchedSinceExtraction has read the file to its end, so the comparison must restart from its
  // first byte.
  if (lseek(file.fd(), 0, SEEK_SET) != 0) return Result(EntryMatch::kFileError, std::strerror(errno));
  // A stored entry has no stream end to wait for, so it starts as ended.
  bool stream_end = !deflated;
  for (;;) {
    zip_int64_t got = reader.Next();
    if (got < 0) return Result(EntryMatch::kDamaged, zip_file_strerror(entry.get()));
    if (got == 0) break;
    if (!deflated) {
      if (!comparer.Feed(packed, static_cast<size_t>(got))) return differs();
      continue;
    }
    // Bytes after the end of the deflate stream are not part of the entry;
    // such an entry is compressed afresh rather than copied.
    if (stream_end) return Result(EntryMatch::kDiffers);
    // The loop runs until this chunk's input is used up or the stream ends, with output fed to the
    // comparer kChunk at a time.
    z.next_in = reinterpret_cast<Bytef*>(packed);
    z.avail_in = static_cast<uInt>(got);
    while (z.avail_in > 0 && !stream_end) {
      z.next_out = reinterpret_cast<Bytef*>(plain);
      z.avail_out = static_cast<uInt>(kChunk);
      int rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        return Result(EntryMatch::kDamaged, z.msg != nullptr ? z.msg : "its compressed data are not valid");
      }
      size_t produced = kChunk - z.avail_out;
      // Checked before feeding, so output beyond the header size is reported as damage rather than
      // as a difference.
      if (comparer.total() + produced > stat.size) {
        return Result(EntryMatch::kDamaged, "it holds more data than its size says");
      }
      if (produced > 0 && !comparer.Feed(plain, produced)) return differs();
      if (rc == Z_STREAM_END) stream_end = true;
      if (rc == Z_BUF_ERROR && produced == 0) break;
    }
    // Input left in the same chunk after the end: trailing bytes, answered as in the check above
    // the loop.
    if (stream_end && z.avail_in > 0) return Result(EntryMatch::kDiffers);
  }
  // Checked in order: truncation, then sizes, then CRC, so the message names the first
  // disagreement found.
  if (!stream_end) return Result(EntryMatch::kDamaged, "its compressed data end too early");
  if (reader.total() != stat.comp_size || comparer.total() != stat.size) {
    return Result(EntryMatch::kDamaged, "its length disagrees with its size");
  }
  if (comparer.crc() != stat.crc) return Result(EntryMatch::kDamaged, "CRC error");
  // Every entry byte matched, but a longer file still differs.
  if (!comparer.AtFileEnd()) return differs();
  return Same(index, stat, reader.crc());
}

// For entries copied without a file; unchecked makes CopyCallback inflate and verify them while
// copying.
bool CopyableEntry(zip_t* source, zip_uint64_t index, CopiedEntry& entry) {
  zip_stat_t stat;
  if (!CopyableStat(source, index, stat)) return false;
  entry = CopiedEntry();
  entry.index = index;
  entry.size = stat.size;
  entry.packed_size = stat.comp_size;
  entry.crc = stat.crc;
  entry.method = static_cast<uint16_t>(stat.comp_method);
  entry.unchecked = true;
  return true;
}

// The state is freed here only when libzip did not accept it; otherwise libzip owns it until
// ZIP_SOURCE_FREE.
zip_source_t* NewCopySource(zip_t* target, zip_t* source, const CopiedEntry& entry, const std::string& name,
                            CallbackChannel* channel) {
  auto* state = new CopyState{};
  state->source = source;
  state->entry = entry;
  state->name = name;
  state->channel = channel;
  zip_error_init(&state->error);
  zip_source_t* result = zip_source_function(target, CopyCallback, state);
  if (result == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return result;
}

}  // namespace tallwick::engine
