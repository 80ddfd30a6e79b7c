// Command-line options of tallwick-cli, parsed from argv without touching
// anything else, so the parser is tested on its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallwick::cli {

enum class Verbosity { kQuiet, kNormal, kVerbose };

struct CliOptions {
  // Overrides of the settings file; unset means "as the settings say".
  std::optional<int> width;
  std::optional<int> height;
  std::optional<bool> backup;
  std::optional<bool> nokia;
  std::optional<bool> jad;
  std::optional<bool> filter;
  std::optional<std::string> settings_file;
  int jobs = 0;  // 0: one per processor
  Verbosity verbosity = Verbosity::kNormal;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

struct ParseResult {
  CliOptions options;
  std::string error;  // non-empty for a usage error
  bool ok() const { return error.empty(); }
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The text printed by --help.
std::string UsageText();

}  // namespace tallwick::cli
