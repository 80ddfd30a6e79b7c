// Checks a path before any work starts, so a user learns in plain words why
// a file cannot be patched: missing, a folder, refused, not an archive, or a
// backup or descriptor that must never be taken for one.
#pragma once

#include <filesystem>
#include <string>

namespace tallwick::patch {

enum class SuiteProblem {
  kNone,
  kStandardInput,     // "-": no file to patch
  kNoSuchFile,
  kIsFolder,
  kNotRegularFile,
  kPermissionDenied,  // detail: the path that was refused
  kIsDescriptor,      // the name ends in .jad
  kIsBackup,          // the name ends in .bak
  kNotZip,
  kDamaged,           // detail: what the directory reader found
};

struct SuiteCheck {
  SuiteProblem problem = SuiteProblem::kNone;
  std::string detail;
  bool ok() const { return problem == SuiteProblem::kNone; }
};

// By name alone: "-", and names ending in ".jad" or ".bak" (any letter case).
SuiteCheck CheckSuiteName(const std::filesystem::path& path);

// The name, then the file itself: a regular file that can be read and whose
// zip directory can be read.
SuiteCheck CheckSuiteFile(const std::filesystem::path& path);

// What a run writes: a new file in the jar's folder and, when there is one,
// the descriptor.
SuiteCheck CheckSuiteWritable(const std::filesystem::path& jar, const std::filesystem::path& descriptor);

}  // namespace tallwick::patch
