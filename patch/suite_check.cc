/*
 * Checks a path before a patch run and turns each failure into a SuiteProblem a user can be shown.
 * CheckSuiteName refuses by name alone. CheckSuiteFile runs that check first, then stats and opens
 * the file, then lists its zip directory through a reader whose message boxes are answered
 * automatically. CheckSuiteWritable checks the permissions of the jar's folder and of an existing
 * descriptor. Errors from system calls go through FromErrno, which folds a few errno values into
 * named problems and carries the system's message for the rest.
 */
#include "patch/suite_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "archive/messages.h"
#include "archive/zip_dir_reader.h"
#include "patch/suite_files.h"

namespace tallwick::patch {

namespace fs = std::filesystem;

namespace {

// The directory reader runs unattended: its messages are only kept.
class QuietDirHost : public archive::ZipDirHost {
 public:
  // Every box is answered with OK without being shown, so List never waits for input.
  unsigned ShowMessageBox(archive::ZipBoxKind, int, std::string_view, unsigned) override {
    return archive::kZipButtonOk;
  }
};

// Only a permission failure carries the path, because the refused path can be the folder rather
// than the file.
SuiteCheck FromErrno(int error, const fs::path& path) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {SuiteProblem::kNoSuchFile, {}};
    case EACCES:
    case EPERM:
      return {SuiteProblem::kPermissionDenied, path.string()};
    case EISDIR:
      return {SuiteProblem::kIsFolder, {}};
    default:
      return {SuiteProblem::kDamaged, std::generic_category().message(error)};
  }
}

}  // namespace

SuiteCheck CheckSuiteName(const fs::path& path) {
  if (path == "-") return {SuiteProblem::kStandardInput, {}};
  // The job's own rule, so that the front end and the job never disagree.
  std::optional<std::string> refusal = ArchiveRefusal(path);
  if (!refusal) return {};
  // ArchiveRefusal returns only the two refusal texts, so any text other than the descriptor's is
  // a backup.
  return {*refusal == kRefusedDescriptor ? SuiteProblem::kIsDescriptor : SuiteProblem::kIsBackup, {}};
}

SuiteCheck CheckSuiteFile(const fs::path& path) {
  if (SuiteCheck by_name = CheckSuiteName(path); !by_name.ok()) return by_name;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return FromErrno(errno, path);
  // stat follows links, so a link to a folder is reported as a folder.
  if (S_ISDIR(st.st_mode)) return {SuiteProblem::kIsFolder, {}};
  if (!S_ISREG(st.st_mode)) return {SuiteProblem::kNotRegularFile, {}};
  // The file is opened and closed at once so that missing read permission is reported before the
  // reader runs.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, path);
  ::close(fd);
  QuietDirHost host;
  archive::ZipDirReader reader(host, {.unattended = true});
  int code = reader.List(path);
  if (code == archive::kMsgNotAZipArchive || code == archive::kMsgNoZipFile) return {SuiteProblem::kNotZip, {}};
  // Structure errors and trailing garbage are tolerated; the file still counts as a zip as long as
  // the end record was found.
  if (code != 0 && code != archive::kMsgZipStructureError && code != archive::kMsgGarbageAtEnd) {
    return {SuiteProblem::kDamaged, reader.last_message()};
  }
  if (reader.directory().end_record_offset < 0) return {SuiteProblem::kNotZip, {}};
  return {};
}

SuiteCheck CheckSuiteWritable(const fs::path& jar, const fs::path& descriptor) {
  fs::path folder = jar.parent_path();
  // A bare file name has an empty parent, which stands for the current folder.
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return FromErrno(errno, folder);
  // A missing descriptor passes; only an existing one must be readable and writable.
  if (::access(descriptor.c_str(), F_OK) == 0 && ::access(descriptor.c_str(), R_OK | W_OK) != 0) {
    return FromErrno(errno, descriptor);
  }
  return {};
}

}  // namespace tallwick::patch
