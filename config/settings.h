// The ten persisted options and the settings file that keeps them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"

namespace tallwick::config {

inline constexpr std::string_view kSettingsSection = "Tallwick";
inline constexpr int32_t kDefaultResW = 128;
inline constexpr int32_t kDefaultResH = 116;
// The largest canvas side the command line and the settings accept: the
// generated canvas returns its size as a 16-bit signed operand.
inline constexpr int32_t kMaxResolution = 32767;

// Field names are the keys of the settings file.
struct TAppSettings {
  bool Backup = false;
  bool Nokia = true;
  bool Jad = true;
  bool FilterAttr = true;
  bool AskMidway = true;
  bool ConfirmDrop = true;
  std::string Midway;    // path of the MIDway program; empty: not configured
  std::string LangFile;  // path of the language file; empty: built-in texts
  int32_t ResW = kDefaultResW;
  int32_t ResH = kDefaultResH;

  friend bool operator==(const TAppSettings&, const TAppSettings&) = default;
};

// Raised when a key cannot be written; the text is "Unable to write to <path>".
class EIniFileException : public std::runtime_error {
 public:
  explicit EIniFileException(const std::string& message) : std::runtime_error(message) {}
};

// Reads the ten keys of section [Tallwick]; a missing key or a value that is
// not a number takes the field's default. Resolution values are taken as
// written, without a range check.
TAppSettings ReadSettings(const platform::IniDocument& ini);

// ReadSettings of the file; a missing or unreadable file gives the defaults.
// The caller then applies TAppSettings::LangFile (ApplyLanguage).
TAppSettings LoadSettings(const std::filesystem::path& settings_file);

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, or "".
std::string LocaleFromEnvironment();

// The LangFile a run starts with. A LangFile key in the settings holds, even an
// empty one; without the key, a locale that does not start with "ru" selects
// `english_lng` (the shipped English file), so a new user is not met by a
// language they may not read, and a Russian locale keeps the built-in texts.
std::string FirstRunLangFile(const platform::IniDocument& ini, std::string_view locale,
                             const std::filesystem::path& english_lng);

// The folders that hold the shipped language files, in search order: the
// program folder and, for an installed program (<prefix>/bin), also
// <prefix>/share/tallwick when it exists.
std::vector<std::filesystem::path> LanguageFolders(const std::filesystem::path& program_folder);
// english.lng in the first of `folders` that has it; empty when none does.
std::filesystem::path ShippedEnglishLng(const std::vector<std::filesystem::path>& folders);

// The settings a run starts with: LoadSettings of the file, with LangFile
// from FirstRunLangFile. The desktop program and the command line both
// start here.
TAppSettings LoadSettingsForRun(const std::filesystem::path& settings_file, std::string_view locale,
                                const std::filesystem::path& english_lng);

// Writes the ten keys one after the other (Backup, Jad, Nokia, FilterAttr,
// ResW, ResH, AskMidway, Midway, ConfirmDrop, LangFile), each replacing its
// line or adding it; every other line of the file stays. A missing file,
// section or parent folder is created. Raises EIniFileException at the first
// key that cannot be written; the keys after it are not written.
void SaveSettings(const std::filesystem::path& settings_file, const TAppSettings& settings);

// Where the settings of the program at `program_path` live: beside it, as its
// path with the extension ".ini", when its folder is writable; otherwise in
// the user's configuration folder, <xdg_config_home or home/.config>/tallwick/.
// Empty environment values are passed as empty strings.
std::filesystem::path SettingsFilePath(const std::filesystem::path& program_path,
                                       std::string_view xdg_config_home, std::string_view home);

// SettingsFilePath of the running executable and the process environment.
std::filesystem::path DefaultSettingsFilePath();
// The settings file of the program named `program_name` in the running
// executable's folder: the command line reads the desktop program's settings.
std::filesystem::path ProgramSettingsFilePath(std::string_view program_name);

// Where patch jobs make their scratch folders: "temp" in the program folder
// when that is writable, otherwise <xdg_cache_home or home/.cache>/tallwick/temp.
std::filesystem::path ScratchRootPath(const std::filesystem::path& program_folder,
                                      std::string_view xdg_cache_home, std::string_view home);
// ScratchRootPath of the running executable and the process environment.
std::filesystem::path DefaultScratchRoot();

}  // namespace tallwick::config
