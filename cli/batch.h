// The command line's batch: patches, inspects or restores every file given,
// several at once, each worker with its own archive component, store and
// scratch folder, and reports one result per file in the order given.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace tallwick::cli {

// Runs tallwick-cli with the arguments after the program name; writes to
// `out` and `err`. Returns the exit status: 0 when no file failed (a suite
// left unchanged is no failure), 1 when any failed, when something every file
// needs is missing, or when the output could not be written; 2 for a usage
// error.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace tallwick::cli
