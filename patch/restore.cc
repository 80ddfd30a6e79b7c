#include "patch/restore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "patch/jad_rules.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"

namespace tallwick::patch {

namespace fs = std::filesystem;

namespace {

RestoreResult IoFailure(const fs::path& path, int error) {
  return {RestoreProblem::kIo, path, std::strerror(error), {}, {}};
}

}  // namespace

fs::path KeptJarPath(const fs::path& jar) { return jar.string() + ".patched"; }

RestoreResult RestoreFromBackup(const fs::path& jar, const fs::path& descriptor) {
  const fs::path backup = jar.string() + ".bak";
  const fs::path kept = KeptJarPath(jar);
  struct stat st{};
  if (::stat(backup.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return {RestoreProblem::kNoBackup, backup, {}, {}, {}};
  }
  if (::lstat(kept.c_str(), &st) == 0) return {RestoreProblem::kKeptExists, kept, {}, {}, {}};
  // The descriptor is rewritten through a new file beside it.
  bool has_descriptor = ::access(descriptor.c_str(), F_OK) == 0;
  if (has_descriptor) {
    fs::path folder = descriptor.parent_path().empty() ? fs::path(".") : descriptor.parent_path();
    if (::access(descriptor.c_str(), R_OK | W_OK) != 0) return IoFailure(descriptor, errno);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return IoFailure(folder, errno);
  }

  RestoreResult result;
  result.backup = backup;
  bool jar_exists = ::lstat(jar.c_str(), &st) == 0;
  if (jar_exists) {
    // A second name for the current jar: nothing is copied and nothing can
    // be half-written.
    if (::link(jar.c_str(), kept.c_str()) != 0) {
      if (!platform::CopyFileNoOverwrite(jar, kept)) return IoFailure(kept, errno ? errno : EIO);
    }
    result.kept = kept;
  }
  if (::rename(backup.c_str(), jar.c_str()) != 0) {
    int error = errno;
    if (jar_exists) ::unlink(kept.c_str());
    return IoFailure(jar, error);
  }
  // Makes the rename survive a crash; a folder that cannot be flushed leaves
  // it to the system's own write-back.
  platform::SyncFolder(jar.parent_path());
  if (has_descriptor && !UpdateJarSizeAndUrl(descriptor, jar)) {
    result.problem = RestoreProblem::kDescriptor;
    result.path = descriptor;
  }
  return result;
}

}  // namespace tallwick::patch
