// tallwick-cli: patches MIDlet suites from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tallwick::cli::RunCli(args, stdout, stderr);
}
