/*
 * Thin POSIX wrappers that the rest of the program calls with explicit paths. ListFolder reads a
 * folder with readdir and one statx per name, and DescribeEntry turns each status into the
 * program's attribute bits, size and three local calendar times through ToLocalCalendarTime. Each
 * other call wraps one system or std::filesystem call and reports failure as false, -1 or an empty
 * path, except ReadFileBytes, which raises. No state is shared between the functions.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

namespace tallwick::platform {

CalendarTime ToLocalCalendarTime(int64_t seconds, int64_t nanoseconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm_local {};
  localtime_r(&t, &tm_local);
  CalendarTime c;
  c.year = static_cast<uint16_t>(tm_local.tm_year + 1900);
  c.month = static_cast<uint16_t>(tm_local.tm_mon + 1);
  c.day_of_week = static_cast<uint16_t>(tm_local.tm_wday);
  c.day = static_cast<uint16_t>(tm_local.tm_mday);
  c.hour = static_cast<uint16_t>(tm_local.tm_hour);
  c.minute = static_cast<uint16_t>(tm_local.tm_min);
  c.second = static_cast<uint16_t>(tm_local.tm_sec);
  // Only whole milliseconds are kept: 123999999 ns gives 123. The other fields come from
  // localtime_r, so they follow the process's time zone.
  c.millisecond = static_cast<uint16_t>(nanoseconds / 1000000);
  return c;
}

namespace {

// One status call per entry: statx gives the birth time too, where the file
// system keeps one; else the creation time is the status-change time.
DirEntry DescribeEntry(const char* name, const struct statx& sx) {
  DirEntry e;
  e.name = name;
  const mode_t mode = sx.stx_mode;
  if (S_ISDIR(mode)) {
    e.attr |= kAttrDirectory;
  } else if (S_ISREG(mode)) {
    // Only regular files get the archive bit; links and other special entries get neither this nor
    // the directory bit.
    e.attr |= kAttrArchive;
  }
  // Read-only follows the owner's write bit alone; the group and other bits play no part.
  if ((mode & S_IWUSR) == 0) e.attr |= kAttrReadOnly;
  if (name[0] == '.') e.attr |= kAttrHidden;
  e.size = S_ISDIR(mode) ? 0 : static_cast<int64_t>(sx.stx_size);
  // stx_mask reports which fields were filled, so the birth time is used only when the file system
  // returned one.
  const struct statx_timestamp& birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
  e.creation_time = ToLocalCalendarTime(birth.tv_sec, birth.tv_nsec);
  e.last_access_time = ToLocalCalendarTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  e.last_write_time = ToLocalCalendarTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  return e;
}

}  // namespace

bool ListFolder(const fs::path& folder, std::vector<DirEntry>& entries) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  int dir_fd = dirfd(dir);
  bool listed = true;
  for (;;) {
    // readdir gives null both at the end and on an error; only errno tells.
    errno = 0;
    struct dirent* d = readdir(dir);
    if (d == nullptr) {
      listed = errno == 0;
      break;
    }
    const char* name = d->d_name;
    if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0')) {
      continue;
    }
    struct statx sx {};
    // The status is read relative to the open folder's descriptor, so the name need not be joined
    // to the path, and AT_SYMLINK_NOFOLLOW makes a link describe itself.
    if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
      if (errno == ENOENT) continue;  // vanished meanwhile
      // A folder that can be read but not searched (no x permission): its
      // names are there, what they are is not. Not an empty folder.
      listed = false;
      break;
    }
    entries.push_back(DescribeEntry(name, sx));
  }
  closedir(dir);
  return listed;
}

bool CopyFileNoOverwrite(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // With copy_options::none an existing target is an error, so copy_file returns false and sets ec
  // instead of overwriting.
  return fs::copy_file(from, to, fs::copy_options::none, ec) && !ec;
}

bool RenameFile(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteFile(const fs::path& path) {
  struct stat st {};
  // lstat rather than stat, so a link to a folder is seen as a link and unlinked itself; a real
  // folder, or a path whose status cannot be read, is refused before unlink is tried.
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool FileExists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const fs::path& path) {
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool DeleteFolderTree(const fs::path& path) {
  std::error_code ec;
  // remove_all removes links as links; it never descends through them.
  fs::remove_all(path, ec);
  return !ec;
}

int64_t FileSize(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // When opening fails, errno is used if set, else ENOENT, so the raised error carries a non-zero
  // code as well as the path.
  if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), path.string());
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), path.string());
  return data;
}

uint32_t TickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Cutting the millisecond count to 32 bits makes the value wrap about every 49.7 days (2^32 ms);
  // a difference of two ticks taken in uint32_t stays right across one wrap.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

fs::path ProgramPath() {
  std::error_code ec;
  // Reads the Linux /proc link to the running executable; any failure gives an empty path, and
  // ProgramFolder then gives an empty path as well.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

fs::path ProgramFolder() {
  return ProgramPath().parent_path();
}

}  // namespace tallwick::platform
