// The archive component with the real engine libraries, configured as the
// main window configures it, and its properties and messages.
#include "archive/zip_archiver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace tallwick::archive {
namespace {

namespace fs = std::filesystem;
using platform::DialogResult;
using platform::MessageKind;
using tallwick::testing::ReadFile;
using tallwick::testing::RecordingUi;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// The main window's settings.
void ConfigureAsMainWindow(TZipArchiver& zip) {
  // The three add options are bits 0, 1 and 11, as EnumerationsAreBitSets checks. Level 9 equals
  // the constructor's default. The store-suffix set is what keeps the .png and .jar entries stored
  // rather than deflated in PackAndUnpackRoundTrip.
  zip.SetAddOptions(
      {AddOptsEnum::AddDirNames, AddOptsEnum::AddRecurseDirs, AddOptsEnum::AddSeparateDirs});
  zip.SetExtrOptions({ExtrOptsEnum::ExtrDirNames, ExtrOptsEnum::ExtrOverWrite});
  zip.SetAddCompLevel(9);
  zip.SetAddStoreSuffixes(kDefaultStoreSuffixes);
}

// Every regular file below `root`, by relative path.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // Keys are paths relative to root, so two trees compare equal wherever they sit. Only regular
  // files are collected, so an empty folder never shows up here and has to be checked on its own.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    }
  }
  return files;
}

std::string RandomBytes(size_t size, unsigned seed) {
  // A fixed seed makes the same bytes on every run, so compression results do not vary between
  // runs. Each draw is masked to its low byte to fill one char.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Each test gets a fresh archiver that SetUp configures like the main window. The archive sits in
// a TempDir.
class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ConfigureAsMainWindow(zip_); }

  // The patch job's packing: name, root, "*.*", Add.
  int Pack(const fs::path& archive, const fs::path& root) {
    // Assigning the name already lists the archive. NotAZipShowsOneBoxPerListingAndWritesNothing
    // counts the box this step produces.
    zip_.SetZipFileName(archive.string());
    zip_.SetRootDir(root.string());
    // Cleared first so that the operation sees exactly one spec, even if an earlier step left
    // entries behind. The tests show that Add and Extract empty the list again afterwards.
    zip_.FSpecArgs().clear();
    zip_.FSpecArgs().push_back("*.*");
    return zip_.Add();
  }
  // The patch job's extraction: name, folder, "*.*", Extract.
  int Unpack(const fs::path& archive, const fs::path& folder) {
    zip_.SetZipFileName(archive.string());
    zip_.SetExtrBaseDir(folder.string());
    zip_.FSpecArgs().clear();
    zip_.FSpecArgs().push_back("*.*");
    return zip_.Extract();
  }

  // Declared before zip_, so ui_ is constructed before the archiver that is handed a reference to
  // it, and destroyed after it.
  TempDir dir_;
  RecordingUi ui_;
  TZipArchiver zip_{ui_};
};

TEST_F(RealEngineTest, StartUpLoadsFindTheEnginesBesideTheProgram) {
  // Both engine loads are expected to return 178. The packing engine must be the library in the
  // program's own folder.
  EXPECT_EQ(zip_.LoadUnzipEngine(true), 178);
  EXPECT_EQ(zip_.LoadZipEngine(true), 178);
  EXPECT_EQ(zip_.Worker().zip_engine().path(),
            (platform::ProgramFolder() / "ZipEngine.so").string());
  zip_.UnloadUnzipEngine();
  zip_.UnloadZipEngine();
  EXPECT_FALSE(zip_.Worker().unz_engine().loaded());

  // A folder without the library: the program's own copy is used.
  zip_.SetEngineDirectory((dir_ / "nothing here").string());
  EXPECT_EQ(zip_.LoadUnzipEngine(true), 178);
  EXPECT_EQ(zip_.Worker().unz_engine().path(),
            (platform::ProgramFolder() / "UnzEngine.so").string());
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(RealEngineTest, PackAndUnpackRoundTrip) {
  const fs::path src = dir_ / "src";
  // Random bytes are mixed with long runs so that deflate has something to shrink. The empty
  // readme and the empty folder cover zero-length content.
  WriteFile(src / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMIDlet-1: G, , G\r\n");
  WriteFile(src / "G.class", RandomBytes(100, 1) + std::string(3000, 'a'));
  WriteFile(src / "com/game/Canvas2.class", std::string(5000, 'b') + RandomBytes(50, 2));
  WriteFile(src / "img/logo.png", RandomBytes(4000, 3));
  WriteFile(src / "lib/inner.jar", RandomBytes(3000, 4));
  WriteFile(src / "text/readme.txt", "");
  fs::create_directories(src / "empty");

  const fs::path jar = dir_ / "game.jar";
  ASSERT_FALSE(fs::exists(jar));
  EXPECT_EQ(Pack(jar, src), 0);
  // The streamed text is only evaluated when the expectation fails, that is when at least one box
  // exists, so boxes[0] is only read then.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
  // Six files count; the empty folder and the separate folder entries do not.
  EXPECT_EQ(zip_.SuccessCount(), 6);
  EXPECT_TRUE(zip_.FSpecArgs().empty());
  EXPECT_TRUE(zip_.FSpecArgsExcl().empty());
  ASSERT_TRUE(fs::exists(jar));

  // The directory was read again after packing; folder entries are left out.
  std::map<std::string, uint16_t> methods;
  // Method 0 means stored and 8 means deflated. Only the six files appear, because the directory
  // read after packing drops folder entries.
  for (const ZipDirEntry& entry : zip_.Directory().entries) {
    methods[entry.file_name] = entry.compression_method;
  }
  // The manifest is expected to be the first entry listed.
  EXPECT_EQ(zip_.Directory().entries.front().file_name, "META-INF/MANIFEST.MF");
  EXPECT_EQ(methods.size(), 6u);
  EXPECT_EQ(methods["img/logo.png"], 0) << "store suffix: stored";
  EXPECT_EQ(methods["lib/inner.jar"], 0) << "store suffix: stored";
  EXPECT_EQ(methods["G.class"], 8) << "deflated";
  EXPECT_EQ(methods["com/game/Canvas2.class"], 8);
  // dir_only_count counts the folder entries the listing dropped, so a positive count proves they
  // were written.
  EXPECT_GT(zip_.Directory().dir_only_count, 0) << "separate folder entries were written";

  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  EXPECT_EQ(Unpack(jar, out), 0);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(zip_.SuccessCount(), 6);
  EXPECT_TRUE(zip_.FSpecArgs().empty());
  EXPECT_EQ(Tree(out), Tree(src));
  EXPECT_TRUE(fs::is_directory(out / "empty"));

  // Again over the files now there: overwritten, same result.
  WriteFile(out / "G.class", "stale");
  EXPECT_EQ(Unpack(jar, out), 0);
  EXPECT_EQ(Tree(out), Tree(src));
  // Both engines are expected to be unloaded again once an operation ends.
  EXPECT_FALSE(zip_.Worker().unz_engine().loaded()) << "released after the operation";
  EXPECT_FALSE(zip_.Worker().zip_engine().loaded());
}

TEST_F(RealEngineTest, RealSuitesSurviveUnpackAndRepack) {
  // Each jar is copied, unpacked into a, packed from a into new.jar, then unpacked into b. Equal
  // trees and an equal success count show that nothing is lost in either direction. The test is
  // skipped when the corpus is absent.
  const fs::path corpus = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
  int suites = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".jar") continue;
    SCOPED_TRACE(entry.path().string());
    ++suites;
    // Each jar gets its own work folder, named by its stem, so the suites do not mix.
    const fs::path work = dir_.path() / entry.path().stem();
    fs::create_directories(work / "a");
    fs::create_directories(work / "b");
    fs::copy_file(entry.path(), work / "copy.jar");
    EXPECT_EQ(Unpack(work / "copy.jar", work / "a"), 0);
    const int files = zip_.SuccessCount();
    EXPECT_GT(files, 0);
    EXPECT_EQ(Pack(work / "new.jar", work / "a"), 0);
    EXPECT_EQ(zip_.SuccessCount(), files);
    EXPECT_EQ(Unpack(work / "new.jar", work / "b"), 0);
    EXPECT_EQ(Tree(work / "b"), Tree(work / "a"));
    EXPECT_TRUE(ui_.boxes.empty());
  }
  EXPECT_GT(suites, 0);
}

TEST_F(RealEngineTest, AddToAMissingFileCreatesItSilently) {
  WriteFile(dir_ / "src/a.txt", "alpha");
  const fs::path jar = dir_ / "fresh.jar";
  // Naming a file that does not exist is not an error. ErrCode is 0, the listing is empty and no
  // box appears.
  zip_.SetZipFileName(jar.string());
  EXPECT_EQ(zip_.ErrCode(), 0);
  EXPECT_EQ(zip_.Count(), 0);
  EXPECT_EQ(Pack(jar, dir_ / "src"), 0);
  EXPECT_TRUE(ui_.boxes.empty());
  // The directory reread after packing holds the single file.
  EXPECT_EQ(zip_.Count(), 1);
}

TEST_F(RealEngineTest, NotAZipShowsOneBoxPerListingAndWritesNothing) {
  const fs::path bogus = dir_ / "bogus.jar";
  WriteFile(bogus, std::string(300, 'Z'));
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  zip_.SetZipFileName(bogus.string());
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"This archive is not a valid Zip archive"});
  // 11036 is the number whose text is the not-a-zip message, as ZipErrorText(11036) shows in the
  // reader tests.
  EXPECT_EQ(Unpack(bogus, out), 11036);
  // Three boxes in all: the first name assignment, the same assignment again inside Unpack, and
  // the listing that Extract does itself.
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>(3, "This archive is not a valid Zip archive"))
      << "Unpack assigns the name once more, then Extract lists again";
  EXPECT_EQ(ui_.CountBoxes("Zip file could not be opened"), 0);
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(RealEngineTest, ExtractIntoMissingFolderWritesNothing) {
  WriteFile(dir_ / "src/a.txt", "alpha");
  const fs::path jar = dir_ / "a.jar";
  ASSERT_EQ(Pack(jar, dir_ / "src"), 0);
  const fs::path missing = dir_ / "no/such/folder";
  // The folder check comes before anything is written. It returns 10504 with one error box, and no
  // part of the missing path gets created.
  EXPECT_EQ(Unpack(jar, missing), 10504);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(ui_.boxes[0].title, "Tallwick");
  EXPECT_EQ(ui_.boxes[0].text, "Extract directory '" + missing.string() + "' must exist");
  EXPECT_EQ(ui_.boxes[0].buttons,
            (std::vector<platform::DialogButton>{{DialogResult::kOk, "&OK"}}));
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  EXPECT_TRUE(zip_.FSpecArgs().empty());
}

// Past 65,535 entries the packing engine writes ZIP64 end records; the
// listing that follows every Add reads them.
TEST_F(RealEngineTest, MoreThan65535EntriesAreListedAfterPacking) {
  // 65,600 files are spread over 66 folders of at most 1000 names each, since i / 1000 runs from 0
  // to 65.
  constexpr int kFiles = 65600;
  const fs::path src = dir_ / "src";
  for (int folder = 0; folder < kFiles / 1000 + 1; ++folder) {
    fs::create_directories(src / std::to_string(folder));
  }
  for (int i = 0; i < kFiles; ++i) {
    const fs::path file = src / std::to_string(i / 1000) / std::to_string(i);
    // O_EXCL makes the open fail if the name already exists. The files are left empty so that the
    // large archive stays small.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << file;
    ::close(fd);
  }
  const fs::path jar = dir_ / "many.jar";
  EXPECT_EQ(Pack(jar, src), 0) << ui_.BoxTexts().size();
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(zip_.SuccessCount(), kFiles);
  EXPECT_EQ(zip_.Directory().entries.size(), static_cast<size_t>(kFiles));
  EXPECT_TRUE(zip_.Directory().zip64);
  EXPECT_FALSE(zip_.Directory().damaged);
}

// Entries that share one stored stream are refused before anything is
// written: each would inflate the same megabytes again.
TEST_F(RealEngineTest, OverlappingEntriesAreRefusedBeforeExtracting) {
  uint32_t crc = 0;
  // 4 MiB of zeros (4 << 20 bytes) is deflated once; DeflateZeros also stores that data's checksum
  // in crc.
  const std::string zeros = tallwick::testing::DeflateZeros(4 << 20, crc);
  std::vector<tallwick::testing::RawEntry> entries;
  entries.push_back({.name = "kernel.bin", .data = zeros, .method = 8, .crc = crc, .size = 4u << 20});
  // Thirty-nine copies, named copy11 to copy49, reuse the same compressed data.
  for (int i = 1; i < 40; ++i) {
    entries.push_back(entries[0]);
    entries.back().name = "copy" + std::to_string(10 + i);
  }
  tallwick::testing::RawZip raw = tallwick::testing::LayOutZip(entries);
  // Every central header after the first points at the first local header.
  for (size_t i = 1; i < raw.central_headers.size(); ++i) {
    // Bytes 42 to 45 of a central header hold the local-header offset. Writing zeros there points
    // every copy at kernel.bin's header at offset 0.
    for (int b = 0; b < 4; ++b) raw.bytes[raw.central_headers[i] + 42 + b] = 0;
  }
  const fs::path jar = dir_ / "overlap.jar", out = dir_ / "out";
  WriteFile(jar, raw.bytes);
  fs::create_directories(out);
  // The first overlapping pair is named in the box, and nothing is extracted.
  EXPECT_EQ(Unpack(jar, out), kMsgOverlappingEntries);
  const std::string text = "Entries 'kernel.bin' and 'copy11' overlap: the archive is damaged or forged and is not extracted";
  EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{text});
  EXPECT_EQ(zip_.ErrCode(), kMsgOverlappingEntries);
  EXPECT_TRUE(fs::is_empty(out));
}

// ---------------------------------------------------------------------------
// Properties and messages (no engine needed)

TEST(ZipArchiverProperties, DefaultsAndSetterRules) {
  RecordingUi ui;
  TZipArchiver zip(ui);
  EXPECT_TRUE(zip.Active());
  EXPECT_EQ(zip.AddCompLevel(), 9);
  EXPECT_EQ(zip.AddFrom(), 0);
  EXPECT_TRUE(zip.AddOptions().empty());
  // 0x1FFFF sets bits 0 to 16. That is 17 suffixes, and it leaves out assEXT, which is bit 18.
  EXPECT_EQ(zip.AddStoreSuffixes().bits(), 0x1FFFFu);
  EXPECT_EQ(zip.CodePage(), CodePage::cpAuto);
  EXPECT_TRUE(zip.ExtrOptions().empty());
  EXPECT_EQ(zip.HowToDelete(), DeleteOpts::htdAllowUndo);
  EXPECT_EQ(zip.PasswordReqCount(), 1);
  EXPECT_FALSE(zip.Trace());
  EXPECT_FALSE(zip.Unattended());
  EXPECT_FALSE(zip.UseDirOnlyEntries());
  EXPECT_FALSE(zip.Verbose());
  EXPECT_TRUE(zip.ConfirmErase());
  EXPECT_EQ(zip.MinFreeVolumeSize(), 65536);
  EXPECT_EQ(zip.MaxVolumeSize(), 0);
  // ErrCode stays at -1 until the first operation sets it.
  EXPECT_EQ(zip.ErrCode(), -1) << "before the first operation";
  EXPECT_EQ(zip.VersionInfo(), "1.78");

  // The version is read-only; the setter leaves "1.78" in place.
  zip.SetVersionInfo("2.00");
  EXPECT_EQ(zip.VersionInfo(), "1.78");
  // Values above 15 are clamped to 15.
  zip.SetPasswordReqCount(99);
  EXPECT_EQ(zip.PasswordReqCount(), 15);
  // One trailing separator is dropped, so both spellings give the same directory.
  zip.SetEngineDirectory("/opt/engines/");
  EXPECT_EQ(zip.EngineDirectory(), "/opt/engines");
  zip.SetEngineDirectory("/opt/engines");
  EXPECT_EQ(zip.EngineDirectory(), "/opt/engines");
  std::vector<std::string> lines = {"a", "b"};
  zip.SetFSpecArgs(lines);
  lines.clear();
  EXPECT_EQ(zip.FSpecArgs(), (std::vector<std::string>{"a", "b"})) << "assignment copies";
}

TEST(ZipArchiverProperties, EnumerationsAreBitSets) {
  AddOpts main_window = {AddOptsEnum::AddDirNames, AddOptsEnum::AddRecurseDirs,
                         AddOptsEnum::AddSeparateDirs};
  // Bits 0, 1 and 11 give 0x803.
  EXPECT_EQ(main_window.bits(), (1u << 0) | (1u << 1) | (1u << 11));
  ExtrOpts extract = {ExtrOptsEnum::ExtrDirNames, ExtrOptsEnum::ExtrOverWrite};
  // ExtrDirNames and ExtrOverWrite are bits 0 and 1, which gives 3.
  EXPECT_EQ(extract.bits(), 3u);
  EXPECT_EQ(AddStoreExts{AddStoreSuffixEnum::assEXT}.bits(), 1u << 18);
}

TEST(ZipArchiverMessages, CatalogueOverridesFallbacksAndDialogs) {
  RecordingUi ui;
  TZipArchiver zip(ui);
  // Every operation looks texts up through OnZipStr first.
  zip.OnZipStr = [](TCustomZipArchiver&, int id, std::string& text) {
    if (id == 10102) text = "Kein Archiv angegeben";
  };
  // Extract with no archive name set fails with 10102 and shows the replaced text as an
  // information box.
  EXPECT_EQ(zip.Extract(), 10102);
  EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Kein Archiv angegeben"});
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kInformation);
  EXPECT_EQ(ui.boxes[0].title, "Tallwick");

  // A number without text.
  zip.Worker().ShowZipMessage(12345, "!");
  EXPECT_EQ(zip.Message(),
            "The message table is probably not linked to the executable\n"
            "Missing String ID is: 12345 !");
  // MakeError formats the argument into the catalogue text when one exists, and uses "id = N "
  // when none does.
  EXPECT_EQ(zip.Worker().MakeError(12345).what(), std::string("id = 12345 "));
  EXPECT_EQ(zip.Worker().MakeError(10124, {int64_t{-9}}).what(),
            std::string("critical DLL Error -9"));

  // Verbose titles carry the context; OnZipDialog may answer instead.
  zip.SetVerbose(true);
  ui.boxes.clear();
  // Add with no archive set returns 10301. Verbose mode appends the context number to the title in
  // parentheses.
  EXPECT_EQ(zip.Add(), 10301);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title, "Tallwick   (10000)");
  int asked = 0;
  // Setting result counts as the dialog's answer, so no further box is shown.
  zip.OnZipDialog = [&](TCustomZipArchiver&, const std::string&, std::string&, int& result,
                        unsigned) {
    ++asked;
    result = 1;
  };
  EXPECT_EQ(zip.Add(), 10301);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ui.boxes.size(), 1u);

  // Unattended: nothing shown, OnMessage still told.
  int told = 0;
  // told sums the reported codes, so a single report of 10301 leaves exactly 10301.
  zip.OnMessage = [&](TCustomZipArchiver&, int code, const std::string&) { told += code; };
  // The dialog handler is removed so that only the unattended setting decides whether a box
  // appears.
  zip.OnZipDialog = nullptr;
  zip.SetUnattended(true);
  EXPECT_EQ(zip.Add(), 10301);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(told, 10301);
}

}  // namespace
}  // namespace tallwick::archive
