/*
 * Turns the argument words into CliOptions in one pass that keeps an index, so an option taking a
 * value can consume the word after it. Each word is a file, the "--" that ends options, a long
 * option with an optional "=value", or a group of short letters; all option forms meet in Option,
 * which records every name in the order given. Only the first usage problem is kept and the loops
 * stop on it; conflicts and the missing-file check run after the last word.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "config/settings.h"

namespace tallwick::cli {
namespace {

// Reads a whole decimal number within [low, high].
bool ParseNumber(std::string_view text, int low, int high, int& out) {
  // from_chars takes no '+' and no spaces, and the end check refuses trailing text: with 1 to 256,
  // "8" gives 8, while "8x", "" and "300" return false and leave `out` unchanged.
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

// Short options that take a value; the rest of the word is the value.
constexpr std::string_view kShortWithValue = "WHjo";

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  ParseResult Run() {
    bool options_ended = false;
    for (i_ = 0; i_ < args_.size() && result_.ok(); ++i_) {
      std::string_view arg = args_[i_];
      // A lone "-" is shorter than two characters and so counts as a file, as does every word once
      // "--" has been seen.
      if (options_ended || arg.size() < 2 || arg[0] != '-') {
        o().files.emplace_back(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg.starts_with("--")) {
        size_t eq = arg.find('=');
        if (eq == std::string_view::npos) {
          Option(arg, std::nullopt);
        } else {
          // "--width=176" becomes "--width" with "176"; "--phone=" gives an empty value, which
          // TakeValue accepts as given.
          Option(arg.substr(0, eq), arg.substr(eq + 1));
        }
      } else {
        Shorts(arg.substr(1));
      }
    }
    // Conflicts are judged only once all words are read, because the clashing option may come
    // after the first.
    if (result_.ok()) CheckConflicts();
    if (result_.ok() && o().files.empty() && !o().help && !o().version && o().mode != Mode::kListPhones) {
      Error(UsageProblem::kNoFile, {});
    }
    return result_;
  }

 private:
  CliOptions& o() { return result_.options; }

  void Error(UsageProblem problem, std::vector<std::string> words) {
    if (result_.ok()) result_.error = {problem, std::move(words)};
  }

  // "-vr", "-j2", "-W" "176": flags combine; one that takes a value ends the
  // word, taking its rest or the next argument.
  void Shorts(std::string_view letters) {
    for (size_t k = 0; k < letters.size() && result_.ok(); ++k) {
      std::string name = std::string("-") + letters[k];
      // A letter that takes a value ends the word: "-j2" gives "-j" with "2", "-vj2" sets verbose
      // then jobs 2, and a bare "-W" passes no value so TakeValue reads the next word.
      if (kShortWithValue.find(letters[k]) != std::string_view::npos) {
        std::string_view rest = letters.substr(k + 1);
        Option(name, rest.empty() ? std::nullopt : std::optional<std::string_view>(rest));
        return;
      }
      Option(name, std::nullopt);
    }
  }

  // An inline value wins even when empty; otherwise the next word is used whatever it looks like,
  // so "-o -v" names an output folder called "-v".
  bool TakeValue(std::string_view name, std::optional<std::string_view> inline_value, std::string& value) {
    if (inline_value) {
      value = std::string(*inline_value);
      return true;
    }
    if (i_ + 1 >= args_.size()) {
      Error(UsageProblem::kNeedsValue, {std::string(name)});
      return false;
    }
    // Advancing i_ here makes Run's loop skip the word just consumed.
    value = args_[++i_];
    return true;
  }

  bool Number(std::string_view name, std::optional<std::string_view> inline_value, int low, int high, int& out) {
    std::string value;
    if (!TakeValue(name, inline_value, value)) return false;
    if (!ParseNumber(value, low, high, out)) {
      Error(UsageProblem::kNeedsNumber, {std::string(name), std::to_string(low), std::to_string(high), value});
      return false;
    }
    return true;
  }

  bool NoValue(std::string_view name, std::optional<std::string_view> inline_value) {
    if (inline_value) Error(UsageProblem::kTakesNoValue, {std::string(name)});
    return !inline_value;
  }

  void Seen(std::string_view name) { seen_.emplace_back(name); }

  void Option(std::string_view name, std::optional<std::string_view> value) {
    int n = 0;
    std::string text;
    // Recorded before the name is checked, in the spelling used, so conflict messages quote "-W"
    // or "--width" exactly as typed.
    Seen(name);
    if (name == "-W" || name == "--width") {
      if (Number(name, value, 1, config::kMaxResolution, n)) o().width = n;
    } else if (name == "-H" || name == "--height") {
      if (Number(name, value, 1, config::kMaxResolution, n)) o().height = n;
    } else if (name == "-j" || name == "--jobs") {
      if (Number(name, value, 1, 256, n)) o().jobs = n;
    } else if (name == "--phone") {
      if (TakeValue(name, value, text)) o().phone = text;
    } else if (name == "--settings") {
      if (TakeValue(name, value, text)) o().settings_file = text;
    } else if (name == "--lang") {
      if (TakeValue(name, value, text)) o().lang = text;
    } else if (name == "--include") {
      if (TakeValue(name, value, text)) o().include.push_back(text);
    } else if (name == "--exclude") {
      if (TakeValue(name, value, text)) o().exclude.push_back(text);
    } else if (name == "-o" || name == "--output") {
      if (TakeValue(name, value, text)) o().output_dir = text;
    } else if (!NoValue(name, value)) {
      return;
    } else if (name == "-r" || name == "--recursive") {
      o().recursive = true;
    } else if (name == "--inspect") {
      // Each mode option overwrites the last, but CheckConflicts refuses any two different modes
      // given together.
      o().mode = Mode::kInspect;
    } else if (name == "--restore") {
      o().mode = Mode::kRestore;
    } else if (name == "--list-phones") {
      o().mode = Mode::kListPhones;
    } else if (name == "--dry-run") {
      o().dry_run = true;
    } else if (name == "--json") {
      o().json = true;
    } else if (name == "-v" || name == "--verbose") {
      o().verbosity = Verbosity::kVerbose;
    } else if (name == "-q" || name == "--quiet") {
      o().verbosity = Verbosity::kQuiet;
    } else if (name == "-h" || name == "--help") {
      o().help = true;
    } else if (name == "--version") {
      o().version = true;
    } else {
      for (const Switch& s : kSwitches) {
        if (name == s.on || name == s.off) {
          o().*(s.field) = (name == s.on);
          return;
        }
      }
      Error(UsageProblem::kUnknownOption, {std::string(name)});
    }
  }

  // Where the first option of a group was given; seen_.size() when none.
  size_t First(std::initializer_list<std::string_view> names) const {
    // Returns the earliest position of any name in the group, e.g. seen_ {"-q", "-v", "--verbose"}
    // with {"-v", "--verbose"} gives 1.
    for (size_t k = 0; k < seen_.size(); ++k) {
      for (std::string_view name : names) {
        if (seen_[k] == name) return k;
      }
    }
    return seen_.size();
  }

  // Two options that cannot go together, named in the order given.
  void Conflict(std::initializer_list<std::string_view> a, std::initializer_list<std::string_view> b) {
    size_t first = First(a);
    size_t second = First(b);
    if (first == seen_.size() || second == seen_.size()) return;
    // Names come out in command-line order whichever group they belong to: "--quiet -v" reports
    // "--quiet" then "-v".
    Error(UsageProblem::kConflict, {seen_[std::min(first, second)], seen_[std::max(first, second)]});
  }

  void CheckConflicts() {
    // Only the first conflict found is kept, so the order of these checks decides which pair is
    // reported when several clash.
    Conflict({"-v", "--verbose"}, {"-q", "--quiet"});
    Conflict({"--phone"}, {"-W", "--width", "-H", "--height"});
    Conflict({"--inspect"}, {"--restore", "--list-phones", "--dry-run", "-o", "--output"});
    Conflict({"--restore"}, {"--list-phones", "--dry-run", "-o", "--output"});
    Conflict({"--json"}, {"-v", "--verbose", "--list-phones"});
  }

  const std::vector<std::string>& args_;
  size_t i_ = 0;
  std::vector<std::string> seen_;
  ParseResult result_;
};

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) { return Parser(args).Run(); }

}  // namespace tallwick::cli
