// A tiny zip writer that lets tests forge any entry (names, claimed sizes,
// flags, attributes, comments) byte for byte, independent of the program's own
// encoders, and a central-directory walker to check what the engines wrote.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tallwick::testing {

inline void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline uint32_t Get16(std::string_view in, size_t at) {
  if (at + 2 > in.size()) throw std::out_of_range("zip too short");
  return static_cast<uint8_t>(in[at]) | (static_cast<uint8_t>(in[at + 1]) << 8);
}
inline uint32_t Get32(std::string_view in, size_t at) {
  return Get16(in, at) | (Get16(in, at + 2) << 16);
}

inline uint32_t Crc32(std::string_view data) {
  uLong crc = crc32(0, nullptr, 0);
  // Feed in pieces: uInt lengths are 32 bits.
  for (size_t at = 0; at < data.size(); at += 1 << 30) {
    size_t n = std::min<size_t>(data.size() - at, 1 << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(n));
  }
  return static_cast<uint32_t>(crc);
}

// Raw deflate of `data` at `level`.
inline std::string Deflate(std::string_view data, int level = 9, int mem_level = 8) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, mem_level, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  return out;
}

// Raw deflate of `count` zero bytes, without holding them all in memory.
inline std::string DeflateZeros(uint64_t count, uint32_t& crc) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string zeros(1 << 20, '\0');
  std::string out;
  std::string chunk(1 << 16, '\0');
  uLong running = crc32(0, nullptr, 0);
  uint64_t left = count;
  int flush = Z_NO_FLUSH;
  do {
    uInt n = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
    running = crc32(running, reinterpret_cast<const Bytef*>(zeros.data()), n);
    left -= n;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = n;
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      out.append(chunk.data(), chunk.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  crc = static_cast<uint32_t>(running);
  return out;
}

inline constexpr uint16_t kMadeByUnix20 = 0x0314;  // host 3, version 2.0
inline constexpr uint16_t kMadeByDos20 = 0x0014;   // host 0, version 2.0

// One entry as the headers will claim it. The central header alone carries
// `extra` and `comment`.
struct RawEntry {
  std::string name{};
  std::string data = "payload";      // as stored (already compressed for method 8)
  uint16_t method = 0;
  std::optional<uint32_t> crc{};     // unset: the CRC of `data`
  std::optional<uint32_t> size{};    // uncompressed size; unset: the size of `data`
  uint16_t made_by = kMadeByUnix20;
  uint16_t flags = 0;
  std::string comment{};
  std::string extra{};
  uint16_t mod_time = 0x6C21;
  uint16_t mod_date = 0x5A8C;
  uint32_t external_attributes = 0100644u << 16;  // a regular file, rw-r--r--
};

// A stored entry whose headers tell the truth.
inline RawEntry StoredEntry(std::string name, std::string data) {
  return RawEntry{.name = std::move(name), .data = std::move(data)};
}

// A zip archive and where its records start, for damaging one field at a time.
struct RawZip {
  std::string bytes;
  std::vector<size_t> central_headers;  // offset of each central header
  size_t central_dir_offset = 0;
  size_t eocd_offset = 0;
};

inline RawZip LayOutZip(const std::vector<RawEntry>& entries, std::string_view archive_comment = {}) {
  RawZip zip;
  std::string& out = zip.bytes;
  std::vector<uint32_t> local_offsets;
  auto crc_of = [](const RawEntry& e) { return e.crc.value_or(Crc32(e.data)); };
  auto size_of = [](const RawEntry& e) { return e.size.value_or(static_cast<uint32_t>(e.data.size())); };
  for (const RawEntry& e : entries) {
    local_offsets.push_back(static_cast<uint32_t>(out.size()));
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, e.flags);
    Put16(out, e.method);
    Put16(out, e.mod_time);
    Put16(out, e.mod_date);
    Put32(out, crc_of(e));
    Put32(out, static_cast<uint32_t>(e.data.size()));
    Put32(out, size_of(e));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out += e.data;
  }
  zip.central_dir_offset = out.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    zip.central_headers.push_back(out.size());
    Put32(out, 0x02014b50);
    Put16(out, e.made_by);
    Put16(out, 20);
    Put16(out, e.flags);
    Put16(out, e.method);
    Put16(out, e.mod_time);
    Put16(out, e.mod_date);
    Put32(out, crc_of(e));
    Put32(out, static_cast<uint32_t>(e.data.size()));
    Put32(out, size_of(e));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, static_cast<uint32_t>(e.extra.size()));
    Put16(out, static_cast<uint32_t>(e.comment.size()));
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, e.external_attributes);
    Put32(out, local_offsets[i]);
    out += e.name;
    out += e.extra;
    out += e.comment;
  }
  const size_t central_dir_size = out.size() - zip.central_dir_offset;
  zip.eocd_offset = out.size();
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central_dir_size));
  Put32(out, static_cast<uint32_t>(zip.central_dir_offset));
  Put16(out, static_cast<uint32_t>(archive_comment.size()));
  out += archive_comment;
  return zip;
}

inline void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// Puts a ZIP64 end record and its locator before the end record, as writers
// do past 65,535 entries. With `escape` the end record's counts, size and
// offset hold the escape values that send a reader to the ZIP64 record.
inline void AddZip64End(RawZip& zip, bool escape) {
  std::string& out = zip.bytes;
  std::string comment = out.substr(zip.eocd_offset + 22);
  uint64_t count = zip.central_headers.size();
  uint64_t size = Get32(out, zip.eocd_offset + 12);
  std::string records;
  const size_t record_at = zip.eocd_offset;
  Put32(records, 0x06064b50);
  Put64(records, 44);  // the record's size after this field
  Put16(records, 45);
  Put16(records, 45);
  Put32(records, 0);
  Put32(records, 0);
  Put64(records, count);
  Put64(records, count);
  Put64(records, size);
  Put64(records, zip.central_dir_offset);
  Put32(records, 0x07064b50);
  Put32(records, 0);
  Put64(records, record_at);
  Put32(records, 1);
  out.resize(zip.eocd_offset);
  out += records;
  zip.eocd_offset = out.size();
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, escape ? 0xFFFF : static_cast<uint32_t>(count));
  Put16(out, escape ? 0xFFFF : static_cast<uint32_t>(count));
  Put32(out, escape ? 0xFFFFFFFF : static_cast<uint32_t>(size));
  Put32(out, escape ? 0xFFFFFFFF : static_cast<uint32_t>(zip.central_dir_offset));
  Put16(out, static_cast<uint32_t>(comment.size()));
  out += comment;
}

inline std::string BuildZip(const std::vector<RawEntry>& entries, std::string_view archive_comment = {}) {
  return LayOutZip(entries, archive_comment).bytes;
}

// One central directory entry, with the flags of its local header.
struct CentralEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t local_flags = 0;
  uint16_t method = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint32_t compressed = 0;
  uint32_t size = 0;
  uint16_t extra_length = 0;
  uint16_t local_extra_length = 0;
  uint32_t local_offset = 0;
};

// Calls `visit` with the offset of each central header of `zip`, in order.
// Throws on a structure it cannot follow (no end record, a signature missing).
template <typename Visit>
void ForEachCentralHeader(std::string_view zip, Visit visit) {
  size_t eocd = zip.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string_view::npos) throw std::runtime_error("no end record");
  uint32_t count = Get16(zip, eocd + 10);
  size_t at = Get32(zip, eocd + 16);
  for (uint32_t i = 0; i < count; ++i) {
    if (Get32(zip, at) != 0x02014b50) throw std::runtime_error("bad central header");
    visit(at);
    at += 46 + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32);
  }
}

inline std::vector<CentralEntry> ReadCentral(std::string_view zip) {
  std::vector<CentralEntry> entries;
  ForEachCentralHeader(zip, [&](size_t at) {
    CentralEntry e;
    e.flags = static_cast<uint16_t>(Get16(zip, at + 8));
    e.method = static_cast<uint16_t>(Get16(zip, at + 10));
    e.dos_time = static_cast<uint16_t>(Get16(zip, at + 12));
    e.dos_date = static_cast<uint16_t>(Get16(zip, at + 14));
    e.compressed = Get32(zip, at + 20);
    e.size = Get32(zip, at + 24);
    uint32_t name_length = Get16(zip, at + 28);
    e.extra_length = static_cast<uint16_t>(Get16(zip, at + 30));
    e.local_offset = Get32(zip, at + 42);
    e.name = std::string(zip.substr(at + 46, name_length));
    if (Get32(zip, e.local_offset) != 0x04034b50) throw std::runtime_error("bad local header");
    e.local_flags = static_cast<uint16_t>(Get16(zip, e.local_offset + 6));
    e.local_extra_length = static_cast<uint16_t>(Get16(zip, e.local_offset + 28));
    entries.push_back(e);
  });
  return entries;
}

}  // namespace tallwick::testing
