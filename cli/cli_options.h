// Command-line options of tallwick-cli, parsed from argv without touching
// anything else, so the parser is tested on its own. Usage errors are kept
// as a kind and its words; the front end says them in the user's language.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallwick::cli {

enum class Verbosity { kQuiet, kNormal, kVerbose };

enum class Mode { kPatch, kInspect, kRestore, kListPhones };

struct CliOptions {
  // Overrides of the settings file; unset means "as the settings say".
  std::optional<int> width;
  std::optional<int> height;
  std::optional<std::string> phone;
  std::optional<bool> backup;
  std::optional<bool> nokia;
  std::optional<bool> jad;
  std::optional<bool> filter;
  std::optional<std::string> settings_file;
  std::optional<std::string> lang;  // "ru", "en" or a language file
  // Folder arguments.
  bool recursive = false;
  std::vector<std::string> include;  // masks; empty: *.jar
  std::vector<std::string> exclude;
  std::optional<std::string> output_dir;
  Mode mode = Mode::kPatch;
  bool dry_run = false;
  bool json = false;
  int jobs = 0;  // 0: one per processor
  Verbosity verbosity = Verbosity::kNormal;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

enum class UsageProblem {
  kNone,
  kNoFile,        // no words
  kNeedsValue,    // option
  kNeedsNumber,   // option, low, high, value
  kTakesNoValue,  // option
  kUnknownOption, // option
  kConflict,      // option, option
};

struct UsageError {
  UsageProblem problem = UsageProblem::kNone;
  std::vector<std::string> words;
};

struct ParseResult {
  CliOptions options;
  UsageError error;
  bool ok() const { return error.problem == UsageProblem::kNone; }
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tallwick::cli
