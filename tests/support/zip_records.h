// The records of a zip archive as they lie in the file: each entry's local
// header fields, its compressed data and the bytes its records take, read
// independently of the program's own readers. Used to check that a repacked
// archive keeps unchanged entries byte for byte and grows by no more than
// what was added and changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/zip_writer.h"

namespace tallwick::testing {

struct EntryRecord {
  std::string name;          // name bytes of the local header
  uint16_t flags = 0;        // local header
  uint16_t method = 0;
  uint32_t crc = 0;          // central directory (the local one may defer to a descriptor)
  uint32_t compressed = 0;
  uint32_t size = 0;
  uint32_t local_crc = 0;    // as the local header states them
  uint32_t local_compressed = 0;
  uint32_t local_size = 0;
  std::string data;          // the compressed bytes
  uint64_t record_bytes = 0;  // local header, data, descriptor and central header
};

// Every entry of `zip` in central directory order. Throws on a structure it
// cannot follow (no end record, a header signature missing).
inline std::vector<EntryRecord> ReadEntryRecords(std::string_view zip) {
  std::vector<EntryRecord> entries;
  ForEachCentralHeader(zip, [&](size_t at) {
    EntryRecord e;
    e.crc = Get32(zip, at + 16);
    e.compressed = Get32(zip, at + 20);
    e.size = Get32(zip, at + 24);
    uint32_t name_length = Get16(zip, at + 28);
    uint32_t central_length = 46 + name_length + Get16(zip, at + 30) + Get16(zip, at + 32);
    uint64_t local = Get32(zip, at + 42);
    if (Get32(zip, local) != 0x04034b50) throw std::runtime_error("bad local header");
    e.flags = static_cast<uint16_t>(Get16(zip, local + 6));
    e.method = static_cast<uint16_t>(Get16(zip, local + 8));
    e.local_crc = Get32(zip, local + 14);
    e.local_compressed = Get32(zip, local + 18);
    e.local_size = Get32(zip, local + 22);
    uint32_t local_name = Get16(zip, local + 26);
    uint32_t local_extra = Get16(zip, local + 28);
    e.name = std::string(zip.substr(local + 30, local_name));
    uint64_t data = local + 30 + local_name + local_extra;
    if (data + e.compressed > zip.size()) throw std::runtime_error("data past the end");
    e.data = std::string(zip.substr(data, e.compressed));
    uint64_t descriptor = 0;
    if ((e.flags & 0x0008) != 0) {
      uint64_t end = data + e.compressed;
      descriptor = end + 4 <= zip.size() && Get32(zip, end) == 0x08074b50 ? 16 : 12;
    }
    e.record_bytes = 30 + local_name + local_extra + e.compressed + descriptor + central_length;
    entries.push_back(std::move(e));
  });
  return entries;
}

// How a repacked archive compares with the one it was made from.
struct RepackComparison {
  // Entries with the same name, CRC and size in both whose records differ:
  // local method, CRC, sizes or compressed bytes.
  std::vector<std::string> not_kept;
  // Entries whose bytes changed or that are new.
  std::vector<std::string> changed, added;
  // Bytes the new archive may have over the old one: every added entry's
  // records, and the growth of each changed entry's records.
  uint64_t allowance = 0;
};

inline RepackComparison CompareRepack(std::string_view before, std::string_view after) {
  std::map<std::string, EntryRecord> old_entries;
  for (EntryRecord& e : ReadEntryRecords(before)) old_entries.emplace(e.name, std::move(e));
  RepackComparison result;
  for (const EntryRecord& e : ReadEntryRecords(after)) {
    auto old = old_entries.find(e.name);
    if (old == old_entries.end()) {
      result.added.push_back(e.name);
      result.allowance += e.record_bytes;
      continue;
    }
    const EntryRecord& o = old->second;
    if (o.crc != e.crc || o.size != e.size) {
      result.changed.push_back(e.name);
      result.allowance += e.record_bytes > o.record_bytes ? e.record_bytes - o.record_bytes : 0;
      continue;
    }
    bool kept = e.method == o.method && e.local_crc == o.crc && e.local_compressed == o.compressed &&
                e.local_size == o.size && e.data == o.data;
    // An empty entry has nothing to keep but its name.
    if (!kept && e.size != 0) result.not_kept.push_back(e.name);
  }
  return result;
}

}  // namespace tallwick::testing
