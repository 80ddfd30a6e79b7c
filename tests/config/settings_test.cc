/*
 * Tests loading, reading and saving of TAppSettings through an ini file. Loading a missing file
 * gives defaults, and saving defaults writes the fixed kDefaultFile text. ReadSettings is checked
 * on a parsed IniDocument for how it reads flags, numbers, texts and key case, limited to the
 * Tallwick section. Saving over an existing file is checked for what it keeps and what it
 * rewrites, and a path that cannot be written raises EIniFileException. The later tests cover
 * where the file lives and how the first-run language file is chosen from the locale, the stored
 * key and the shipped language folders.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tallwick::config {
namespace {

namespace fs = std::filesystem;
using tallwick::testing::ReadFile;
using tallwick::testing::RunUnprivileged;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// The exact bytes a save writes for default settings into a new file: LF endings, in this key
// order. The first test also parses it to show that reading it back gives the defaults.
constexpr const char* kDefaultFile =
    "[Tallwick]\n"
    "Backup=0\n"
    "Jad=1\n"
    "Nokia=1\n"
    "FilterAttr=1\n"
    "ResW=128\n"
    "ResH=116\n"
    "AskMidway=1\n"
    "Midway=\n"
    "ConfirmDrop=1\n"
    "LangFile=\n";

// Loading a path with no file behind it throws nothing and gives default-constructed settings. The
// first save creates the file.
TEST(Settings, FirstRunGivesDefaultsAndFirstSaveWritesTheDefaultFile) {
  TempDir dir;
  fs::path ini = dir / "tallwick.ini";
  TAppSettings s = LoadSettings(ini);
  EXPECT_EQ(s, TAppSettings{});
  // Reading the default text yields the same struct as default construction, so the written
  // defaults and the in-code defaults cannot drift apart unnoticed.
  EXPECT_EQ(s, ReadSettings(platform::IniDocument::Parse(kDefaultFile)));
  SaveSettings(ini, s);
  EXPECT_EQ(ReadFile(ini), kDefaultFile);
  // Saving again changes nothing.
  SaveSettings(ini, LoadSettings(ini));
  EXPECT_EQ(ReadFile(ini), kDefaultFile);
}

// Every field differs from its default here, so a field that save or load dropped would fail the
// comparison.
TEST(Settings, RoundTrip) {
  TempDir dir;
  fs::path ini = dir / "tallwick.ini";
  TAppSettings s;
  s.Backup = true;
  s.Nokia = false;
  s.Jad = false;
  s.FilterAttr = false;
  s.AskMidway = false;
  s.ConfirmDrop = false;
  s.Midway = "/opt/MIDway 2.8/MIDway.exe";
  // A non-ASCII path checks that UTF-8 text survives the file unchanged.
  s.LangFile = "/usr/share/tallwick/Русский.lng";
  s.ResW = 176;
  // A negative height is saved and read back as written; no range check sits between them.
  s.ResH = -5;
  SaveSettings(ini, s);
  EXPECT_EQ(LoadSettings(ini), s);
}

// Each case puts its lines under a lowercase section header (see the Parse call below), so the
// section name also matches in any case. The expected value is the defaults with only the listed
// changes.
TEST(Settings, ReadingRules) {
  struct Case {
    const char* name;
    std::string lines;  // inside [Tallwick]
    TAppSettings expected;
  };
  // Builds the expected struct by applying one change to default settings, so each case names only
  // the fields it alters.
  auto with = [](auto change) {
    TAppSettings s;
    change(s);
    return s;
  };
  // In these cases 2 and -1 read as true and a word like yes keeps the default. 0x80 gives 128 and
  // $B0 gives 176. Non-numbers and empty values keep the default, while 0 and 300 are stored
  // without clamping. Quotes, double or single, are removed and keep inner blanks; unquoted text
  // and key names lose surrounding blanks.
  const std::vector<Case> cases = {
      {"Nokia=2 is true", "Nokia=2\n", with([](TAppSettings& s) { s.Nokia = true; })},
      {"Backup=-1 is true", "Backup=-1\n", with([](TAppSettings& s) { s.Backup = true; })},
      {"Jad=0 is false", "Jad=0\n", with([](TAppSettings& s) { s.Jad = false; })},
      {"Jad=yes is the default", "Jad=yes\n", with([](TAppSettings&) {})},
      {"ResW=0x80", "ResW=0x80\n", with([](TAppSettings& s) { s.ResW = 128; })},
      {"ResW=$B0", "ResW=$B0\n", with([](TAppSettings& s) { s.ResW = 176; })},
      {"ResW=abc is the default", "ResW=abc\nResH=\n", with([](TAppSettings&) {})},
      {"out of range kept as written", "ResW=0\nResH=300\n", with([](TAppSettings& s) {
         s.ResW = 0;
         s.ResH = 300;
       })},
      {"quoted texts", "Midway=\"  /opt/m w.exe \"\nLangFile=' /x/e.lng'\n",
       with([](TAppSettings& s) {
         s.Midway = "  /opt/m w.exe ";
         s.LangFile = " /x/e.lng";
       })},
      {"blanks around texts", "Midway =   /opt/m.exe  \n",
       with([](TAppSettings& s) { s.Midway = "/opt/m.exe"; })},
      {"key names in any case", "NOKIA=0\nfilterattr=0\nresh=64\n", with([](TAppSettings& s) {
         s.Nokia = false;
         s.FilterAttr = false;
         s.ResH = 64;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header is written in lowercase on purpose, so the section match itself is tested without
    // regard to case.
    EXPECT_EQ(ReadSettings(platform::IniDocument::Parse("[tallwick]\n" + c.lines)), c.expected);
  }
  // Keys outside the section do not count.
  EXPECT_EQ(ReadSettings(platform::IniDocument::Parse("Backup=1\n[Other]\nBackup=1\n")),
            TAppSettings{});
}

// An existing file keeps its comment, CRLF endings, unknown key, blank line and other section.
// Known keys that were present are rewritten in place under their canonical name with a normalised
// value: nokia=2 becomes Nokia=1 and ResW=0x80 becomes ResW=128. The missing known keys are
// appended at the end of the section, before its blank line, in default order and with CRLF
// endings.
TEST(Settings, SaveWritesBackWhatWasReadAndKeepsTheRest) {
  TempDir dir;
  fs::path ini = dir / "tallwick.ini";
  WriteFile(ini,
            "; my notes\r\n"
            "[Tallwick]\r\n"
            "nokia=2\r\n"
            "ResW=0x80\r\n"
            "MyOwnKey=keep me\r\n"
            "\r\n"
            "[Extra]\r\n"
            "Backup=1\r\n");
  TAppSettings s = LoadSettings(ini);
  EXPECT_TRUE(s.Nokia);
  EXPECT_EQ(s.ResW, 128);
  SaveSettings(ini, s);
  // Backup=1 under [Extra] is not read, so the section still gets Backup=0.
  EXPECT_EQ(ReadFile(ini),
            "; my notes\r\n"
            "[Tallwick]\r\n"
            "Nokia=1\r\n"
            "ResW=128\r\n"
            "MyOwnKey=keep me\r\n"
            "Backup=0\r\n"
            "Jad=1\r\n"
            "FilterAttr=1\r\n"
            "ResH=116\r\n"
            "AskMidway=1\r\n"
            "Midway=\r\n"
            "ConfirmDrop=1\r\n"
            "LangFile=\r\n"
            "\r\n"
            "[Extra]\r\n"
            "Backup=1\r\n");
}

// A LangFile naming a file that does not exist is neither cleared on load nor on save.
TEST(Settings, StaleLanguagePathIsSavedBackUnchanged) {
  TempDir dir;
  fs::path ini = dir / "tallwick.ini";
  WriteFile(ini, "[Tallwick]\nLangFile=/gone/deutsch.lng\n");
  SaveSettings(ini, LoadSettings(ini));
  EXPECT_EQ(LoadSettings(ini).LangFile, "/gone/deutsch.lng");
}

// Both failures must raise EIniFileException with the text "Unable to write to " followed by the
// full path.
TEST(Settings, UnwritableLocationRaisesTheFileName) {
  TempDir dir;
  // A folder that cannot exist: its parent is a regular file (holds for root too).
  WriteFile(dir / "plain", "x");
  fs::path ini = dir / "plain" / "tallwick.ini";
  try {
    SaveSettings(ini, TAppSettings{});
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_STREQ(e.what(), ("Unable to write to " + ini.string()).c_str());
  }

  // A read-only program folder, for a user that permission bits bind.
  fs::permissions(dir.path(), fs::perms::all);
  fs::path folder = dir / "ro";
  fs::create_directory(folder);
  // Owner may write; group and others may only read and enter, so an unprivileged user cannot
  // create the ini.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::path ro_ini = folder / "tallwick.ini";
  // The lambda returns true only when the save throws with the expected message. A save that
  // succeeds, or a different message, returns false, which fails the test.
  EXPECT_TRUE(RunUnprivileged([&] {
    try {
      SaveSettings(ro_ini, TAppSettings{});
    } catch (const EIniFileException& e) {
      return std::string(e.what()) == "Unable to write to " + ro_ini.string();
    }
    return false;
  }));
  // The failed save leaves no partial file behind.
  EXPECT_FALSE(fs::exists(ro_ini));
}

// Two missing parent folders are created before the file is written.
TEST(Settings, MissingConfigurationFolderIsCreated) {
  TempDir dir;
  fs::path ini = dir / "config" / "tallwick" / "tallwick.ini";
  SaveSettings(ini, TAppSettings{});
  EXPECT_EQ(ReadFile(ini), kDefaultFile);
}

// SettingsFilePath takes the program path, an XDG config value and a home folder. A writable
// program folder gets an ini named after the program, with ".exe" dropped and the name's case
// kept. Otherwise an absolute XDG value wins; a relative one is ignored in favour of home/.config.
// With both empty, it falls back to the program folder even though that folder cannot be written.
TEST(Settings, FileLocation) {
  TempDir dir;
  EXPECT_EQ(SettingsFilePath(dir / "tallwick", "/x", "/home/u"), dir / "tallwick.ini");
  EXPECT_EQ(SettingsFilePath(dir / "Tallwick.exe", "", ""), dir / "Tallwick.ini");
  // A program folder that cannot be written (here: one that does not exist).
  const fs::path program = dir / "no-such-folder" / "tallwick";
  EXPECT_EQ(SettingsFilePath(program, "/xdg/config", "/home/u"),
            fs::path("/xdg/config/tallwick/tallwick.ini"));
  EXPECT_EQ(SettingsFilePath(program, "", "/home/u"),
            fs::path("/home/u/.config/tallwick/tallwick.ini"));
  EXPECT_EQ(SettingsFilePath(program, "relative/dir", "/home/u"),
            fs::path("/home/u/.config/tallwick/tallwick.ini"));
  EXPECT_EQ(SettingsFilePath(program, "", ""), dir / "no-such-folder" / "tallwick.ini");
  // Only the file name is checked, since the folder chosen depends on where the test runs and what
  // it may write there.
  EXPECT_EQ(DefaultSettingsFilePath().filename(), "config_test.ini");
}

// Without a stored LangFile key, the English, C, empty and de_DE locales pick the shipped English
// file and the ru_RU locale picks an empty path. A stored key wins in any locale, even when empty,
// and is matched in any case.
TEST(Settings, FirstRunLanguageFollowsTheLocaleOnlyWithoutAStoredKey) {
  const std::filesystem::path english = "/opt/tw/english.lng";
  struct Case {
    const char* file;
    const char* locale;
    const char* expected;
  } cases[] = {
      {"", "en_US.UTF-8", "/opt/tw/english.lng"},
      {"", "C", "/opt/tw/english.lng"},
      {"", "", "/opt/tw/english.lng"},
      {"", "ru_RU.UTF-8", ""},
      {"[Tallwick]\nLangFile=\n", "en_US.UTF-8", ""},
      {"[Tallwick]\nlangfile=/x/de.lng\n", "ru_RU.UTF-8", "/x/de.lng"},
      {"[Tallwick]\nBackup=1\n", "de_DE", "/opt/tw/english.lng"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " | " + c.locale);
    EXPECT_EQ(FirstRunLangFile(platform::IniDocument::Parse(c.file), c.locale, english), c.expected);
  }
}

// A folder holding english.lng with no share folder beside it lists itself alone. A bin folder
// also lists ../share/tallwick. ShippedEnglishLng returns the first listed english.lng, or an
// empty path when none exists.
TEST(LanguageFoldersTest, ProgramFolderThenTheInstalledShareFolder) {
  testing::TempDir dir;
  testing::WriteFile(dir / "portable/english.lng", "");
  testing::WriteFile(dir / "prefix/share/tallwick/english.lng", "");
  std::filesystem::create_directories(dir / "prefix/bin");
  const std::filesystem::path share = dir / "prefix/share/tallwick";
  EXPECT_EQ(LanguageFolders(dir / "portable"), std::vector<std::filesystem::path>{dir / "portable"});
  EXPECT_EQ(LanguageFolders(dir / "prefix/bin"), (std::vector<std::filesystem::path>{dir / "prefix/bin", share}));
  EXPECT_EQ(ShippedEnglishLng(LanguageFolders(dir / "portable")), dir / "portable/english.lng");
  EXPECT_EQ(ShippedEnglishLng(LanguageFolders(dir / "prefix/bin")), share / "english.lng");
  EXPECT_EQ(ShippedEnglishLng({dir / "none"}), std::filesystem::path());
}

// LoadSettingsForRun applies the first-run language rule on top of the file. ResW=176 shows the
// file's other keys are still read when the rule applies.
TEST(LoadSettingsForRunTest, FirstRunRuleOverTheFile) {
  testing::TempDir dir;
  const std::filesystem::path english = dir / "english.lng";
  struct Case {
    const char* file;
    const char* locale;
    std::string lang_file;
  };
  const Case cases[] = {
      {nullptr, "en_US.UTF-8", english.string()},
      {"[Tallwick]\nResW=176\n", "ru_RU.UTF-8", ""},
      {"[Tallwick]\nLangFile=/x/german.lng\nResW=176\n", "C", "/x/german.lng"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file == nullptr ? "no file" : c.file);
    const std::filesystem::path file = dir / "tallwick.ini";
    // Clears the previous case's file so each case starts from its own state. Removing a file that
    // is absent is not an error for std::filesystem::remove.
    std::filesystem::remove(file);
    if (c.file != nullptr) testing::WriteFile(file, c.file);
    const TAppSettings settings = LoadSettingsForRun(file, c.locale, english);
    EXPECT_EQ(settings.LangFile, c.lang_file);
    // The no-file case must give the default width, since nothing was read.
    EXPECT_EQ(settings.ResW, c.file == nullptr ? kDefaultResW : 176);
  }
}

}  // namespace
}  // namespace tallwick::config
