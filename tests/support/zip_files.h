// Reads and writes zip archives with libzip, for checks on what the engines
// and the patch job wrote and for archives the tests need.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

namespace tallwick::testing {

struct ZipEntry {
  std::string name;
  std::string bytes;
};

// The entries of the archive at `path`; empty when it cannot be opened.
inline std::vector<ZipEntry> ReadZipEntries(const std::string& path) {
  std::vector<ZipEntry> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return entries;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    ZipEntry entry;
    entry.name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    if (zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0)) {
      entry.bytes.resize(static_cast<size_t>(st.size));
      zip_int64_t got = zip_fread(file, entry.bytes.data(), st.size);
      entry.bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
      zip_fclose(file);
    }
    entries.push_back(std::move(entry));
  }
  zip_close(archive);
  return entries;
}

inline const ZipEntry* FindZipEntry(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const ZipEntry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Writes an archive holding `entries` in the given order, deflated. Names are
// taken as they are, so hostile names can be written too. False on failure.
inline bool WriteZipEntries(const std::string& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    if (source == nullptr || zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_RAW) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
  }
  return zip_close(archive) == 0;
}

}  // namespace tallwick::testing
