#include "cli/cli_options.h"

#include <charconv>
#include <string_view>

namespace tallwick::cli {
namespace {

// Reads a whole decimal number within [low, high].
bool ParseNumber(std::string_view text, int low, int high, int& out) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

struct Switch {
  std::string_view on;
  std::string_view off;
  std::optional<bool> CliOptions::*field;
};

constexpr Switch kSwitches[] = {
    {"--backup", "--no-backup", &CliOptions::backup},
    {"--nokia", "--no-nokia", &CliOptions::nokia},
    {"--jad", "--no-jad", &CliOptions::jad},
    {"--filter", "--no-filter", &CliOptions::filter},
};

}  // namespace

std::string UsageText() {
  return "usage: tallwick-cli [options] FILE...\n"
         "Patches MIDlet suites (.jar, with the .jad beside them) to run full-screen.\n"
         "\n"
         "  -W, --width N                canvas width, 1..255 (default: the settings file, else 128)\n"
         "  -H, --height N               canvas height, 1..255 (default: the settings file, else 116)\n"
         "      --backup | --no-backup   keep game.jar.bak after a successful patch\n"
         "      --nokia | --no-nokia     add Nokia UI API classes when a game uses them\n"
         "      --jad | --no-jad         create the .jad when missing, update its size and URL\n"
         "      --filter | --no-filter   remove MIDxlet and MIDlet-Install-Notify lines\n"
         "      --settings FILE          defaults from this settings file (default: the program's own)\n"
         "  -j, --jobs N                 files patched at once (default: number of processors)\n"
         "  -v, --verbose                show every step of each job\n"
         "  -q, --quiet                  show only failures\n"
         "  -h, --help                   show this text\n"
         "      --version                show the version\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  CliOptions& o = result.options;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      o.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Split "--name=value" and "-Xvalue" forms into name and inline value.
    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--")) {
      if (auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      inline_value = arg.substr(2);
    }
    auto take_value = [&](std::string_view& value) -> bool {
      if (inline_value) {
        value = *inline_value;
        return true;
      }
      if (i + 1 >= args.size()) {
        result.error = "option '" + std::string(name) + "' needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto number = [&](int low, int high, int& out) -> bool {
      std::string_view value;
      if (!take_value(value)) return false;
      if (!ParseNumber(value, low, high, out)) {
        result.error = "option '" + std::string(name) + "' needs a number from " + std::to_string(low) +
                       " to " + std::to_string(high) + ", not '" + std::string(value) + "'";
        return false;
      }
      return true;
    };
    auto no_value = [&]() -> bool {
      if (inline_value) {
        result.error = "option '" + std::string(name) + "' takes no value";
        return false;
      }
      return true;
    };

    int n = 0;
    if (name == "-W" || name == "--width") {
      if (!number(1, 255, n)) return result;
      o.width = n;
    } else if (name == "-H" || name == "--height") {
      if (!number(1, 255, n)) return result;
      o.height = n;
    } else if (name == "-j" || name == "--jobs") {
      if (!number(1, 256, n)) return result;
      o.jobs = n;
    } else if (name == "--settings") {
      std::string_view value;
      if (!take_value(value)) return result;
      o.settings_file = std::string(value);
    } else if (name == "-v" || name == "--verbose") {
      if (!no_value()) return result;
      o.verbosity = Verbosity::kVerbose;
    } else if (name == "-q" || name == "--quiet") {
      if (!no_value()) return result;
      o.verbosity = Verbosity::kQuiet;
    } else if (name == "-h" || name == "--help") {
      if (!no_value()) return result;
      o.help = true;
    } else if (name == "--version") {
      if (!no_value()) return result;
      o.version = true;
    } else {
      bool known = false;
      for (const Switch& s : kSwitches) {
        if (name == s.on || name == s.off) {
          if (!no_value()) return result;
          o.*(s.field) = (name == s.on);
          known = true;
        }
      }
      if (!known) {
        result.error = "unknown option '" + std::string(arg) + "'";
        return result;
      }
    }
  }
  if (o.files.empty() && !o.help && !o.version) result.error = "no FILE given";
  return result;
}

}  // namespace tallwick::cli
