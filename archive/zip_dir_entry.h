// The binary records of a zip archive's central directory: the end record and
// the central file header, and the directory entry kept for each header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallwick::archive {

// Little-endian field access on raw bytes; callers check the length first.
inline uint16_t DecodeLe16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
inline uint32_t DecodeLe32(const char* p) {
  return static_cast<uint32_t>(DecodeLe16(p)) | static_cast<uint32_t>(DecodeLe16(p + 2)) << 16;
}
inline void EncodeLe16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
inline void EncodeLe32(std::string* out, uint32_t v) {
  EncodeLe16(out, static_cast<uint16_t>(v & 0xFFFF));
  EncodeLe16(out, static_cast<uint16_t>(v >> 16));
}

// End-of-central-directory record.
struct EndOfCentralDirectory {
  static constexpr size_t kSize = 22;
  static constexpr uint32_t kSignature = 0x06054B50;

  uint32_t signature = kSignature;
  uint16_t this_disk = 0;
  uint16_t central_dir_disk = 0;  // disk where the central directory starts
  uint16_t entries_on_disk = 0;
  uint16_t total_entries = 0;
  uint32_t central_dir_size = 0;
  uint32_t central_dir_offset = 0;
  uint16_t comment_length = 0;

  // `bytes` holds at least kSize bytes; the signature is not checked.
  static EndOfCentralDirectory DecodeFrom(std::string_view bytes) {
    const char* p = bytes.data();
    EndOfCentralDirectory r;
    r.signature = DecodeLe32(p);
    r.this_disk = DecodeLe16(p + 4);
    r.central_dir_disk = DecodeLe16(p + 6);
    r.entries_on_disk = DecodeLe16(p + 8);
    r.total_entries = DecodeLe16(p + 10);
    r.central_dir_size = DecodeLe32(p + 12);
    r.central_dir_offset = DecodeLe32(p + 16);
    r.comment_length = DecodeLe16(p + 20);
    return r;
  }
  void EncodeTo(std::string* out) const {
    EncodeLe32(out, signature);
    EncodeLe16(out, this_disk);
    EncodeLe16(out, central_dir_disk);
    EncodeLe16(out, entries_on_disk);
    EncodeLe16(out, total_entries);
    EncodeLe32(out, central_dir_size);
    EncodeLe32(out, central_dir_offset);
    EncodeLe16(out, comment_length);
  }
};

// One entry of the directory: the 42 bytes of a central file header that
// follow its signature, decoded field by field, and its owned texts.
struct ZipDirEntry {
  static constexpr size_t kCentralHeaderSize = 46;  // signature + fixed part
  static constexpr size_t kFixedSize = 42;          // the fixed part kept here
  static constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
  static constexpr uint16_t kFlagEncrypted = 0x0001;
  static constexpr uint16_t kFlagUtf8 = 0x0800;  // name and comment are UTF-8

  uint16_t made_by = 0;  // low byte version, high byte host system
  uint16_t version_needed = 0;
  uint16_t flags = 0;
  uint16_t compression_method = 0;
  uint16_t mod_time = 0;  // DOS format
  uint16_t mod_date = 0;  // DOS format
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t file_name_length = 0;
  uint16_t extra_field_length = 0;
  uint16_t file_comment_length = 0;
  uint16_t disk_number_start = 0;
  uint16_t internal_attributes = 0;
  uint32_t external_attributes = 0;
  uint32_t local_header_offset = 0;

  std::string file_name;     // UTF-8 unless kept as stored; '/' separates folders
  std::string file_comment;  // converted like the name
  bool encrypted = false;    // bit 0 of `flags`
  std::string extra_data;    // the raw extra field bytes

  uint8_t host_system() const { return static_cast<uint8_t>(made_by >> 8); }
  uint8_t made_by_version() const { return static_cast<uint8_t>(made_by & 0xFF); }

  // Decodes the fixed part from a whole central header (`bytes` holds at least
  // kCentralHeaderSize bytes, starting with the signature, which is not
  // checked here). The texts stay empty.
  static ZipDirEntry DecodeFrom(std::string_view bytes) {
    const char* p = bytes.data() + 4;
    ZipDirEntry e;
    e.made_by = DecodeLe16(p + 0);
    e.version_needed = DecodeLe16(p + 2);
    e.flags = DecodeLe16(p + 4);
    e.compression_method = DecodeLe16(p + 6);
    e.mod_time = DecodeLe16(p + 8);
    e.mod_date = DecodeLe16(p + 10);
    e.crc32 = DecodeLe32(p + 12);
    e.compressed_size = DecodeLe32(p + 16);
    e.uncompressed_size = DecodeLe32(p + 20);
    e.file_name_length = DecodeLe16(p + 24);
    e.extra_field_length = DecodeLe16(p + 26);
    e.file_comment_length = DecodeLe16(p + 28);
    e.disk_number_start = DecodeLe16(p + 30);
    e.internal_attributes = DecodeLe16(p + 32);
    e.external_attributes = DecodeLe32(p + 34);
    e.local_header_offset = DecodeLe32(p + 38);
    e.encrypted = (e.flags & kFlagEncrypted) != 0;
    return e;
  }
  // Writes the central header (signature and fixed part) without the texts.
  void EncodeTo(std::string* out) const {
    EncodeLe32(out, kCentralHeaderSignature);
    EncodeLe16(out, made_by);
    EncodeLe16(out, version_needed);
    EncodeLe16(out, flags);
    EncodeLe16(out, compression_method);
    EncodeLe16(out, mod_time);
    EncodeLe16(out, mod_date);
    EncodeLe32(out, crc32);
    EncodeLe32(out, compressed_size);
    EncodeLe32(out, uncompressed_size);
    EncodeLe16(out, file_name_length);
    EncodeLe16(out, extra_field_length);
    EncodeLe16(out, file_comment_length);
    EncodeLe16(out, disk_number_start);
    EncodeLe16(out, internal_attributes);
    EncodeLe32(out, external_attributes);
    EncodeLe32(out, local_header_offset);
  }
};

}  // namespace tallwick::archive
