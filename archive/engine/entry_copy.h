// Taking an entry of one archive into another as it is: its compressed bytes,
// CRC, sizes and method unchanged, with no inflate and deflate. Used for the
// files of a new archive whose bytes equal an entry of the archive they came
// from, which keeps an unchanged entry byte for byte and saves compressing it.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/engine/engine_support.h"

namespace tallwick::engine {

// An entry of the source archive that was found to hold a file's bytes.
struct CopiedEntry {
  zip_uint64_t index = 0;
  uint64_t size = 0;         // uncompressed
  uint64_t packed_size = 0;  // compressed bytes copied
  uint32_t crc = 0;
  uint32_t packed_crc = 0;   // CRC-32 of the compressed bytes, as checked
  uint16_t method = ZIP_CM_STORE;
  // The data were never read: instead of packed_crc, they are inflated as
  // they are copied and must give `crc` and `size`.
  bool unchecked = false;
  // The caller read the entry whole from this same file and checked it:
  // only its length is checked as it is copied.
  bool checked_by_caller = false;
};

// The entry `index` of `source` as it is, for copying without a file: its
// data are checked as they pass. False for an entry that cannot be copied
// so (encrypted, a method other than stored or deflated, sizes unknown).
bool CopyableEntry(zip_t* source, zip_uint64_t index, CopiedEntry& entry);

enum class EntryMatch {
  kSame,       // the entry holds exactly the file's bytes: copy it
  kDiffers,    // no such entry, other bytes, or a form that is not copied
  kDamaged,    // the entry's data do not agree with its headers
  kFileError,  // the file cannot be read
};

struct MatchResult {
  EntryMatch match = EntryMatch::kDiffers;
  CopiedEntry entry;
  std::string reason;  // kDamaged, kFileError: what went wrong
};

// Compares files with the entries of `source` of the same name bytes. Only
// stored and deflated entries without encryption are candidates. A file that
// still has the time extraction gave it (the entry's, to the second) and the
// entry's size and CRC is the entry's bytes as extraction checked them. Any
// other file is compared byte for byte with the entry, inflated here and
// checked against its CRC and size, so that a copy never carries bytes that
// were not seen to be sound; reading stops at the first byte that differs.
// Keeps its buffers and inflater from one file to the next.
class EntryMatcher {
 public:
  explicit EntryMatcher(zip_t* source);
  ~EntryMatcher();
  EntryMatcher(const EntryMatcher&) = delete;
  EntryMatcher& operator=(const EntryMatcher&) = delete;

  MatchResult Match(const std::string& name, const std::string& path);

 private:
  zip_t* source_;
  std::vector<char> buffers_;
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
};

// A data source for `target` that yields the compressed bytes of `entry`
// with the entry's method, CRC and sizes, so that libzip writes them as they
// are. The bytes are checked once more as they pass: if they are not the
// ones MatchEntry saw (the source changed meanwhile), the source fails and
// with it the whole archive. Reports the file to `channel` as it begins and
// progresses. Null on failure, with the error in `target`.
zip_source_t* NewCopySource(zip_t* target, zip_t* source, const CopiedEntry& entry, const std::string& name,
                            CallbackChannel* channel);

}  // namespace tallwick::engine
