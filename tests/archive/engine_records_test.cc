// Command records built from the archive component's properties, and the
// callback records read back from the engines.
#include "archive/engine_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace tallwick {
namespace {

// Maps a null char pointer to "<null>" so null record fields compare cleanly as text instead of
// building a std::string from null.
std::string Str(const char* text) { return text == nullptr ? "<null>" : text; }

// The properties the main window gives the component.
EngineProperties MainWindowProperties() {
  // Directory names, recursion and separate directory entries when adding; directory names and
  // overwrite when extracting; one "*.*" spec.
  EngineProperties p;
  p.add_options = {AddDirNames, AddRecurseDirs, AddSeparateDirs};
  p.extr_options = {ExtrDirNames, ExtrOverWrite};
  p.zip_file_name = "/tmp/game.jar";
  p.root_dir = "/tmp/temp";
  p.extr_base_dir = "/tmp/temp";
  p.fspec_args = {"*.*"};
  return p;
}

// Does nothing; only its address matters, checked to pass through into both records.
int32_t Callback(EngineCallbackRecord*) { return 0; }

TEST(StoreSuffixes, DefaultSetGivesTheSeventeenSuffixes) {
  // Suffixes are joined with ':' and no trailing colon. assEXT inserts the extra list at its place
  // in the set and drops that list's final ':'. So {assGIF, assEXT} with ".dat:.bin:" gives
  // ".gif:.dat:.bin".
  EXPECT_EQ(StoreSuffixText(kDefaultStoreSuffixes, ""),
            ".gif:.png:.z:.zip:.zoo:.arc:.lzh:.arj:.taz:.tgz:.lha:.rar:.ace:.cab:.gz:.gzip:.jar");
  EXPECT_EQ(StoreSuffixText(AddStoreExts{assPNG, assEXE}, ""), ".png:.exe");
  EXPECT_EQ(StoreSuffixText(AddStoreExts{}, ""), "");
  EXPECT_EQ(StoreSuffixText(AddStoreExts{assGIF, assEXT}, ".dat:.bin:"), ".gif:.dat:.bin");
  EXPECT_EQ(StoreSuffixText(AddStoreExts{assEXT}, ".dat:"), ".dat");
}

// Normalising lowercases, adds a missing dot, accepts ',', ';' or ':' as separators and ends each
// entry with ':'. For example, "DAT,.Bin;xyz" becomes ".dat:.bin:.xyz:".
TEST(StoreSuffixes, ExtraListIsNormalised) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"dat", ".dat:"},
      {"DAT,.Bin;xyz", ".dat:.bin:.xyz:"},
      {".a:.b:", ".a:.b:"},
      {"a:", ".a:"},
      {".MP3;ogg", ".mp3:.ogg:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string text = c.input;
    AddStoreExts suffixes = kDefaultStoreSuffixes;
    NormaliseExtAddStoreSuffixes(text, suffixes);
    EXPECT_EQ(text, c.expected);
    // A non-empty list turns assEXT on and leaves the other members, such as assJAR, in place.
    EXPECT_TRUE(suffixes.Has(assEXT));
    EXPECT_TRUE(suffixes.Has(assJAR));
  }
  std::string empty;
  AddStoreExts suffixes = AddStoreExts{assGIF, assEXT};
  // An empty list turns assEXT off and keeps the rest of the set.
  NormaliseExtAddStoreSuffixes(empty, suffixes);
  EXPECT_FALSE(suffixes.Has(assEXT));
  EXPECT_TRUE(suffixes.Has(assGIF));
}

// The defaults passed in are recurse 0x1234, encrypt -1 and password "pw". A leading '>' sets
// recurse to 0xFFFF and '|' sets it to 0. A '<' splits off a trimmed password: non-empty gives
// encrypt 0xFFFF, empty gives 0. The spec itself is trimmed, but inner blanks stay ("a b.txt", "x
// y").
TEST(ZipSpecLine, MarkersAndTrimming) {
  struct Case {
    const char* line;
    const char* spec;
    uint16_t recurse;
    int32_t encrypt;
    const char* password;
  } cases[] = {
      {"*.*", "*.*", 0x1234, -1, "pw"},
      {">*.class", "*.class", 0xFFFF, -1, "pw"},
      {"|*.class", "*.class", 0, -1, "pw"},
      {"  a b.txt \t", "a b.txt", 0x1234, -1, "pw"},
      {"*.txt<secret", "*.txt", 0x1234, 0xFFFF, "secret"},
      {"*.txt<", "*.txt", 0x1234, 0, ""},
      {"*.txt< ", "*.txt", 0x1234, 0, ""},
      {"> *.class <x y", "*.class", 0xFFFF, 0xFFFF, "x y"},
      {">", "", 0xFFFF, -1, "pw"},
      {"", "", 0x1234, -1, "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ZipSpecLine parsed = ParseZipSpecLine(c.line, 0x1234, -1, "pw");
    EXPECT_EQ(parsed.spec, c.spec);
    EXPECT_EQ(parsed.recurse, c.recurse);
    EXPECT_EQ(parsed.encrypt, c.encrypt);
    EXPECT_EQ(parsed.password, c.password);
  }
}

TEST(ZipCommand, FieldsFromTheMainWindowProperties) {
  EngineProperties p = MainWindowProperties();
  int token = 0;
  // The version goes into both version fields; window, caller and callback are copied as given.
  EngineCallContext context{reinterpret_cast<void*>(0x10), &token, &Callback, 178};
  ZipCommand command(p, context);
  const ZipCommandRecord& r = *command.record();
  EXPECT_EQ(r.window, reinterpret_cast<void*>(0x10));
  EXPECT_EQ(r.caller, &token);
  EXPECT_EQ(r.version, 178);
  EXPECT_EQ(r.version2, 178);
  // The check field is 7 in both the zip and unzip records.
  EXPECT_EQ(r.check, 7);
  EXPECT_EQ(r.callback, &Callback);
  EXPECT_EQ(r.trace, 0);
  EXPECT_EQ(r.password, nullptr);
  EXPECT_EQ(Str(r.store_suffixes),
            ".gif:.png:.z:.zip:.zoo:.arc:.lzh:.arj:.taz:.tgz:.lha:.rar:.ace:.cab:.gz:.gzip:.jar");
  EXPECT_EQ(r.encrypt, 0);
  EXPECT_EQ(r.no_dir_entries, 0);  // separate folder entries asked for
  EXPECT_EQ(r.no_dir_names, 0);
  // AddRecurseDirs sets 0xFFFF both record-wide and on the spec.
  EXPECT_EQ(r.recurse, 0xFFFF);
  EXPECT_EQ(r.not_safe, -1);
  EXPECT_EQ(r.always_minus_one, -1);
  EXPECT_EQ(r.level, 9);
  EXPECT_EQ(r.verbose, 0);
  EXPECT_EQ(r.update, 0);
  EXPECT_EQ(r.freshen, 0);
  // from_date is compared as exactly eight characters.
  EXPECT_EQ(std::string(r.from_date, 8), "12 30 99");
  EXPECT_EQ(Str(r.archive_name), "/tmp/game.jar");
  EXPECT_EQ(r.temp_dir, nullptr);
  EXPECT_EQ(r.comment, nullptr);
  EXPECT_EQ(r.allow_undo, -1);
  EXPECT_EQ(r.code_page, 0);
  EXPECT_EQ(Str(r.root_dir), "/tmp/temp");
  EXPECT_EQ(r.copy_from, nullptr);
  EXPECT_EQ(r.copy_all_but, nullptr);
  // The single spec inherits the record-wide recurse, with encrypt 0 and a null password. No
  // excludes gives count 0 and a null array.
  ASSERT_EQ(r.spec_count, 1);
  EXPECT_EQ(Str(r.specs[0].spec), "*.*");
  EXPECT_EQ(r.specs[0].recurse, 0xFFFF);
  EXPECT_EQ(r.specs[0].encrypt, 0);
  EXPECT_EQ(r.specs[0].password, nullptr);
  EXPECT_EQ(r.exclude_count, 0);
  EXPECT_EQ(r.excludes, nullptr);
}

TEST(ZipCommand, OptionFlagsPasswordAndFolders) {
  // Almost every add option is set at once to show how each maps to its field.
  EngineProperties p;
  p.add_options = {AddFreshen, AddUpdate, AddEncrypt, AddHiddenFiles, AddMove, AddSafe,
                   AddFromDate, AddZipTime, AddArchiveOnly, AddResetArchive, AddForceDOS};
  p.password = std::string(100, 'p');
  p.trace = true;
  p.add_comp_level = 3;
  p.add_from = 45000.75;  // 2023-03-15 18:00
  p.code_page = archive::CodePage::cpOEM;
  p.how_to_delete = htdFinal;
  p.temp_dir = "/var/tmp";
  p.copy_from = "/x/game.jar";
  p.copy_all_but = {"*.class", "META-INF/*"};
  p.root_dir = "some/where/";
  p.zip_file_name = "a.zip";
  p.add_store_suffixes = {};
  p.fspec_args = {">*.class", "x.txt<key", "|*.png"};
  p.fspec_args_excl = {"*.bak", "junk/*"};
  ZipCommand command(p, {});
  const ZipCommandRecord& r = *command.record();
  // The zip record cuts the 100-character password to 81; the unzip record below keeps all 100.
  EXPECT_EQ(Str(r.password), std::string(81, 'p'));
  EXPECT_EQ(r.store_suffixes, nullptr);
  EXPECT_EQ(r.update, -1);
  // With both freshen and update asked for, only update becomes -1.
  EXPECT_EQ(r.freshen, 0);  // only the update flag goes with both
  EXPECT_EQ(r.encrypt, -1);
  EXPECT_EQ(r.hidden_files, -1);
  EXPECT_EQ(r.move, -1);
  // AddSafe turns not_safe from -1 to 0.
  EXPECT_EQ(r.not_safe, 0);
  EXPECT_EQ(r.date_filter, -1);
  EXPECT_EQ(r.archive_time, -1);
  EXPECT_EQ(r.force_dos, -1);
  // These two fields use 1 for "on", not -1.
  EXPECT_EQ(r.archive_only, 1);
  EXPECT_EQ(r.reset_archive, 1);
  // Without AddDirNames or AddSeparateDirs, both "no" fields become -1.
  EXPECT_EQ(r.no_dir_entries, -1);
  EXPECT_EQ(r.no_dir_names, -1);
  EXPECT_EQ(r.recurse, 0);
  EXPECT_EQ(r.trace, -1);
  EXPECT_EQ(r.verbose, -1);  // trace implies verbose
  EXPECT_EQ(r.level, 3);
  EXPECT_EQ(std::string(r.from_date, 8), "03 15 23");
  // cpOEM gives code page 2, and htdFinal turns allow_undo from -1 to 0.
  EXPECT_EQ(r.code_page, 2);
  EXPECT_EQ(r.allow_undo, 0);
  EXPECT_EQ(Str(r.temp_dir), "/var/tmp");
  EXPECT_EQ(Str(r.copy_from), "/x/game.jar");
  // The copy_all_but entries are joined with ':' and no trailing colon.
  EXPECT_EQ(Str(r.copy_all_but), "*.class:META-INF/*");
  // A relative root folder is made absolute against the current directory and lexically
  // normalised.
  std::filesystem::path root = r.root_dir;
  EXPECT_TRUE(root.is_absolute());
  EXPECT_EQ((std::filesystem::current_path() / "some/where/").lexically_normal(), root);

  // "*.class" inherits encrypt -1 and the cut password. "x.txt<key" carries its own password with
  // encrypt 0xFFFF. "|*.png" gets recurse 0.
  ASSERT_EQ(r.spec_count, 3);
  EXPECT_EQ(Str(r.specs[0].spec), "*.class");
  EXPECT_EQ(r.specs[0].recurse, 0xFFFF);
  EXPECT_EQ(r.specs[0].encrypt, -1);
  EXPECT_EQ(Str(r.specs[0].password), std::string(81, 'p'));
  EXPECT_EQ(Str(r.specs[1].spec), "x.txt");
  EXPECT_EQ(r.specs[1].encrypt, 0xFFFF);
  EXPECT_EQ(Str(r.specs[1].password), "key");
  EXPECT_EQ(r.specs[2].recurse, 0);
  ASSERT_EQ(r.exclude_count, 2);
  EXPECT_EQ(Str(r.excludes[0]), "*.bak");
  EXPECT_EQ(Str(r.excludes[1]), "junk/*");
}

// For unzip, a lone "*.*" line means everything: the count is 0, yet specs still points at an
// entry whose spec is null.
TEST(UnzCommand, EverythingLineGivesCountZero) {
  EngineProperties p = MainWindowProperties();
  int token = 0;
  UnzCommand command(p, {reinterpret_cast<void*>(0x10), &token, &Callback, 180});
  const UnzCommandRecord& r = *command.record();
  EXPECT_EQ(r.window, reinterpret_cast<void*>(0x10));
  EXPECT_EQ(r.caller, &token);
  EXPECT_EQ(r.version, 180);
  EXPECT_EQ(r.callback, &Callback);
  EXPECT_EQ(r.check, 7);
  EXPECT_EQ(r.always_minus_one, -1);
  ASSERT_NE(r.password, nullptr);  // an empty text, not null
  EXPECT_STREQ(r.password, "");
  EXPECT_EQ(r.dir_names, -1);
  EXPECT_EQ(r.overwrite, -1);
  EXPECT_EQ(r.test_only, 0);
  EXPECT_EQ(r.spec_count, 0);
  ASSERT_NE(r.specs, nullptr);
  EXPECT_EQ(r.specs[0].spec, nullptr);
  EXPECT_EQ(Str(r.archive_name), "/tmp/game.jar");
  EXPECT_EQ(Str(r.extract_dir), "/tmp/temp");
  // Properties that leave password_req_count unset give 1 here.
  EXPECT_EQ(r.password_requests, 1);
}

TEST(UnzCommand, LinesPasswordAndFlags) {
  EngineProperties p;
  p.extr_options = {ExtrFreshen, ExtrUpdate, ExtrTest};
  p.fspec_args = {"a/*.class", "*.*"};
  p.password = std::string(100, 'q');
  p.password_req_count = 99;
  p.unattended = true;
  p.verbose = true;
  p.extr_base_dir = "/x";
  // The context carries window 0x10 and a null caller and callback.
  UnzCommand command(p, {reinterpret_cast<void*>(0x10), nullptr, nullptr, 178});
  const UnzCommandRecord& r = *command.record();
  EXPECT_EQ(r.window, nullptr);  // unattended: no parent window
  EXPECT_EQ(Str(r.password), std::string(100, 'q'));
  ASSERT_EQ(r.spec_count, 2);
  EXPECT_EQ(Str(r.specs[0].spec), "a/*.class");
  EXPECT_EQ(Str(r.specs[1].spec), "*.*");
  EXPECT_EQ(r.update, -1);
  EXPECT_EQ(r.freshen, 0);
  EXPECT_EQ(r.test_only, -1);
  EXPECT_EQ(r.extract_dir, nullptr);  // nothing is written by a test
  EXPECT_EQ(r.verbose, -1);
  // The requested 99 password attempts are capped at 15.
  EXPECT_EQ(r.password_requests, 15);
}

// Short texts sit inline in the record; the second half stores a 700-character name by address,
// four bytes into a zeroed field.
TEST(CallbackRecord, InlineAndIndirectTexts) {
  EngineCallbackRecord record{};
  int token = 0;
  record.caller = &token;
  record.is_zip_engine = 1;
  record.action_word = kEngineActionNewFile;
  record.arg1 = -5;
  record.arg2 = 1234;
  std::strcpy(record.text, "META-INF/MANIFEST.MF");
  EngineCallbackEvent event = DecodeCallbackRecord(record);
  EXPECT_EQ(event.caller, &token);
  EXPECT_TRUE(event.from_zip_engine);
  EXPECT_EQ(event.action, kEngineActionNewFile);
  EXPECT_EQ(event.message_number, 0);
  EXPECT_EQ(event.arg1, -5);
  EXPECT_EQ(event.arg2, 1234u);
  EXPECT_EQ(event.text, "META-INF/MANIFEST.MF");  // the separator stays '/'

  std::string long_name(700, 'n');
  std::memset(record.text, 0, sizeof record.text);
  const char* address = long_name.c_str();
  std::memcpy(record.text + 4, &address, sizeof address);
  EXPECT_EQ(DecodeCallbackRecord(record).text, long_name);

  // An inline text that fills the whole field is still read safely.
  std::memset(record.text, 'x', sizeof record.text);
  // A field filled with 'x' and no terminator yields exactly sizeof text characters.
  EXPECT_EQ(DecodeCallbackRecord(record).text, std::string(sizeof record.text, 'x'));
}

TEST(CallbackRecord, ActionWordWithMessageNumber) {
  EngineCallbackRecord record{};
  // EngineActionWord packs the action, message number and position, and decoding recovers each
  // one.
  record.action_word = EngineActionWord(kEngineActionMessage, 10501, 3);
  std::strcpy(record.text, "ab/c.txt");
  EngineCallbackEvent event = DecodeCallbackRecord(record);
  EXPECT_EQ(event.action, kEngineActionMessage);
  EXPECT_EQ(event.message_number, 10501);
  EXPECT_EQ(event.position, 3);
  // With catalogue text, the result is that text, a space, then the record text from the position
  // on: position 3 skips "ab/". With no catalogue text, the whole record text is returned.
  EXPECT_EQ(CallbackMessageText(event, "Catalogue text"), "Catalogue text c.txt");
  EXPECT_EQ(CallbackMessageText(event, ""), "ab/c.txt");

  // A message number of 0 means the catalogue text is ignored.
  record.action_word = 0x80 | kEngineActionTick;  // bit 7 alone carries nothing
  event = DecodeCallbackRecord(record);
  EXPECT_EQ(event.message_number, 0);
  EXPECT_EQ(CallbackMessageText(event, "Catalogue text"), "ab/c.txt");

  // Position 200 lies past the end of the text, leaving nothing after the space.
  record.action_word = EngineActionWord(kEngineActionMessage, 11002, 200);
  event = DecodeCallbackRecord(record);
  EXPECT_EQ(CallbackMessageText(event, "Zip file could not be opened"),
            "Zip file could not be opened ");
}

TEST(CallbackRecord, CodesReasonsAndSizes) {
  EngineCallbackEvent event;
  // In both values the code matches the low byte: 0xFF reads as -1 for MessageErrCode and 255 for
  // SkippedErrCode, and 0x305 gives 5.
  event.arg1 = 0x1FF;
  EXPECT_EQ(MessageErrCode(event), -1);
  EXPECT_EQ(SkippedErrCode(event), 255);
  event.arg1 = 0x305;
  EXPECT_EQ(MessageErrCode(event), 5);
  // Low byte 2 means reason index 1, which is stNoOverwrite.
  event.arg2 = 0x102;  // reason + 1 in the low byte
  EXPECT_EQ(SkipReason(event), stNoOverwrite);
  event.arg1 = 1;
  event.arg2 = 0x10;
  // arg1 supplies the high 32 bits and arg2 the low: 1 and 0x10 give 0x100000010.
  EXPECT_EQ(TotalSize(event), 0x100000010ull);
}

TEST(CallbackRecord, PasswordReplies) {
  EngineCallbackRecord record{};
  // The password is cut to 80 characters, arg1 is 1 when a password is given, and the count of 20
  // is capped at 15.
  ReplyPassword(record, std::string(100, 'w'), 20);
  EXPECT_EQ(record.arg1, 1);
  EXPECT_EQ(record.arg2, 15u);
  EXPECT_EQ(std::string(record.text), std::string(80, 'w'));
  // An empty password answers with arg1 0, arg2 0 and empty text; ReplyCrcError then sets arg1 to
  // 2.
  ReplyPassword(record, "", 3);
  EXPECT_EQ(record.arg1, 0);
  EXPECT_EQ(record.arg2, 0u);
  EXPECT_EQ(record.text[0], '\0');
  ReplyCrcError(record);
  EXPECT_EQ(record.arg1, 2);
}

}  // namespace
}  // namespace tallwick
