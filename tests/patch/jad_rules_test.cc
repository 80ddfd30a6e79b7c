/*
 * Checks the descriptor rules: splitting lines and dropping those with a prefix, normalizing line
 * breaks, replacing a whole file, reading a file's size, removing two attribute families, and
 * replacing the jar size and URL lines. Most tests run each rule three ways and require identical
 * bytes from all three: the in-memory text function, the file function, and a step-by-step chain
 * of reads and writes. Other tests cover failures. A missing, unreadable or read-only file, or a
 * missing folder, must return false and leave the file as it was. A privileged rewrite must keep
 * the file's owner and group.
 */
#include "patch/jad_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tallwick::patch {
namespace {

namespace fs = std::filesystem;
using tallwick::testing::ReadFile;
using tallwick::testing::RunUnprivileged;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// The attribute filter done literally, one file write after each pass.
void FilterAttributesStepByStep(const fs::path& f) {
  // Pass one drops lines starting with MIDxlet, in any case, and writes the CR LF result without
  // normalizing it, so empty lines survive until pass two.
  WriteTextFile(f, ReadFilteredLines(f, "MIDxlet"));
  // Pass two rereads the file, drops the install-notify family and folds runs of breaks, so an
  // empty descriptor ends up as a single CR LF.
  WriteTextFile(f, NormalizeLineBreaks(ReadFilteredLines(f, "MIDlet-Install-Notify")));
}

// The size-and-URL update done literally.
void UpdateStepByStep(const fs::path& d, int64_t size, const std::string& name) {
  // The old size lines go first and the file is written back normalized, so the URL pass reads
  // text whose breaks are already folded.
  WriteTextFile(d, NormalizeLineBreaks(ReadFilteredLines(d, "MIDlet-Jar-Size")));
  std::string t = NormalizeLineBreaks(ReadFilteredLines(d, "MIDlet-Jar-URL"));
  // The text ends in CR LF, so this leading break leaves a blank line that the final normalize
  // folds away. For an empty descriptor, t is "\r\n" and the result starts with one break, as the
  // empty-descriptor case expects.
  t += "\r\nMIDlet-Jar-Size: " + std::to_string(size);
  t += "\r\nMIDlet-Jar-URL: " + name;
  // This normalize collapses the doubled break and adds the missing CR LF after the URL line.
  WriteTextFile(d, NormalizeLineBreaks(t));
}

TEST(JadRules, ReadFilteredLinesSplitsAndFilters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string prefix;
    std::string expected;
  };
  // An empty prefix keeps every line; a non-empty prefix matches without regard to case and only
  // at a line's first byte. A lone CR is dropped and does not end the line, so "a\rb" joins into
  // "ab". The zero-byte case passes explicit lengths of 9 and 10 so the string is not cut at the
  // embedded zero.
  const std::vector<Case> cases = {
      {"LF becomes CR LF", "a: 1\nb: 2\n", "", "a: 1\r\nb: 2\r\n"},
      {"CR LF stays", "a: 1\r\nb: 2\r\n", "", "a: 1\r\nb: 2\r\n"},
      {"last line without break", "a: 1\nb: 2", "", "a: 1\r\nb: 2\r\n"},
      {"lone CR is dropped, line goes on", "a\rb\nc\r\r\n", "", "ab\r\nc\r\n"},
      {"empty lines are kept", "a\n\n\nb\n", "", "a\r\n\r\n\r\nb\r\n"},
      {"empty file", "", "", ""},
      {"prefix in any case", "MIDxlet-A: 1\nmidXLET: 2\nName: x\nmidxletfoo\n", "MIDxlet",
       "Name: x\r\n"},
      {"prefix only at the start", "Name: MIDxlet\n MIDxlet: 1\n", "MIDxlet",
       "Name: MIDxlet\r\n MIDxlet: 1\r\n"},
      {"line shorter than the prefix", "MIDx\n", "MIDxlet", "MIDx\r\n"},
      {"non-ASCII and zero bytes pass through", std::string("N: \xD0\x98\xFF\x00x\n", 9), "",
       std::string("N: \xD0\x98\xFF\x00x\r\n", 10)},
  };
  // One folder serves every case, and f.jad is overwritten each round.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pure function and the file reader must agree byte for byte on every case.
    EXPECT_EQ(FilterLines(c.bytes, c.prefix), c.expected);
    WriteFile(dir / "f.jad", c.bytes);
    EXPECT_EQ(ReadFilteredLines(dir / "f.jad", c.prefix), c.expected);
  }
  // A missing file reads as empty text here, while the Try variant reports the failure as nullopt;
  // a folder path fails the same way.
  EXPECT_EQ(ReadFilteredLines(dir / "missing.jad", ""), "");
  EXPECT_EQ(TryReadFilteredLines(dir / "missing.jad", ""), std::nullopt);
  EXPECT_EQ(TryReadFilteredLines(dir.path(), ""), std::nullopt);
}

TEST(JadRules, NormalizeLineBreaks) {
  // Any break becomes CR LF, runs of breaks fold into one, and a final break is added. Unlike the
  // reader above, a lone CR counts as a break here: "a\rb" gives two lines. A leading run keeps a
  // single break, and "" becomes "\r\n".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\r\n"},           {"a", "a\r\n"},
      {"a\r\n", "a\r\n"},     {"a\n\n\nb\r\n\r\n", "a\r\nb\r\n"},
      {"a\rb", "a\r\nb\r\n"}, {"\r\n\r\na\r\n", "\r\na\r\n"},
      {"\n", "\r\n"},         {"a\r\n\r\n\r\n\r\n\r\n", "a\r\n"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(NormalizeLineBreaks(in), out);
  }
}

TEST(JadRules, WriteTextFileReplacesWholeContentExactly) {
  TempDir dir;
  fs::path f = dir / "d.jad";
  // Writing short text after long text must leave no tail of the longer content.
  ASSERT_TRUE(WriteTextFile(f, "a long first content\n"));
  ASSERT_TRUE(WriteTextFile(f, "short"));
  EXPECT_EQ(ReadFile(f), "short");
  ASSERT_TRUE(WriteTextFile(f, ""));
  EXPECT_EQ(ReadFile(f), "");
  EXPECT_EQ(GetFileSize(f), 0);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A failed write returns false and leaves no trace.
  WriteFile(dir / "plain", "x");
  // A target under a regular file cannot be created, so the write fails.
  EXPECT_FALSE(WriteTextFile(dir / "plain" / "d.jad", "y"));
  // A missing parent folder is not created on the way.
  EXPECT_FALSE(WriteTextFile(dir / "no-folder" / "d.jad", "y"));
  EXPECT_FALSE(fs::exists(dir / "no-folder"));
}

TEST(JadRules, GetFileSize) {
  TempDir dir;
  WriteFile(dir / "game.jar", std::string(12345, 'z'));
  EXPECT_EQ(GetFileSize(dir / "game.jar"), 12345);
  // A missing file reports -1 rather than 0, so callers can tell it apart from an empty file.
  EXPECT_EQ(GetFileSize(dir / "none.jar"), -1);
}

TEST(JadRules, AttributeFilter) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // Filtering goes line by line. A continuation line such as " def" stays even when its attribute
  // line is removed. The prefix is not a whole name, so midlet-install-notifyX goes too. Leading
  // blank lines fold into one CR LF, and an empty file becomes "\r\n".
  const std::vector<Case> cases = {
      {"LF descriptor gets CR LF", "MIDlet-Name: G\nMIDlet-Version: 1.0\n",
       "MIDlet-Name: G\r\nMIDlet-Version: 1.0\r\n"},
      {"empty lines and manifest section breaks go",
       "Manifest-Version: 1.0\r\nMIDlet-Name: G\r\n\r\nName: a.class\r\nX: y\r\n\r\n\r\n",
       "Manifest-Version: 1.0\r\nMIDlet-Name: G\r\nName: a.class\r\nX: y\r\n"},
      {"continuation line stays after its attribute went",
       "MIDxlet-Long: abc\n def\nMIDlet-Name: G\n", " def\r\nMIDlet-Name: G\r\n"},
      {"both families, any case",
       "midxlet-A: 1\nMIDXLET: 2\nMIDlet-Install-Notify: http://x\nmidlet-install-notifyX: 3\n"
       "MIDlet-Name: G\nMIDlet-Delete-Notify: http://y\n",
       "MIDlet-Name: G\r\nMIDlet-Delete-Notify: http://y\r\n"},
      {"last line without break", "MIDlet-Name: G\nMIDlet-Vendor: V",
       "MIDlet-Name: G\r\nMIDlet-Vendor: V\r\n"},
      {"leading blank lines fold into one", "\n\nMIDlet-Name: G\n", "\r\nMIDlet-Name: G\r\n"},
      {"empty file", "", "\r\n"},
      {"non-ASCII value unchanged", "MIDlet-Vendor: \xC8\xE3\xF0\xFB\n",
       "MIDlet-Vendor: \xC8\xE3\xF0\xFB\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text function, the file function and the two-pass chain must give the same bytes.
    EXPECT_EQ(FilterAttributesText(c.before), c.after);
    WriteFile(dir / "a.jad", c.before);
    ASSERT_TRUE(FilterAttributes(dir / "a.jad"));
    EXPECT_EQ(ReadFile(dir / "a.jad"), c.after);
    WriteFile(dir / "b.jad", c.before);
    FilterAttributesStepByStep(dir / "b.jad");
    EXPECT_EQ(ReadFile(dir / "b.jad"), c.after);
  }
}

TEST(JadRules, SizeAndUrlUpdate) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // The new size and URL pair always goes at the end, whatever the case and position of the old
  // lines. Every line starting with either prefix is removed, so MIDlet-Jar-SizeX and both URL
  // lines go. The URL keeps only the new file name, so any old address and query are lost.
  const std::vector<Case> cases = {
      {"size line in lower case in the middle",
       "MIDlet-Name: G\nmidlet-jar-size: 99\nMIDlet-Version: 1.0\nMIDlet-Jar-URL: G.jar\n",
       "MIDlet-Name: G\r\nMIDlet-Version: 1.0\r\nMIDlet-Jar-Size: 4321\r\nMIDlet-Jar-URL: "
       "game.jar\r\n"},
      {"URL holds only the file name",
       "MIDlet-Jar-URL: http://example.com/dl/old.jar?x=1\r\nMIDlet-Name: G\r\n",
       "MIDlet-Name: G\r\nMIDlet-Jar-Size: 4321\r\nMIDlet-Jar-URL: game.jar\r\n"},
      {"several old lines all go, longer names too",
       "MIDlet-Jar-Size: 1\nMIDlet-Jar-SizeX: 2\nA: b\nMIDlet-Jar-URL: x\nMIDlet-Jar-URL: y",
       "A: b\r\nMIDlet-Jar-Size: 4321\r\nMIDlet-Jar-URL: game.jar\r\n"},
      {"empty lines go", "A: b\n\n\nC: d\n\n",
       "A: b\r\nC: d\r\nMIDlet-Jar-Size: 4321\r\nMIDlet-Jar-URL: game.jar\r\n"},
      {"empty descriptor", "", "\r\nMIDlet-Jar-Size: 4321\r\nMIDlet-Jar-URL: game.jar\r\n"},
  };
  TempDir dir;
  // The jar holds exactly 4321 bytes, so the size the file function reads matches the number
  // passed to the text function.
  WriteFile(dir / "game.jar", std::string(4321, 'j'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpdateJarSizeAndUrlText(c.before, 4321, "game.jar"), c.after);
    WriteFile(dir / "a.jad", c.before);
    // Only the jar path is given; the expected URL "game.jar" shows that just its file name is
    // written.
    ASSERT_TRUE(UpdateJarSizeAndUrl(dir / "a.jad", dir / "game.jar"));
    EXPECT_EQ(ReadFile(dir / "a.jad"), c.after);
    WriteFile(dir / "b.jad", c.before);
    UpdateStepByStep(dir / "b.jad", 4321, "game.jar");
    EXPECT_EQ(ReadFile(dir / "b.jad"), c.after);
  }
}

TEST(JadRules, DescriptorMadeFromManifestThenFilteredAndUpdated) {
  TempDir dir;
  const std::string manifest_bytes =
      "Manifest-Version: 1.0\r\nMIDlet-1: G, /i.png, Main\r\nMIDlet-Name: G\r\n"
      "MIDxlet-API: x\r\nMIDlet-Install-Notify: http://n\r\nMIDlet-Jar-Size: 7\r\n\r\n"
      "Name: Main.class\r\nDigest: abc\r\n\r\n";
  fs::path manifest = dir / "temp" / "META-INF" / "MANIFEST.MF";
  fs::path jad = dir / "game.jad";
  WriteFile(manifest, manifest_bytes);
  WriteFile(dir / "game.jar", std::string(100, 'j'));

  ASSERT_TRUE(CreateDescriptorFromManifest(manifest, jad));
  // The descriptor starts as a byte-exact copy of the manifest.
  EXPECT_EQ(ReadFile(jad), manifest_bytes);
  // Never overwrites a descriptor that is there.
  EXPECT_FALSE(CreateDescriptorFromManifest(manifest, jad));
  // A missing manifest fails without creating the target descriptor.
  EXPECT_FALSE(CreateDescriptorFromManifest(dir / "none.mf", dir / "other.jad"));
  EXPECT_FALSE(fs::exists(dir / "other.jad"));

  ASSERT_TRUE(FilterAttributes(jad));
  ASSERT_TRUE(FilterAttributes(manifest));
  // The 100-byte jar replaces the old size 7. Filtering has already removed the MIDxlet and
  // install-notify lines and the blank section separators.
  ASSERT_TRUE(UpdateJarSizeAndUrl(jad, dir / "game.jar"));
  EXPECT_EQ(
      ReadFile(jad),
      "Manifest-Version: 1.0\r\nMIDlet-1: G, /i.png, Main\r\nMIDlet-Name: G\r\n"
      "Name: Main.class\r\nDigest: abc\r\nMIDlet-Jar-Size: 100\r\nMIDlet-Jar-URL: game.jar\r\n");
  // The manifest is filtered but never gets size or URL lines of its own.
  EXPECT_EQ(ReadFile(manifest),
            "Manifest-Version: 1.0\r\nMIDlet-1: G, /i.png, Main\r\nMIDlet-Name: G\r\n"
            "MIDlet-Jar-Size: 7\r\nName: Main.class\r\nDigest: abc\r\n");
}

TEST(JadRules, MissingArchiveLeavesDescriptorAlone) {
  TempDir dir;
  WriteFile(dir / "game.jad", "MIDlet-Jar-Size: 5\nMIDlet-Jar-URL: game.jar\n");
  EXPECT_FALSE(UpdateJarSizeAndUrl(dir / "game.jad", dir / "game.jar"));
  // The bytes are still LF and unnormalized, so the failed size lookup stops the update before
  // anything is written.
  EXPECT_EQ(ReadFile(dir / "game.jad"), "MIDlet-Jar-Size: 5\nMIDlet-Jar-URL: game.jar\n");
}

TEST(JadRules, UnreadableFileIsLeftAlone) {
  TempDir dir;
  // The folder is opened to everyone so that the unprivileged side can reach the files.
  fs::permissions(dir.path(), fs::perms::all);
  const std::string original = "MIDxlet-A: 1\nMIDlet-Jar-Size: 5\n";
  fs::path jad = dir / "game.jad";
  WriteFile(jad, original);
  WriteFile(dir / "game.jar", "12345678");
  fs::permissions(dir / "game.jar", fs::perms::all);
  // Writable but not readable: only the failed read can stop a rewrite.
  fs::permissions(jad, fs::perms::owner_write | fs::perms::others_write);

  // All three calls must fail inside RunUnprivileged; FilterAttributes and UpdateJarSizeAndUrl
  // must return false rather than write a file built from empty text.
  EXPECT_TRUE(RunUnprivileged([&] {
    return TryReadFilteredLines(jad, "").has_value() == false && !FilterAttributes(jad) &&
           !UpdateJarSizeAndUrl(jad, dir / "game.jar");
  }));
  // Read access is restored only so that the unchanged content can be checked.
  fs::permissions(jad, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(jad), original);
}

TEST(JadRules, WriteTextFileKeepsPermissionsAndRefusesReadOnlyFile) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  fs::path jad = dir / "game.jad";
  WriteFile(jad, "old\n");
  // Mode owner read-write plus group read must survive the replacement.
  fs::permissions(jad, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteTextFile(jad, "new\n"));
  EXPECT_EQ(fs::status(jad).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // The folder stays writable, so only the file's own read-only mode can make the rewrite refuse.
  fs::permissions(jad, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(RunUnprivileged([&] { return !WriteTextFile(jad, "replaced\n"); }));
  EXPECT_EQ(ReadFile(jad), "new\n");
}

TEST(JadRules, RootRewriteKeepsTheFilesOwner) {
  // Setting another user as owner needs an effective user id of 0, so the test is skipped
  // otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged writer can hand a file back";
  TempDir dir;
  fs::path jad = dir / "game.jad";
  WriteFile(jad, "MIDlet-Name: G\n");
  // The same unprivileged id is used as both owner and group.
  ASSERT_EQ(::chown(jad.c_str(), tallwick::testing::kUnprivilegedId,
                    tallwick::testing::kUnprivilegedId),
            0);
  ASSERT_TRUE(FilterAttributes(jad));
  struct stat st {};
  ASSERT_EQ(::stat(jad.c_str(), &st), 0);
  // After the rewrite, owner and group must still be the unprivileged id, not the writer's.
  EXPECT_EQ(st.st_uid, tallwick::testing::kUnprivilegedId);
  EXPECT_EQ(st.st_gid, tallwick::testing::kUnprivilegedId);
}

// Every descriptor of the sample suites comes out of the in-memory rules
// exactly as out of the step-by-step file operations.
TEST(JadRules, CorpusDescriptorsMatchStepByStepRules) {
  TempDir dir;
  int seen = 0;
  for (const auto& entry :
       fs::recursive_directory_iterator(fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus")) {
    if (entry.path().extension() != ".jad") continue;
    SCOPED_TRACE(entry.path().string());
    ++seen;
    std::string bytes = ReadFile(entry.path());
    WriteFile(dir / "a.jad", bytes);
    WriteFile(dir / "b.jad", bytes);
    // A 777-byte jar gives a size that is easy to find in the expected suffix.
    WriteFile(dir / "x.jar", std::string(777, 'x'));
    ASSERT_TRUE(FilterAttributes(dir / "a.jad"));
    ASSERT_TRUE(UpdateJarSizeAndUrl(dir / "a.jad", dir / "x.jar"));
    FilterAttributesStepByStep(dir / "b.jad");
    UpdateStepByStep(dir / "b.jad", 777, "x.jar");
    std::string result = ReadFile(dir / "a.jad");
    EXPECT_EQ(result, ReadFile(dir / "b.jad"));
    // Whatever the input, the result must end with the new size and URL pair.
    EXPECT_TRUE(result.ends_with("\r\nMIDlet-Jar-Size: 777\r\nMIDlet-Jar-URL: x.jar\r\n"));
  }
  // Without this, an empty or missing corpus folder would let the test pass having checked
  // nothing.
  ASSERT_GT(seen, 0) << "no sample descriptors under tests/corpus";
}

}  // namespace
}  // namespace tallwick::patch
