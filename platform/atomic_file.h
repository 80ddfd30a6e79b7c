// Whole-file reads and replacements that never leave a torn file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallwick::platform {

// Reads a whole regular file. nullopt when it cannot be opened or read (a
// missing file, a folder, no permission, an I/O error).
std::optional<std::string> TryReadWholeFile(const std::filesystem::path& path);

// Creates `path` or replaces its whole content with `bytes`, exactly. The bytes
// go to a temporary file in the same folder first, which is then renamed over
// `path`, so a reader sees either the old or the new content and a failure
// leaves the old file as it was. An existing file keeps its permission bits;
// a link is followed and its target replaced. False on any failure.
// `synced`: the bytes reach the disk before the rename; only a scratch file
// that is removed after use goes without.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool synced = true);

// Writes a scratch file: creates `path` (or empties the file there) and writes
// `bytes`, never through a link and with no flush to the disk. For files of
// a folder of the program's own that are removed after use; false on any
// failure (errno tells which).
bool WriteScratchFile(const std::filesystem::path& path, std::string_view bytes);

// Writes all of `bytes` to `fd`, going on after interruptions; false on a
// write error (errno tells which).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace tallwick::platform
