// Going back: puts game.jar.bak over game.jar and brings the descriptor's
// size line back in line with it. The backup holds the jar only.
#pragma once

#include <filesystem>
#include <string>

namespace tallwick::patch {

enum class RestoreProblem {
  kNone,
  kNoBackup,      // path: the backup that is missing
  kKeptExists,    // path: the name the current jar would be kept under
  kIo,            // path and detail: the step that failed
  kDescriptor,    // path: the descriptor that could not be updated
};

struct RestoreResult {
  RestoreProblem problem = RestoreProblem::kNone;
  std::filesystem::path path;
  std::string detail;
  std::filesystem::path backup;  // where the jar came back from
  std::filesystem::path kept;    // where the jar that was replaced now is; empty when there was none
  bool ok() const { return problem == RestoreProblem::kNone; }
};

// The name the current jar is kept under: game.jar.patched.
std::filesystem::path KeptJarPath(const std::filesystem::path& jar);

// Restores `jar` from `jar`.bak. The current jar is never lost: it keeps its
// bytes under KeptJarPath (a second name for the same file), and the backup
// then takes the jar's name in one rename, so the jar's name never points at
// nothing. Refuses, changing nothing, when there is no backup, when the kept
// name is taken, or when the descriptor exists but cannot be rewritten.
// `descriptor` gets its MIDlet-Jar-Size and MIDlet-Jar-URL lines from the
// restored jar.
RestoreResult RestoreFromBackup(const std::filesystem::path& jar, const std::filesystem::path& descriptor);

}  // namespace tallwick::patch
