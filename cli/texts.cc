/*
 * Turns program states into the words tallwick-cli prints. Nearly every text comes from the
 * language texts through Say, which fills a text's numbered placeholders from its arguments; only
 * the version and licence lines are fixed. HelpText lays the option table out in two columns.
 * UsageErrorText and ProblemText each map one problem value, with the words or detail it carries,
 * to a single message.
 */
#include "cli/texts.h"

namespace tallwick::cli {

using config::LangKey;

namespace {

constexpr const char* kVersion = "tallwick-cli 0.1.0";
// No licence has been chosen for the project yet; say so rather than guess.
constexpr const char* kLicence = "Licence: none declared yet; all rights reserved by the authors.";

// One help line: the option syntax stays fixed, while its explanation is looked up by key and so
// follows the chosen language.
struct HelpRow {
  std::string_view syntax;
  LangKey key;
};

// The order here is the order of the --help lines. Each syntax, plus its two-space indent, must
// stay shorter than the 26 columns HelpText pads to; a longer one would be cut by resize and run
// straight into its explanation.
constexpr HelpRow kHelpRows[] = {
    {"-W, --width N", LangKey::kCliHelpWidth},
    {"-H, --height N", LangKey::kCliHelpHeight},
    {"    --phone MODEL", LangKey::kCliHelpPhone},
    {"    --list-phones", LangKey::kCliHelpListPhones},
    {"    --[no-]backup", LangKey::kCliHelpBackup},
    {"    --[no-]nokia", LangKey::kCliHelpNokia},
    {"    --[no-]jad", LangKey::kCliHelpJad},
    {"    --[no-]filter", LangKey::kCliHelpFilter},
    {"-r, --recursive", LangKey::kCliHelpRecursive},
    {"    --include MASK", LangKey::kCliHelpInclude},
    {"    --exclude MASK", LangKey::kCliHelpExclude},
    {"-o, --output DIR", LangKey::kCliHelpOutput},
    {"    --inspect", LangKey::kCliHelpInspect},
    {"    --restore", LangKey::kCliHelpRestore},
    {"    --dry-run", LangKey::kCliHelpDryRun},
    {"    --json", LangKey::kCliHelpJson},
    {"    --settings FILE", LangKey::kCliHelpSettings},
    {"    --lang FILE|ru|en", LangKey::kCliHelpLang},
    {"-j, --jobs N", LangKey::kCliHelpJobs},
    {"-v, --verbose", LangKey::kCliHelpVerbose},
    {"-q, --quiet", LangKey::kCliHelpQuiet},
    {"-h, --help", LangKey::kCliHelpHelp},
    {"    --version", LangKey::kCliHelpVersion},
};

}  // namespace

// FormatText puts the arguments in for %1 to %9 in order. A placeholder with no matching argument
// stays as written.
std::string Say(const config::TLangTexts& texts, LangKey key, std::initializer_list<std::string_view> args) {
  return config::FormatText(texts.Get(key), args);
}

std::string HelpText(const config::TLangTexts& texts, const std::filesystem::path& settings_file) {
  std::string text = texts.Get(LangKey::kCliHelpUsage) + "\n" + texts.Get(LangKey::kCliHelpAbout) + "\n\n";
  // Pads each syntax so every explanation starts in the same column. For example, "  -W, --width
  // N" is 15 characters, so it gets 11 spaces.
  constexpr size_t kColumn = 26;
  for (const HelpRow& row : kHelpRows) {
    std::string line = "  " + std::string(row.syntax);
    line.resize(kColumn, ' ');
    text += line + texts.Get(row.key) + "\n";
  }
  // The real settings file path is filled in, so the help names the file this run would use.
  text += "\n" + Say(texts, LangKey::kCliHelpSettingsPlace, {settings_file.string()}) + "\n";
  text += texts.Get(LangKey::kCliHelpLocale) + "\n";
  text += texts.Get(LangKey::kCliHelpExit) + "\n" + texts.Get(LangKey::kCliHelpExit2) + "\n";
  return text;
}

std::string VersionText() { return std::string(kVersion) + "\n" + kLicence + "\n"; }

// A word the error does not carry reads as empty, so a UsageError with fewer words than its text
// expects still formats. kNeedsNumber takes up to four words.
std::string UsageErrorText(const config::TLangTexts& texts, const UsageError& error) {
  const std::vector<std::string>& w = error.words;
  auto word = [&](size_t i) -> std::string_view { return i < w.size() ? std::string_view(w[i]) : ""; };
  switch (error.problem) {
    case UsageProblem::kNone:
      return {};
    case UsageProblem::kNoFile:
      return texts.Get(LangKey::kCliNoFile);
    case UsageProblem::kNeedsValue:
      return Say(texts, LangKey::kCliNeedsValue, {word(0)});
    case UsageProblem::kNeedsNumber:
      return Say(texts, LangKey::kCliNeedsNumber, {word(0), word(1), word(2), word(3)});
    case UsageProblem::kTakesNoValue:
      return Say(texts, LangKey::kCliTakesNoValue, {word(0)});
    case UsageProblem::kUnknownOption:
      return Say(texts, LangKey::kCliUnknownOption, {word(0)});
    case UsageProblem::kConflict:
      return Say(texts, LangKey::kCliConflict, {word(0), word(1)});
  }
  // Reached only for a problem value outside the listed cases; like kNone, it gives an empty text.
  return {};
}

// Only kPermissionDenied and kDamaged fill their check's detail into the text; every other problem
// maps to a fixed text, and kNone gives an empty string.
std::string ProblemText(const config::TLangTexts& texts, const patch::SuiteCheck& check) {
  using patch::SuiteProblem;
  switch (check.problem) {
    case SuiteProblem::kNone:
      return {};
    case SuiteProblem::kStandardInput:
      return texts.Get(LangKey::kCliStandardInput);
    case SuiteProblem::kNoSuchFile:
      return texts.Get(LangKey::kCliNoSuchFile);
    case SuiteProblem::kIsFolder:
      return texts.Get(LangKey::kCliIsFolder);
    case SuiteProblem::kNotRegularFile:
      return texts.Get(LangKey::kCliNotRegularFile);
    case SuiteProblem::kPermissionDenied:
      return Say(texts, LangKey::kCliPermissionDenied, {check.detail});
    case SuiteProblem::kIsDescriptor:
      return texts.Get(LangKey::kCliIsDescriptor);
    case SuiteProblem::kIsBackup:
      return texts.Get(LangKey::kCliIsBackup);
    case SuiteProblem::kNotZip:
      return texts.Get(LangKey::kCliNotZip);
    case SuiteProblem::kDamaged:
      return Say(texts, LangKey::kCliDamagedArchive, {check.detail});
  }
  return {};
}

}  // namespace tallwick::cli
