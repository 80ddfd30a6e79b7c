// Thin file services over the operating system. Every call takes explicit
// paths; nothing here changes the process's current folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tallwick::platform {

namespace fs = std::filesystem;

// Attribute bits as the rest of the program knows them.
inline constexpr int32_t kAttrReadOnly = 0x01;
inline constexpr int32_t kAttrHidden = 0x02;
inline constexpr int32_t kAttrSystem = 0x04;
inline constexpr int32_t kAttrDirectory = 0x10;
inline constexpr int32_t kAttrArchive = 0x20;

// A broken-down local time, field for field as the file search reports it.
struct CalendarTime {
  uint16_t year = 0;
  uint16_t month = 0;        // 1..12
  uint16_t day_of_week = 0;  // 0 = Sunday
  uint16_t day = 0;          // 1..31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;

  friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// Converts seconds and nanoseconds since the epoch into local calendar time.
CalendarTime ToLocalCalendarTime(int64_t seconds, int64_t nanoseconds);

// One entry of a folder listing. Links are described as themselves (never
// followed): a link to a folder is not a directory here.
struct DirEntry {
  std::string name;
  int32_t attr = 0;
  int64_t size = 0;
  CalendarTime creation_time;
  CalendarTime last_access_time;
  CalendarTime last_write_time;
};

// Lists every entry of `folder` except "." and "..", in the order the file
// system returns them. Returns false when the folder cannot be opened, when
// reading it fails, or when an entry's status cannot be read (a folder
// without search permission): a listing is complete or it fails.
bool ListFolder(const fs::path& folder, std::vector<DirEntry>& entries);

// Copies a file; fails (false) when the target exists already.
bool CopyFileNoOverwrite(const fs::path& from, const fs::path& to);
// Renames a file, replacing the target when it exists.
bool RenameFile(const fs::path& from, const fs::path& to);
// Deletes a file (or a link), never a folder.
bool DeleteFile(const fs::path& path);
bool FileExists(const fs::path& path);    // a regular file (links followed)
bool FolderExists(const fs::path& path);  // a folder (links followed)
// Creates one folder; true when it was created.
bool CreateFolder(const fs::path& path);
// Deletes a folder with everything below it, never following links. Never
// raises; false on any failure.
bool DeleteFolderTree(const fs::path& path);
// Size of a file in bytes, or -1 when it cannot be read.
int64_t FileSize(const fs::path& path);

// Reads a whole file; raises std::system_error on failure.
std::string ReadFileBytes(const fs::path& path);

// Milliseconds from an arbitrary fixed point, monotonic; wraps like a 32-bit tick.
uint32_t TickCount();

// The folder that holds the running executable.
fs::path ProgramFolder();
// The running executable's own path.
fs::path ProgramPath();

}  // namespace tallwick::platform
