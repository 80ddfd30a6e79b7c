/*
 * Checks INI parsing and writing. Integers are read in decimal or hex, and values by the stated
 * lookup rules. Writing changes only the target line, or adds one line or section, and keeps the
 * file's line endings and byte-order mark. Names and values that cannot stay on one line are
 * refused. File writes must leave no temporary behind, and a failed write must leave files
 * untouched.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tallwick::platform {
namespace {

namespace fs = std::filesystem;
using tallwick::testing::ReadFile;
using tallwick::testing::RunUnprivileged;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

TEST(IniInteger, Parses) {
  // Decimal takes an optional sign and leading zeros and must fit in 32 signed bits. Hex, given as
  // 0x, 0X or $, may carry a minus sign and is read as 32 bits, so $FFFFFFFF gives -1 but a ninth
  // digit fails. "00x1" fails because the hex mark must come first.
  const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
      {"128", 128},
      {"0", 0},
      {"-5", -5},
      {"+7", 7},
      {"0x80", 128},
      {"0X80", 128},
      {"$80", 128},
      {"$ff", 255},
      {"0x1", 1},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-$10", -16},
      {"007", 7},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"0x80g", std::nullopt},
      {"00x1", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseIniInteger(text), expected);
  }
}

TEST(IniDocument, ReadsByPrivateProfileRules) {
  // Expected reads from this text: a key before any section is never seen. A later [tallwick] copy
  // is ignored, so "Late" is not found. Spaces around keys and values are trimmed and a matching
  // outer pair of quotes is stripped. The first Dup wins. Section names are trimmed, so "[ Other
  // ]" answers to "other".
  const std::string file =
      "Orphan=before any section\n"
      "[Tallwick]\n"
      "; Commented=1\n"
      "Plain=value\n"
      "  Spaced  =   padded value \t\n"
      "Double=\"  quoted  \"\n"
      "Single='x y'\n"
      "Unbalanced=\"abc'\n"
      "OneQuote=\"\n"
      "Inner=a \"b\" c\n"
      "Equals=a=b=c\n"
      "Empty=\n"
      "Dup=first\n"
      "Dup=second\n"
      "no equals sign here\n"
      "[ Other ]\n"
      "Plain=other\n"
      "[tallwick]\n"
      "Late=only in the second copy\n";
  const IniDocument doc = IniDocument::Parse(file);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"Tallwick", "Plain", "value"},
      {"TALLWICK", "plain", "value"},
      {"Tallwick", "Spaced", "padded value"},
      {"Tallwick", "Double", "  quoted  "},
      {"Tallwick", "Single", "x y"},
      {"Tallwick", "Unbalanced", "\"abc'"},
      {"Tallwick", "OneQuote", "\""},
      {"Tallwick", "Inner", "a \"b\" c"},
      {"Tallwick", "Equals", "a=b=c"},
      {"Tallwick", "Empty", ""},
      {"Tallwick", "Dup", "first"},
      {"Tallwick", "Commented", std::nullopt},
      {"Tallwick", "; Commented", std::nullopt},
      {"Tallwick", "Orphan", std::nullopt},
      {"Tallwick", "Late", std::nullopt},
      {"Tallwick", "Missing", std::nullopt},
      {"other", "PLAIN", "other"},
      {"Missing", "Plain", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "." + c.key);
    EXPECT_EQ(doc.ReadString(c.section, c.key), c.value);
  }
  // The default is used only for a missing key; an empty value still returns "".
  EXPECT_EQ(doc.ReadString("Tallwick", "Missing", "dflt"), "dflt");
  EXPECT_EQ(doc.ReadString("Tallwick", "Empty", "dflt"), "");
  EXPECT_TRUE(doc.HasSection("OTHER"));
  EXPECT_FALSE(doc.HasSection("Missing"));
  // Parsing keeps every byte.
  EXPECT_EQ(doc.Serialize(), file);
}

// ReadBool treats 0 as false and a nonzero number as true. ReadInteger strips quotes before
// parsing, so "12" reads as 12.
TEST(IniDocument, ReadsIntegersAndBooleans) {
  const IniDocument doc = IniDocument::Parse(
      "[S]\nTwo=2\nZero=0\nHex=0x80\nDollar=$80\nWord=abc\nQuoted=\"12\"\nBlank=\n");
  EXPECT_TRUE(doc.ReadBool("S", "Two", false));
  EXPECT_FALSE(doc.ReadBool("S", "Zero", true));
  EXPECT_TRUE(doc.ReadBool("S", "Word", true));
  EXPECT_FALSE(doc.ReadBool("S", "Blank", false));
  EXPECT_TRUE(doc.ReadBool("S", "Missing", true));
  EXPECT_EQ(doc.ReadInteger("S", "Hex", 1), 128);
  EXPECT_EQ(doc.ReadInteger("S", "Dollar", 1), 128);
  EXPECT_EQ(doc.ReadInteger("S", "Word", 128), 128);
  EXPECT_EQ(doc.ReadInteger("S", "Quoted", 0), 12);
  EXPECT_EQ(doc.ReadInteger("S", "Missing", -3), -3);
}

TEST(IniDocument, ValueIsCutAt2047Bytes) {
  const std::string long_value(3000, 'v');
  const IniDocument doc =
      IniDocument::Parse("[S]\nLong=" + long_value + "\nQuoted=\"" + long_value + "\"\n");
  // Values are cut to kIniMaxValueBytes bytes, and a quoted value cut that way keeps no quote
  // characters.
  EXPECT_EQ(doc.ReadString("S", "Long"), std::string(kIniMaxValueBytes, 'v'));
  EXPECT_EQ(doc.ReadString("S", "Quoted"), std::string(kIniMaxValueBytes, 'v'));
}

TEST(IniDocument, ReadsLfAndCrLfAlikeAndSkipsByteOrderMark) {
  const std::string lf = "[Main]\nPatchJar = Patch \nExit=\"Quit\"\n[Other]\nX=1";
  std::string crlf;
  // The CR LF copy replaces each LF with CR LF and changes nothing else.
  for (char c : lf) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  for (const std::string& bytes : {lf, crlf, "\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + crlf}) {
    SCOPED_TRACE(bytes);
    IniDocument doc = IniDocument::Parse(bytes);
    EXPECT_EQ(doc.ReadString("main", "patchjar"), "Patch");
    EXPECT_EQ(doc.ReadString("Main", "Exit"), "Quit");
    EXPECT_EQ(doc.ReadString("Other", "X"), "1");
    // The byte-order mark is skipped for lookups but kept in serialized output.
    EXPECT_EQ(doc.Serialize(), bytes);
  }
}

TEST(IniDocument, WritesOneKeyAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // A replaced line is rewritten as key=value, using the caller's spelling of the key and no
  // padding. A new key goes after the last non-blank line of the section's first copy. A new
  // section follows one blank line at the end. A last line without a break gets one before
  // anything is added after it, and new lines take the file's line ending.
  const std::vector<Case> cases = {
      {"replaces the key's line in place", "; top\n[A]\nX=1\n; note\nK = old\nY=2\n", "a", "k",
       "new", "; top\n[A]\nX=1\n; note\nk=new\nY=2\n"},
      {"replaces only in the first copy of the section", "[A]\nK=1\n[A]\nK=2\n", "A", "K", "3",
       "[A]\nK=3\n[A]\nK=2\n"},
      {"adds after the section's last non-blank line", "[A]\nX=1\n\n[B]\nY=2\n", "A", "K", "v",
       "[A]\nX=1\nK=v\n\n[B]\nY=2\n"},
      {"adds to an empty section", "[A]\n[B]\n", "A", "K", "v", "[A]\nK=v\n[B]\n"},
      {"adds a missing section at the end", "[A]\nX=1\n", "B", "K", "v", "[A]\nX=1\n\n[B]\nK=v\n"},
      {"adds after a last line without break", "[A]\nX=1", "A", "K", "v", "[A]\nX=1\nK=v\n"},
      {"new section after a last line without break", "[A]\nX=1", "B", "K", "v",
       "[A]\nX=1\n\n[B]\nK=v\n"},
      {"keeps a missing final break on a replaced line", "[A]\nK=1", "A", "K", "2", "[A]\nK=2"},
      {"keeps CR LF line ends", "[A]\r\nX=1\r\n\r\n[B]\r\n", "A", "K", "v",
       "[A]\r\nX=1\r\nK=v\r\n\r\n[B]\r\n"},
      {"new section in a CR LF file", "[A]\r\nX=1\r\n", "B", "K", "v",
       "[A]\r\nX=1\r\n\r\n[B]\r\nK=v\r\n"},
      {"keeps the byte-order mark", "\xEF\xBB\xBF[A]\nK=1\n", "A", "K", "2",
       "\xEF\xBB\xBF[A]\nK=2\n"},
      {"empty document gets LF", "", "Tallwick", "Backup", "0", "[Tallwick]\nBackup=0\n"},
      {"value written as it is", "", "S", "K", " 'x' ", "[S]\nK= 'x' \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument doc = IniDocument::Parse(c.before);
    ASSERT_TRUE(doc.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(doc.Serialize(), c.after);
  }
}

TEST(IniDocument, RefusesWhatCannotStayOnOneLine) {
  // Values with CR or LF are refused, as are keys that are empty, contain '=' or start with ';' or
  // '['. Sections that are empty or contain ']' are refused too; in each case the document stays
  // as it was.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"S", "K", "two\nlines"}, {"S", "K", "cr\rhere"}, {"S", "K=", "v"}, {"S", "", "v"},
      {"S]", "K", "v"},         {"", "K", "v"},         {"S", ";K", "v"}, {"S", "[K", "v"},
  };
  for (const auto& [section, key, value] : cases) {
    SCOPED_TRACE(section + "|" + key + "|" + value);
    IniDocument doc = IniDocument::Parse("[S]\nK=1\n");
    EXPECT_FALSE(doc.WriteString(section, key, value));
    EXPECT_EQ(doc.Serialize(), "[S]\nK=1\n");
  }
}

TEST(IniDocument, WrittenValuesReadBack) {
  const std::vector<std::string> values = {
      "",    "plain",          "with = sign", "C:\\Program Files\\x.exe", "/home/u/Мой файл.lng",
      "a;b", "[not a section]"};
  IniDocument doc;
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(doc.WriteString("S", "K" + std::to_string(i), values[i]));
  }
  IniDocument reread = IniDocument::Parse(doc.Serialize());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(reread.ReadString("S", "K" + std::to_string(i)), values[i]);
  }
}

TEST(IniFile, WritesThroughFiles) {
  TempDir dir;
  fs::path ini = dir / "tallwick.ini";
  // A missing file reads as an empty document.
  EXPECT_FALSE(ReadIniFile(ini).HasSection("Tallwick"));
  ASSERT_TRUE(WriteIniString(ini, "Tallwick", "Backup", "0"));
  ASSERT_TRUE(WriteIniString(ini, "Tallwick", "Jad", "1"));
  // The section and key match without regard to case, so the existing Backup line is rewritten
  // with the new spelling "backup".
  ASSERT_TRUE(WriteIniString(ini, "tallwick", "backup", "1"));
  EXPECT_EQ(ReadFile(ini), "[Tallwick]\nbackup=1\nJad=1\n");
  EXPECT_EQ(ReadIniFile(ini).ReadString("TALLWICK", "JAD"), "1");
  // Only the file itself is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  WriteFile(dir / "crlf.ini", "; mine\r\n[Tallwick]\r\nBackup=0\r\n[User]\r\nKeep=me\r\n");
  // The new key follows the section's last line, with CR LF, and the comment and the other section
  // stay as they were.
  ASSERT_TRUE(WriteIniString(dir / "crlf.ini", "Tallwick", "Nokia", "1"));
  EXPECT_EQ(ReadFile(dir / "crlf.ini"),
            "; mine\r\n[Tallwick]\r\nBackup=0\r\nNokia=1\r\n[User]\r\nKeep=me\r\n");
}

TEST(IniFile, FailedWritesLeaveFilesAlone) {
  TempDir dir;
  WriteFile(dir / "plain", "not a folder");
  // A path under a regular file, a missing folder and a folder path must all fail.
  EXPECT_FALSE(WriteIniString(dir / "plain" / "x.ini", "S", "K", "v"));
  EXPECT_FALSE(WriteIniString(dir / "missing" / "x.ini", "S", "K", "v"));
  EXPECT_FALSE(WriteIniString(dir.path(), "S", "K", "v"));

  // An unreadable file is never replaced by one that holds only the new key.
  fs::permissions(dir.path(), fs::perms::all);
  fs::path ini = dir / "locked.ini";
  WriteFile(ini, "[S]\nOther=precious\n");
  // The file can be written but not read, so a blind write would lose Other=precious.
  fs::permissions(ini, fs::perms::owner_write | fs::perms::others_write);
  EXPECT_TRUE(RunUnprivileged([&] { return !WriteIniString(ini, "S", "K", "v"); }));
  // A read-only folder refuses the replacement.
  fs::path folder = dir / "ro";
  fs::create_directory(folder);
  WriteFile(folder / "x.ini", "[S]\nK=1\n");
  fs::permissions(folder / "x.ini", fs::perms::all);
  // Others may read and enter the folder but not write to it, so a replacement by the unprivileged
  // run cannot be created there.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(RunUnprivileged([&] { return !WriteIniString(folder / "x.ini", "S", "K", "2"); }));

  // Read access is restored only to check that both files are unchanged.
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(ini), "[S]\nOther=precious\n");
  EXPECT_EQ(ReadFile(folder / "x.ini"), "[S]\nK=1\n");
}

}  // namespace
}  // namespace tallwick::platform
