// The workers of a run: each with its own archive component, store,
// settings copy and patch job, taking files from a shared index until none
// are left and patching, inspecting or restoring each, as the options say.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/reporter.h"
#include "cli/targets.h"
#include "config/lang_texts.h"
#include "config/settings.h"

namespace tallwick::cli {

// "WxH".
inline std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Everything the workers share, read-only.
struct RunContext {
  const CliOptions& options;
  const config::TAppSettings& settings;
  const config::TLangTexts& texts;
  const std::vector<Target>& targets;
  std::filesystem::path scratch_root;
  std::optional<std::filesystem::path> output_dir;
  Reporter& reporter;
  // Non-zero once a stop signal came: no further file is started and the
  // running jobs put their files back.
  const std::atomic<int>* stop = nullptr;
};

// Runs `jobs` workers (this thread and jobs - 1 more) until every target
// has its result in the run's reporter.
void RunWorkers(const RunContext& run, size_t jobs);

}  // namespace tallwick::cli
