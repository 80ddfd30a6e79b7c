/*
 * Tests the language-text layer: a fixed table of entries (section, name, built-in text) keyed by
 * LangKey, a TLangTexts holding one text per entry, loaders that read .lng INI files in UTF-8 or
 * Windows-1251, and ApplyLanguage, which reloads the table and pushes captions to a CaptionSink.
 * Every loaded table starts from the built-in texts, and only keys found in their own section
 * replace them, which ExpectBuiltInExcept checks entry by entry. Helpers cover
 * numbered-placeholder formatting, display names for language files and resolving a language path
 * against the program folder.
 */
#include "config/lang_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "tests/support/temp_dir.h"

namespace tallwick::config {
namespace {

namespace fs = std::filesystem;
using tallwick::testing::ReadFile;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// Keeps every push, in order.
class RecordingCaptionSink : public CaptionSink {
 public:
  // The defaulted equality lets a whole vector of pushes be compared with one EXPECT_EQ.
  struct Push {
    std::string window, control, text;
    friend bool operator==(const Push&, const Push&) = default;
  };
  void SetCaption(std::string_view window, std::string_view control,
                  std::string_view text) override {
    // The views are copied into owned strings, so a record does not depend on the caller's buffers
    // after the call returns.
    pushes.push_back({std::string(window), std::string(control), std::string(text)});
  }
  std::vector<Push> pushes;
};

// The same language file in UTF-8 and in Windows-1251.
constexpr std::string_view kUtf8File =
    "[Tallwick Language File]\nName=Тестовый\n[Main]\nPatchJar=Починить архив\nExit=Выйти\n"
    "[Options]\nDragDrop=Перетащить && бросить\n";
constexpr std::string_view kWindows1251File =
    "[Tallwick Language File]\nName=\xD2\xE5\xF1\xF2\xEE\xE2\xFB\xE9\n[Main]\n"
    "PatchJar=\xCF\xEE\xF7\xE8\xED\xE8\xF2\xFC \xE0\xF0\xF5\xE8\xE2\nExit=\xC2\xFB\xE9\xF2\xE8\n"
    "[Options]\nDragDrop=\xCF\xE5\xF0\xE5\xF2\xE0\xF9\xE8\xF2\xFC && "
    "\xE1\xF0\xEE\xF1\xE8\xF2\xFC\n";

// Every entry but the listed ones holds its built-in text.
void ExpectBuiltInExcept(const TLangTexts& texts, const std::set<LangKey>& changed) {
  // Walks the whole table, skipping only the keys a test expects to differ, so a stray change to
  // any other entry fails with its section and name in the trace.
  for (const LangEntry& entry : kLangEntries) {
    if (changed.count(entry.key)) continue;
    SCOPED_TRACE(std::string(entry.section) + "." + std::string(entry.name));
    EXPECT_EQ(texts.Get(entry.key), entry.builtin);
  }
}

// The table must have unique section.name pairs, a non-empty built-in for each, window entries
// first (General through Options) and then Cli entries to the end, with kWindowLangEntryCount
// marking the split.
TEST(LangTexts, TableHoldsUniqueNamedEntriesWindowsFirst) {
  std::set<std::string> names;
  for (const LangEntry& entry : kLangEntries) {
    EXPECT_FALSE(entry.builtin.empty());
    names.insert(std::string(entry.section) + "." + std::string(entry.name));
    EXPECT_EQ(FindLangKey(std::string(entry.section) + "." + std::string(entry.name)), entry.key);
  }
  EXPECT_EQ(names.size(), kLangEntryCount);
  EXPECT_EQ(kLangEntries.front().section, "General");
  EXPECT_EQ(kLangEntries[kWindowLangEntryCount - 1].section, "Options");
  EXPECT_EQ(kLangEntries[kWindowLangEntryCount].section, "Cli");
  EXPECT_EQ(kLangEntries.back().section, "Cli");
  // Lookup ignores letter case, and a section name alone is not a key.
  EXPECT_EQ(FindLangKey("main.patchjar"), LangKey::kMainPatchJar);
  EXPECT_EQ(FindLangKey("Main"), std::nullopt);
  EXPECT_EQ(FindLangKey("Main.Nothing"), std::nullopt);

  TLangTexts texts;
  EXPECT_EQ(texts.Get(LangKey::kMainExit), "Выход");
  // Indexing and Get return the same stored text; Find takes a name and gives nullptr for an
  // unknown one.
  EXPECT_EQ(texts[LangKey::kMainFilesPatchedCount], "Исправлено классов:");
  EXPECT_EQ(*texts.Find("MAIN.JarNotCreated"), "Jar не был создан :(");
  EXPECT_EQ(texts.Find("Main.Unknown"), nullptr);
  // Each caption push must point at an entry inside the table.
  for (const CaptionPush& push : kCaptionPushes) {
    EXPECT_LT(static_cast<size_t>(push.key), kLangEntryCount);
  }
}

TEST(LangTexts, ShippedEnglishFileHoldsEveryText) {
  std::string bytes = ReadFile(fs::path(TALLWICK_SOURCE_DIR) / "resources/english.lng");
  platform::IniDocument ini = platform::IniDocument::Parse(bytes);
  for (const LangEntry& entry : kLangEntries) {
    SCOPED_TRACE(std::string(entry.section) + "." + std::string(entry.name));
    std::optional<std::string> value = ini.ReadString(entry.section, entry.name);
    ASSERT_TRUE(value.has_value());
    EXPECT_FALSE(value->empty());
    // A placeholder in one language is a placeholder in the other.
    for (const char* mark : {"%1", "%2", "%3", "%4"}) {
      // For each of %1..%4 the English value and the built-in text must either both contain it or
      // both lack it.
      EXPECT_EQ(value->find(mark) == std::string::npos, entry.builtin.find(mark) == std::string_view::npos) << mark;
    }
  }
}

// A place with no argument (%3) stays literal, a percent not followed by a digit is left as is,
// and inserted text is not scanned again, so "%1" filled with "%2" gives "%2".
TEST(LangTexts, FormatFillsNumberedPlaces) {
  EXPECT_EQ(FormatText("%2 of %1, %3", {"a", "b"}), "b of a, %3");
  EXPECT_EQ(FormatText("100% %1%", {"x"}), "100% x%");
  EXPECT_EQ(FormatText("%1", {"%2"}), "%2");
}

// An empty path, a missing file, a directory and an unreadable file all yield exactly the built-in
// table instead of an error.
TEST(LangTexts, MissingOrEmptyPathGivesBuiltInTexts) {
  TempDir dir;
  EXPECT_EQ(LoadLangTexts(""), TLangTexts());
  EXPECT_EQ(LoadLangTexts(dir / "gone.lng"), TLangTexts());
  EXPECT_EQ(LoadLangTexts(dir.path()), TLangTexts());
  // The length argument is needed because the literal begins with a NUL byte, at which a plain
  // C-string constructor would stop.
  WriteFile(dir / "junk.lng", std::string("\x00\x01\x02 not an ini file \xFF", 22));
  EXPECT_EQ(LoadLangTexts(dir / "junk.lng"), TLangTexts());
}

TEST(LangTexts, FileRules) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::pair<LangKey, std::string>> changed;
  };
  // An empty value replaces the built-in text rather than falling back to it; names match in any
  // case; blanks around a value are trimmed before enclosing quotes are removed; a known key under
  // the wrong section is ignored.
  const std::vector<Case> cases = {
      {"only [Main] PatchJar", "[Main]\nPatchJar=Fix it\n", {{LangKey::kMainPatchJar, "Fix it"}}},
      {"empty Exit value is kept empty", "[Main]\nExit=\n", {{LangKey::kMainExit, ""}}},
      {"names in another letter case",
       "[main]\npatchjar=lower\n[OPTIONS]\nWIDTH=W:\n",
       {{LangKey::kMainPatchJar, "lower"}, {LangKey::kOptionsWidth, "W:"}}},
      {"quotes and blanks",
       "[General]\nOk = \" OK \" \nCancel='No'\n",
       {{LangKey::kGeneralOk, " OK "}, {LangKey::kGeneralCancel, "No"}}},
      {"key in the wrong section does not count", "[Main]\nOk=nope\n[Batch]\nExit=nope\n", {}},
      {"byte-order mark", "\xEF\xBB\xBF[General]\nStop=Halt\n", {{LangKey::kGeneralStop, "Halt"}}},
      {"CR LF file",
       "[Batch]\r\nFile=F\r\nBatch=B\r\n",
       {{LangKey::kBatchFile, "F"}, {LangKey::kBatchBatch, "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ParseLangTexts takes the file text in memory, so these cases need no temporary files.
    TLangTexts texts = ParseLangTexts(c.file);
    std::set<LangKey> changed;
    for (const auto& [key, text] : c.changed) {
      EXPECT_EQ(texts.Get(key), text);
      changed.insert(key);
    }
    ExpectBuiltInExcept(texts, changed);
  }
}

// The same texts must come out whether the file is Windows-1251, UTF-8 or UTF-8 with a byte-order
// mark, and the doubled && is kept as written.
TEST(LangTexts, Windows1251AndUtf8FilesGiveTheSameTexts) {
  TempDir dir;
  WriteFile(dir / "cp.lng", kWindows1251File);
  WriteFile(dir / "utf8.lng", kUtf8File);
  WriteFile(dir / "bom.lng", "\xEF\xBB\xBF" + std::string(kUtf8File));
  TLangTexts from_utf8 = LoadLangTexts(dir / "utf8.lng");
  EXPECT_EQ(from_utf8.Get(LangKey::kMainPatchJar), "Починить архив");
  EXPECT_EQ(from_utf8.Get(LangKey::kMainExit), "Выйти");
  EXPECT_EQ(from_utf8.Get(LangKey::kOptionsDragDrop), "Перетащить && бросить");
  ExpectBuiltInExcept(from_utf8,
                      {LangKey::kMainPatchJar, LangKey::kMainExit, LangKey::kOptionsDragDrop});
  EXPECT_EQ(LoadLangTexts(dir / "cp.lng"), from_utf8);
  EXPECT_EQ(LoadLangTexts(dir / "bom.lng"), from_utf8);
  EXPECT_EQ(LanguageDisplayName(dir / "cp.lng"), "Тестовый");
  EXPECT_EQ(LanguageDisplayName(dir / "utf8.lng"), "Тестовый");
}

// The limit is counted in the file's own bytes before conversion: 2047 Windows-1251 bytes each
// become a two-byte UTF-8 letter.
TEST(LangTexts, ValuesAreCutAt2047BytesOfTheFilesEncoding) {
  // 3000 Cyrillic letters: 3000 bytes in Windows-1251, 6000 in UTF-8.
  std::string cp1251(3000, '\xFF');
  std::string utf8;
  for (int i = 0; i < 3000; ++i) utf8 += "я";
  std::string expected_cp;
  for (int i = 0; i < 2047; ++i) expected_cp += "я";
  std::string expected_utf8;
  // 1023 letters take 2046 bytes; the 2047th byte would be the first half of a letter, so it is
  // dropped rather than kept broken.
  for (int i = 0; i < 1023; ++i) expected_utf8 += "я";  // 2046 bytes; the cut half goes

  EXPECT_EQ(ParseLangTexts("[Main]\nExit=" + cp1251 + "\n").Get(LangKey::kMainExit), expected_cp);
  EXPECT_EQ(ParseLangTexts("[Main]\nExit=" + utf8 + "\n").Get(LangKey::kMainExit), expected_utf8);
}

TEST(LangTexts, UndefinedWindows1251ByteBecomesReplacementCharacter) {
  // The bytes are not valid UTF-8, so the value is read as Windows-1251; the undefined byte
  // becomes U+FFFD while the bytes after it still convert.
  EXPECT_EQ(ParseLangTexts("[Main]\nExit=a\x98\xE0\n").Get(LangKey::kMainExit), "a\uFFFDа");
}

// With an empty path ApplyLanguage resets the table to built-ins, dropping the stale value, then
// pushes every caption in a fixed order; an empty control name stands for the window's own
// caption.
TEST(LangTexts, ApplyLanguagePushesCaptionsInOrder) {
  TLangTexts texts;
  texts.Set(LangKey::kMainExit, "stale");
  RecordingCaptionSink sink;
  ApplyLanguage(texts, "", sink);
  EXPECT_EQ(texts, TLangTexts());

  using Push = RecordingCaptionSink::Push;
  const std::vector<Push> expected = {
      {"Tfrm", "btnJar", "Исправить Jar..."},
      {"Tfrm", "btnBatch", "Пакетная обработка"},
      {"Tfrm", "btnOptions", "Настройки"},
      {"Tfrm", "btnAbout", "О программе"},
      {"Tfrm", "btnExit", "Выход"},
      {"TfrmBatch", "", "Пакетная обработка"},
      {"TfrmBatch", "btnAdd", "Добавить файлы"},
      {"TfrmBatch", "btnDel", "Удалить из списка"},
      {"TfrmBatch", "btnClear", "Очистить список"},
      {"TfrmBatch", "gFile", "Файл"},
      {"TfrmBatch", "gBatch", "Пакет: %d%%"},
      {"TfrmBatch", "btnCancel", "Закрыть"},
      {"TfrmBatch", "btnStart", "Старт"},
      {"TfrmOptions", "", "Параметры"},
      {"TfrmOptions", "lblOptsJar", "Настройки преобразования Jar"},
      {"TfrmOptions", "cbBackup", "Создавать backup Jar-файла"},
      {"TfrmOptions", "cbNokia", "Добавлять классы для совместимости с Nokia"},
      {"TfrmOptions", "lblOptsJad", "Преобразование Jad"},
      {"TfrmOptions", "cbJad", "Исправлять / создавать Jad-файл"},
      {"TfrmOptions", "cbFilterAttr", "Удалить лишние атрибуты из Jad и Manifest"},
      {"TfrmOptions", "lblOptsMidway", "Загрузка в телефон"},
      {"TfrmOptions", "cbAskMidway", "Предлагать запуск MIDway для загрузки мидлета"},
      {"TfrmOptions", "btnMidway", "Настроить MIDway"},
      {"TfrmOptions", "lblOptsCanvas", "Разрешение Canvas"},
      {"TfrmOptions", "lblCanvasW", "Ширина:"},
      {"TfrmOptions", "lblCanvasH", "Высота:"},
      {"TfrmOptions", "lblCanvasWp", "точек"},
      {"TfrmOptions", "lblCanvasHp", "точек"},
      {"TfrmOptions", "lblOptsDragDrop", "Drag&&Drop"},
      {"TfrmOptions", "cbConfirmDrop", "Подтверждать принятие файла"},
      {"TfrmOptions", "btnOk", "Ok"},
      {"TfrmOptions", "btnCancel", "Отмена"},
  };
  EXPECT_EQ(sink.pushes, expected);

  // A file replaces the whole table and the pushes follow it.
  TempDir dir;
  WriteFile(dir / "x.lng", "[Main]\nPatchJar=Go\n[Batch]\nBatch=Total\n");
  RecordingCaptionSink second;
  // Loading replaces the whole table, so keys the file lacks keep their built-ins; the push list
  // keeps the same length and order as before.
  ApplyLanguage(texts, dir / "x.lng", second);
  ASSERT_EQ(second.pushes.size(), expected.size());
  EXPECT_EQ(second.pushes[0], (Push{"Tfrm", "btnJar", "Go"}));
  // The gBatch caption appends ": %d%%" to the loaded text, so "Total" is pushed as "Total: %d%%".
  EXPECT_EQ(second.pushes[10], (Push{"TfrmBatch", "gBatch", "Total: %d%%"}));
  EXPECT_EQ(texts.Get(LangKey::kMainExit), "Выход");
}

// The display name comes from Name in the [Tallwick Language File] section, matched in any case
// and trimmed; if it is absent, empty or the file is missing, only the last extension is stripped
// from the file name, and an empty path gives "<Default>".
TEST(LangTexts, DisplayNames) {
  TempDir dir;
  WriteFile(dir / "german.lng", "[Main]\nExit=Beenden\n");
  WriteFile(dir / "named.lng", "[tallwick language file]\nname = Deutsch \n");
  WriteFile(dir / "empty-name.lng", "[Tallwick Language File]\nName=\n");
  WriteFile(dir / "two.dots.lng", "");
  WriteFile(dir / ".lng", "[Main]\nExit=Beenden\n");
  WriteFile(dir / "..lng", "[Tallwick Language File]\nName=\n");
  EXPECT_EQ(LanguageDisplayName(""), "<Default>");
  EXPECT_EQ(LanguageDisplayName(dir / "named.lng"), "Deutsch");
  EXPECT_EQ(LanguageDisplayName(dir / "german.lng"), "german");
  EXPECT_EQ(LanguageDisplayName(dir / "empty-name.lng"), "empty-name");
  EXPECT_EQ(LanguageDisplayName(dir / "two.dots.lng"), "two.dots");
  EXPECT_EQ(LanguageDisplayName(dir / "missing.lng"), "missing");
  // Files with nothing before the extension are listed by their whole name.
  EXPECT_EQ(LanguageDisplayName(dir / ".lng"), ".lng");
  EXPECT_EQ(LanguageDisplayName(dir / "..lng"), "..lng");
  // The whole-name rule also holds when the folder does not exist.
  EXPECT_EQ(LanguageDisplayName(dir / "gone/.lng"), ".lng");
}

TEST(LangTexts, ResolveLangFile) {
  // An empty name stays empty, an absolute path is kept as given, and a relative name is joined to
  // the program folder.
  EXPECT_EQ(ResolveLangFile("", "/opt/tw"), fs::path());
  EXPECT_EQ(ResolveLangFile("/usr/share/tallwick/english.lng", "/opt/tw"),
            fs::path("/usr/share/tallwick/english.lng"));
  EXPECT_EQ(ResolveLangFile("english.lng", "/opt/tw"), fs::path("/opt/tw/english.lng"));
}

// The English file shipped in the program folder translates every text.
TEST(LangTexts, EnglishFileIsComplete) {
  // This reads the copy placed next to the built program, while the earlier test reads the file in
  // the source tree.
  const fs::path english = fs::path(TALLWICK_BIN_DIR) / "english.lng";
  ASSERT_TRUE(fs::exists(english));
  EXPECT_EQ(LanguageDisplayName(english), "English");
  const platform::IniDocument ini = platform::ReadIniFile(english);
  const TLangTexts texts = LoadLangTexts(english);
  for (const LangEntry& entry : kLangEntries) {
    SCOPED_TRACE(std::string(entry.section) + "." + std::string(entry.name));
    EXPECT_TRUE(ini.ReadString(entry.section, entry.name).has_value());
    const std::string& text = texts.Get(entry.key);
    EXPECT_FALSE(text.empty());
    // Nothing Cyrillic is left (every such letter starts with 0xD0 or 0xD1).
    EXPECT_EQ(text.find_first_of("\xD0\xD1"), std::string::npos);
  }
  // The English file keeps the doubled ampersand, just as the built-in text does.
  EXPECT_EQ(texts.Get(LangKey::kOptionsDragDrop), "Drag&&Drop");
}

}  // namespace
}  // namespace tallwick::config
