// The files a run works on: each argument resolved once before any work
// (links, "./" and ".." gone), folders searched with the project's masks, a
// file named twice taken once, and two archives that would share one
// descriptor never both taken.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "config/lang_texts.h"

namespace tallwick::cli {

struct Target {
  std::string shown;              // as the user named it
  std::filesystem::path path;     // resolved; as given when it does not exist
  std::filesystem::path relative; // below its folder argument, or its file name
  std::string refusal;            // not empty: left alone, for this reason
};

struct TargetList {
  std::vector<Target> targets;
  std::string error;  // a mask that cannot be used: a usage error
  std::vector<std::string> warnings;  // folders in which nothing was found
};

TargetList ResolveTargets(const CliOptions& options, const config::TLangTexts& texts);

}  // namespace tallwick::cli
