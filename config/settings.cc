/*
 * Reads and writes the program's settings as keys of one INI section, decides where the settings
 * file and the scratch folder live, and picks the language file on first run. Loading goes through
 * ReadIniFile and then ReadSettings, where each key that is missing falls back to the value of a
 * default-constructed TAppSettings. LoadSettingsForRun then replaces LangFile with the choice made
 * by FirstRunLangFile. Saving writes one key at a time and throws EIniFileException at the first
 * failure. Both locations prefer the program's own folder while it is writable, and otherwise use
 * the XDG folder or HOME.
 */
#include "config/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/file_system.h"

namespace tallwick::config {

namespace fs = std::filesystem;

namespace {

// Booleans are stored as "1" or "0".
std::string_view BoolText(bool value) { return value ? "1" : "0"; }

}  // namespace

TAppSettings ReadSettings(const platform::IniDocument& ini) {
  // A key missing from the file keeps the value of a default-constructed TAppSettings.
  const TAppSettings defaults;
  TAppSettings s;
  s.Backup = ini.ReadBool(kSettingsSection, "Backup", defaults.Backup);
  s.Jad = ini.ReadBool(kSettingsSection, "Jad", defaults.Jad);
  s.Nokia = ini.ReadBool(kSettingsSection, "Nokia", defaults.Nokia);
  s.FilterAttr = ini.ReadBool(kSettingsSection, "FilterAttr", defaults.FilterAttr);
  s.ResW = ini.ReadInteger(kSettingsSection, "ResW", defaults.ResW);
  s.ResH = ini.ReadInteger(kSettingsSection, "ResH", defaults.ResH);
  s.AskMidway = ini.ReadBool(kSettingsSection, "AskMidway", defaults.AskMidway);
  s.Midway = ini.ReadString(kSettingsSection, "Midway", defaults.Midway);
  s.ConfirmDrop = ini.ReadBool(kSettingsSection, "ConfirmDrop", defaults.ConfirmDrop);
  s.LangFile = ini.ReadString(kSettingsSection, "LangFile", defaults.LangFile);
  return s;
}

TAppSettings LoadSettings(const fs::path& settings_file) {
  return ReadSettings(platform::ReadIniFile(settings_file));
}

std::string LocaleFromEnvironment() {
  // Earlier variables win and a variable set to an empty value is skipped. For example, LC_ALL=""
  // with LANG=ru_RU.UTF-8 gives "ru_RU.UTF-8"; with none of the three set, the result is empty.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string FirstRunLangFile(const platform::IniDocument& ini, std::string_view locale,
                             const fs::path& english_lng) {
  // A stored key wins even when its value is empty, so a choice already saved is never replaced by
  // the locale's.
  if (std::optional<std::string> stored = ini.ReadString(kSettingsSection, "LangFile")) return *stored;
  // Any locale starting with "ru", such as "ru_RU.UTF-8", gives an empty path and so the built-in
  // texts. Any other gives english_lng, which is empty when ShippedEnglishLng found nothing.
  if (locale.starts_with("ru")) return {};
  return english_lng.string();
}

std::vector<fs::path> LanguageFolders(const fs::path& program_folder) {
  std::vector<fs::path> folders{program_folder};
  // For example, /usr/bin gives /usr/share/tallwick. The comparison keeps a folder that normalises
  // to the program folder from being listed twice.
  const fs::path share = (program_folder / ".." / "share" / "tallwick").lexically_normal();
  std::error_code ec;
  if (fs::is_directory(share, ec) && share != program_folder.lexically_normal()) folders.push_back(share);
  return folders;
}

fs::path ShippedEnglishLng(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // The first folder that has the file wins, so a copy beside the program is preferred.
    if (fs::is_regular_file(folder / "english.lng", ec)) return folder / "english.lng";
  }
  return {};
}

TAppSettings LoadSettingsForRun(const fs::path& settings_file, std::string_view locale, const fs::path& english_lng) {
  const platform::IniDocument ini = platform::ReadIniFile(settings_file);
  TAppSettings settings = ReadSettings(ini);
  // This replaces the LangFile that ReadSettings read, because only FirstRunLangFile knows whether
  // the key was present at all.
  settings.LangFile = FirstRunLangFile(ini, locale, english_lng);
  return settings;
}

void SaveSettings(const fs::path& settings_file, const TAppSettings& s) {
  // Every write failure becomes the same EIniFileException, naming the file.
  auto fail = [&] { throw EIniFileException("Unable to write to " + settings_file.string()); };
  fs::path folder = settings_file.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    // The user's configuration folder may not exist yet.
    if (!fs::is_directory(folder, ec)) {
      // If the folder cannot be created, saving throws before any key is written.
      fs::create_directories(folder, ec);
      if (ec) fail();
    }
  }
  const std::string res_w = std::to_string(s.ResW);
  const std::string res_h = std::to_string(s.ResH);
  const std::pair<std::string_view, std::string_view> keys[] = {
      {"Backup", BoolText(s.Backup)},
      {"Jad", BoolText(s.Jad)},
      {"Nokia", BoolText(s.Nokia)},
      {"FilterAttr", BoolText(s.FilterAttr)},
      {"ResW", res_w},
      {"ResH", res_h},
      {"AskMidway", BoolText(s.AskMidway)},
      {"Midway", s.Midway},
      {"ConfirmDrop", BoolText(s.ConfirmDrop)},
      {"LangFile", s.LangFile},
  };
  // Each key is written separately, so a failure partway through leaves the keys before it already
  // saved.
  for (const auto& [key, value] : keys) {
    if (!platform::WriteIniString(settings_file, kSettingsSection, key, value)) fail();
  }
}

fs::path SettingsFilePath(const fs::path& program_path, std::string_view xdg_config_home,
                          std::string_view home) {
  fs::path beside = program_path;
  // For example, /opt/tw/tallwick gives /opt/tw/tallwick.ini.
  beside.replace_extension(".ini");
  fs::path folder = program_path.parent_path();
  // A bare program name has an empty folder and keeps the file beside it. A writable folder also
  // does.
  if (folder.empty() || ::access(folder.c_str(), W_OK) == 0) return beside;

  fs::path config_home;
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
  if (!xdg_config_home.empty() && fs::path(xdg_config_home).is_absolute()) {
    config_home = fs::path(xdg_config_home);
  } else if (!home.empty()) {
    config_home = fs::path(home) / ".config";
  } else {
    return beside;  // nowhere better to go; saving will report the failure
  }
  // For example, with HOME=/home/u this gives /home/u/.config/tallwick/tallwick.ini.
  return config_home / "tallwick" / beside.filename();
}

namespace {

fs::path SettingsFileOf(const fs::path& program_path) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // An unset variable becomes an empty string, which SettingsFilePath then skips.
  return SettingsFilePath(program_path, xdg ? xdg : "", home ? home : "");
}

}  // namespace

fs::path DefaultSettingsFilePath() { return SettingsFileOf(platform::ProgramPath()); }

// This is the settings file of another program kept in this program's folder.
fs::path ProgramSettingsFilePath(std::string_view program_name) {
  return SettingsFileOf(platform::ProgramFolder() / program_name);
}

fs::path ScratchRootPath(const fs::path& program_folder, std::string_view xdg_cache_home,
                         std::string_view home) {
  fs::path beside = program_folder / "temp";
  // The same choice as SettingsFilePath, but for the scratch folder, falling back to
  // ~/.cache/tallwick/temp.
  if (program_folder.empty() || ::access(program_folder.c_str(), W_OK) == 0) return beside;
  if (!xdg_cache_home.empty() && fs::path(xdg_cache_home).is_absolute()) {
    return fs::path(xdg_cache_home) / "tallwick" / "temp";
  }
  if (!home.empty()) return fs::path(home) / ".cache" / "tallwick" / "temp";
  return beside;
}

fs::path DefaultScratchRoot() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  return ScratchRootPath(platform::ProgramFolder(), xdg ? xdg : "", home ? home : "");
}

}  // namespace tallwick::config
