// Packing with an archive to copy from, through the archive component and
// the real engines: files whose bytes an entry of that archive holds go in
// as that entry, compressed bytes and all; every other file is compressed as
// always; a damaged entry to copy fails the whole archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/zip_archiver.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_files.h"
#include "tests/support/zip_records.h"
#include "tests/support/zip_writer.h"

namespace tallwick::archive {
namespace {

namespace fs = std::filesystem;
using tallwick::testing::BuildZip;
using tallwick::testing::Crc32;
using tallwick::testing::EntryRecord;
using tallwick::testing::RawEntry;
using tallwick::testing::ReadEntryRecords;
using tallwick::testing::ReadFile;
using tallwick::testing::StoredEntry;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

std::string ClassLike(size_t count, unsigned seed) {
  static const char* const kWords[] = {"java/lang/Object", "javax/microedition/lcdui/Graphics", "paint",
                                       "<init>", "Code", "getWidth", "()V", "(IIII)V", "repaint"};
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < count) {
    out += kWords[rng() % std::size(kWords)];
    out.push_back(static_cast<char>(rng() % 16));
  }
  out.resize(count);
  return out;
}

std::string Noise(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// A deflated entry packed by some other tool: a level and memory setting
// that level 9 would not reproduce.
RawEntry Deflated(std::string name, const std::string& bytes, int level, int mem_level = 8) {
  RawEntry e;
  e.name = std::move(name);
  e.data = tallwick::testing::Deflate(bytes, level, mem_level);
  e.method = 8;
  e.crc = Crc32(bytes);
  e.size = static_cast<uint32_t>(bytes.size());
  return e;
}

std::map<std::string, EntryRecord> RecordsByName(const fs::path& archive) {
  std::map<std::string, EntryRecord> records;
  for (EntryRecord& e : ReadEntryRecords(ReadFile(archive))) records.emplace(e.name, std::move(e));
  return records;
}

// An entry whose data disagree with its headers, by name of the fault.
struct DamagedForm {
  std::string fault;
  RawEntry entry;
};

// The faults every reader of `name` holding `bytes` must catch: a CRC, data
// that do not inflate, data cut short, and a stored entry's CRC.
std::vector<DamagedForm> DamagedForms(const std::string& name, const std::string& bytes) {
  RawEntry wrong_crc = Deflated(name, bytes, 9);
  wrong_crc.crc = Crc32(bytes) ^ 1;
  RawEntry invalid = Deflated(name, bytes, 9);
  invalid.data[0] = 0x07;  // a final block of the reserved type
  RawEntry cut = Deflated(name, bytes, 9);
  cut.data.resize(cut.data.size() - 40);
  RawEntry stored_wrong_crc = StoredEntry(name, bytes);
  stored_wrong_crc.crc = 12345;
  return {{"CRC in the headers", wrong_crc},
          {"data that do not inflate", invalid},
          {"data cut short", cut},
          {"stored, CRC in the headers", stored_wrong_crc}};
}

// `entry` claiming `size` bytes whatever its data hold.
RawEntry ClaimingSize(RawEntry entry, size_t size) {
  entry.size = static_cast<uint32_t>(size);
  return entry;
}

class PackCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zip_.SetAddOptions({AddDirNames, AddRecurseDirs, AddSeparateDirs});
    zip_.SetExtrOptions({ExtrDirNames, ExtrOverWrite});
    zip_.SetAddCompLevel(9);
    zip_.SetAddStoreSuffixes(kDefaultStoreSuffixes);
    zip_.OnMessage = [this](TCustomZipArchiver&, int code, const std::string& text) {
      if (code != 0) messages_ += text + "\n";
    };
  }

  int Unpack(const fs::path& archive, const fs::path& folder) {
    fs::create_directories(folder);
    zip_.SetZipFileName(archive.string());
    zip_.SetExtrBaseDir(folder.string() + "/");
    zip_.FSpecArgs() = {"*.*"};
    return zip_.Extract();
  }
  // The job's packing, copying from `source`.
  int Pack(const fs::path& archive, const fs::path& root, const fs::path& source) {
    zip_.SetZipFileName(archive.string());
    zip_.SetRootDir(root.string() + "/");
    zip_.FSpecArgs() = {"*.*"};
    zip_.SetAddCopyFrom(source.string());
    int result = zip_.Add();
    zip_.SetAddCopyFrom("");
    return result;
  }

  // Unpacks only what `masks` name, and packs the folder with every other
  // entry of `source` copied as it is.
  int UnpackOnly(const fs::path& archive, const fs::path& folder, const std::vector<std::string>& masks) {
    fs::create_directories(folder);
    zip_.SetZipFileName(archive.string());
    zip_.SetExtrBaseDir(folder.string() + "/");
    zip_.FSpecArgs() = masks;
    return zip_.Extract();
  }
  int PackAllBut(const fs::path& archive, const fs::path& root, const fs::path& source,
                 const std::vector<std::string>& masks) {
    zip_.SetAddCopyAllBut(masks);
    int result = Pack(archive, root, source);
    zip_.SetAddCopyAllBut({});
    return result;
  }

  // Starts a damaged-entry case afresh: `damaged.jar` holds a manifest and
  // `entry`, the `files` folder the manifest alone, no `new.jar`; the
  // archive's path.
  fs::path DamagedSource(const RawEntry& entry) {
    messages_.clear();
    fs::path source = dir_ / "damaged.jar";
    fs::remove_all(dir_ / "files");
    fs::remove(dir_ / "new.jar");
    WriteFile(source, BuildZip({StoredEntry("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"), entry}));
    WriteFile(dir_ / "files/META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n");
    return source;
  }
  // The pack into `new.jar` failed: no archive, temporary or not, and a
  // message naming `name`.
  void ExpectNothingWritten(const std::string& name) {
    EXPECT_FALSE(fs::exists(dir_ / "new.jar"));
    EXPECT_NE(messages_.find(name), std::string::npos) << messages_;
    for (const auto& item : fs::directory_iterator(dir_.path())) {
      EXPECT_FALSE(item.path().filename().string().starts_with("new.jar")) << item.path();
    }
  }

  TempDir dir_;
  tallwick::testing::RecordingUi ui_;
  TZipArchiver zip_{ui_};
  std::string messages_;
};

TEST_F(PackCopyTest, UnchangedEntriesKeepTheirCompressedBytes) {
  const std::string game = ClassLike(30000, 1), menu = ClassLike(4000, 2), level = Noise(3000, 3);
  const std::string sprite = Noise(2500, 4), tune = ClassLike(6000, 5);
  RawEntry stored_class = StoredEntry("a/Stored.class", ClassLike(2000, 6));
  RawEntry latin1 = Deflated("\xe9t\xe9.txt", ClassLike(900, 7), 6);
  latin1.made_by = tallwick::testing::kMadeByDos20;
  std::vector<RawEntry> entries = {
      Deflated("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMIDlet-1: G, /i.png, a.Game\r\n", 9),
      Deflated("a/Game.class", game, 1),           // weaker than level 9
      Deflated("a/Menu.class", menu, 9, 1),        // another memory setting
      Deflated("i.png", sprite, 6),                // deflated though the suffix is stored
      stored_class,                                // stored though it would be deflated
      Deflated("res/level.dat", level, 9),
      Deflated("res/tune.mid", tune, 4),
      latin1,                                      // a name that is not UTF-8
      Deflated("old/Gone.class", ClassLike(500, 8), 9),
      Deflated("a/Twin.class", ClassLike(3000, 19), 9),
  };
  fs::path source = dir_ / "game.jar", folder = dir_ / "unpacked", target = dir_ / "new.jar";
  WriteFile(source, BuildZip(entries));
  ASSERT_EQ(Unpack(source, folder), 0) << messages_;

  // What a job does to the files: one rewritten, one new, one removed, one
  // written again with the very same bytes, and one rewritten in place.
  WriteFile(folder / "a/Menu.class", ClassLike(4100, 9));
  WriteFile(folder / "com/x/New.class", ClassLike(1500, 10));
  fs::remove(folder / "old/Gone.class");
  WriteFile(folder / "res/level.dat", level);
  // Other bytes of the same size, with the time the file was extracted with.
  fs::file_time_type extracted = fs::last_write_time(folder / "a/Twin.class");
  WriteFile(folder / "a/Twin.class", ClassLike(3000, 20));
  fs::last_write_time(folder / "a/Twin.class", extracted);
  ASSERT_EQ(Pack(target, folder, source), 0) << messages_;
  EXPECT_EQ(zip_.SuccessCount(), 10);

  std::map<std::string, EntryRecord> before = RecordsByName(source), after = RecordsByName(target);
  struct Row {
    std::string name;
    bool kept;          // the source entry's local header fields and data
    uint16_t method;    // otherwise: the method a fresh entry gets
  };
  const Row rows[] = {
      {"META-INF/MANIFEST.MF", true, 8}, {"a/Game.class", true, 8},   {"i.png", true, 8},
      {"a/Stored.class", true, 0},       {"res/level.dat", true, 8},  {"res/tune.mid", true, 8},
      {latin1.name, true, 8},            {"a/Menu.class", false, 8},  {"com/x/New.class", false, 8},
      {"a/Twin.class", false, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(after.count(row.name), 1u);
    const EntryRecord& now = after.at(row.name);
    EXPECT_EQ(now.flags & 0x0008, 0) << "data descriptor";
    EXPECT_EQ(now.method, row.method);
    EXPECT_EQ(now.local_crc, now.crc);
    EXPECT_EQ(now.local_compressed, now.compressed);
    EXPECT_EQ(now.local_size, now.size);
    if (row.kept) {
      const EntryRecord& was = before.at(row.name);
      EXPECT_EQ(now.local_crc, was.crc);
      EXPECT_EQ(now.local_compressed, was.compressed);
      EXPECT_EQ(now.local_size, was.size);
      EXPECT_EQ(now.data, was.data);
    } else {
      EXPECT_EQ(now.flags & 0x0006, 0x0002) << "level 9";
    }
  }
  EXPECT_EQ(after.count("old/Gone.class"), 0u);
  EXPECT_EQ(ReadEntryRecords(ReadFile(target)).front().name, "META-INF/");

  // And the archive reads back as the folder it was packed from.
  fs::path check = dir_ / "check";
  ASSERT_EQ(Unpack(target, check), 0) << messages_;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    fs::path relative = item.path().lexically_relative(folder);
    SCOPED_TRACE(relative.string());
    EXPECT_EQ(ReadFile(check / relative), ReadFile(item.path()));
  }
}

const std::vector<std::string> kUnpackedMasks = {"*.class", "META-INF/*"};

// Only the entries the masks name are unpacked; every other entry goes into
// the new archive from the old one as it is, and an unpacked entry whose
// file was removed stays out.
TEST_F(PackCopyTest, EntriesNeverUnpackedAreCopiedAsTheyAre) {
  const std::string level = Noise(3000, 21), tune = ClassLike(6000, 22), game = ClassLike(8000, 23);
  RawEntry latin1 = Deflated("\xe9t\xe9.txt", ClassLike(900, 24), 6);
  latin1.made_by = tallwick::testing::kMadeByDos20;
  RawEntry folder_entry = StoredEntry("res/", "");
  folder_entry.external_attributes = (040755u << 16) | 0x10;
  std::vector<RawEntry> entries = {
      Deflated("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n", 9),
      Deflated("META-INF/GAME.SF", "Signature-Version: 1.0\r\n", 9),
      Deflated("a/Game.class", game, 1),
      folder_entry,
      Deflated("res/level.dat", level, 4),
      StoredEntry("res/tune.mid", tune),
      Deflated("i.png", Noise(2000, 25), 6),
      latin1,
  };
  fs::path source = dir_ / "game.jar", folder = dir_ / "unpacked", target = dir_ / "new.jar";
  WriteFile(source, BuildZip(entries));
  ASSERT_EQ(UnpackOnly(source, folder, kUnpackedMasks), 0) << messages_;
  EXPECT_EQ(zip_.SuccessCount(), 3);
  EXPECT_FALSE(fs::exists(folder / "res/level.dat"));
  WriteFile(folder / "a/Game.class", ClassLike(8100, 26));
  fs::remove(folder / "META-INF/GAME.SF");
  ASSERT_EQ(PackAllBut(target, folder, source, kUnpackedMasks), 0) << messages_;

  std::map<std::string, EntryRecord> before = RecordsByName(source), after = RecordsByName(target);
  for (const std::string& name : {std::string("res/level.dat"), std::string("res/tune.mid"), std::string("i.png"),
                                  latin1.name, std::string("META-INF/MANIFEST.MF")}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(after.count(name), 1u);
    const EntryRecord& now = after.at(name);
    const EntryRecord& was = before.at(name);
    EXPECT_EQ(now.flags & 0x0008, 0) << "data descriptor";
    EXPECT_EQ(now.method, was.method);
    EXPECT_EQ(now.local_crc, was.crc);
    EXPECT_EQ(now.local_compressed, was.compressed);
    EXPECT_EQ(now.local_size, was.size);
    EXPECT_EQ(now.data, was.data);
  }
  ASSERT_EQ(after.count("a/Game.class"), 1u);
  EXPECT_EQ(after.at("a/Game.class").flags & 0x0006, 0x0002) << "level 9";
  EXPECT_EQ(after.count("res/"), 1u);
  EXPECT_EQ(after.count("META-INF/GAME.SF"), 0u);
  EXPECT_EQ(ReadEntryRecords(ReadFile(target)).front().name, "META-INF/");

  // The new archive reads back whole.
  fs::path check = dir_ / "check";
  ASSERT_EQ(Unpack(target, check), 0) << messages_;
  EXPECT_EQ(ReadFile(check / "res/level.dat"), level);
  EXPECT_EQ(ReadFile(check / "res/tune.mid"), tune);
  EXPECT_EQ(ReadFile(check / "a/Game.class"), ClassLike(8100, 26));
}

// An entry copied without a file is checked as it passes: damage, a name no
// extraction may write and a link fail the whole archive, which is then not
// written, and the message names the entry.
TEST_F(PackCopyTest, AnEntryCopiedWithoutItsFileIsCheckedAsItPasses) {
  const std::string bytes = ClassLike(20000, 27);
  RawEntry link = StoredEntry("res/level.dat", "/etc/passwd");
  link.external_attributes = 0120777u << 16;
  std::vector<DamagedForm> cases = DamagedForms("res/level.dat", bytes);
  cases.push_back({"a size larger than the data", ClaimingSize(Deflated("res/level.dat", bytes, 9), bytes.size() + 1)});
  cases.push_back({"a name that leaves the folder", StoredEntry("../res/level.dat", "x")});
  cases.push_back({"a link", link});
  for (const DamagedForm& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::path source = DamagedSource(c.entry);
    EXPECT_NE(PackAllBut(dir_ / "new.jar", dir_ / "files", source, kUnpackedMasks), 0);
    ExpectNothingWritten("res/level.dat");
  }
}

// An entry to copy whose data disagree with its headers fails the archive:
// nothing is written, and the message names the entry and the archive.
TEST_F(PackCopyTest, ADamagedEntryToCopyFailsTheArchive) {
  const std::string bytes = ClassLike(20000, 11);
  for (const DamagedForm& c : DamagedForms("a/Game.class", bytes)) {
    SCOPED_TRACE(c.fault);
    fs::path source = DamagedSource(c.entry);
    // The folder holds the bytes the entry should have held.
    WriteFile(dir_ / "files/a/Game.class", bytes);
    EXPECT_NE(Pack(dir_ / "new.jar", dir_ / "files", source), 0);
    ExpectNothingWritten("a/Game.class");
    EXPECT_NE(messages_.find(source.string()), std::string::npos) << messages_;
  }
}

// Extraction to memory hands over each selected file entry whole, inflated
// and checked; a damaged or unsafe entry is skipped with its name and never
// handed over, folder entries are passed over, and nothing is written.
TEST_F(PackCopyTest, ExtractionToMemoryHandsOverOnlyCheckedEntries) {
  const std::string game = ClassLike(9000, 41), other = ClassLike(300, 42);
  const RawEntry good = Deflated("a/Game.class", game, 9);
  std::vector<DamagedForm> cases = {{"sound", good}};
  for (DamagedForm& form : DamagedForms("a/Game.class", game)) cases.push_back(std::move(form));
  cases.push_back({"a size larger than the data", ClaimingSize(good, game.size() + 1)});
  cases.push_back({"a size smaller than the data", ClaimingSize(good, game.size() - 1)});
  cases.push_back({"a name that leaves the folder", StoredEntry("../a/Game.class", game)});
  for (const DamagedForm& c : cases) {
    SCOPED_TRACE(c.fault);
    const bool handed_over = c.fault == "sound";
    messages_.clear();
    fs::path source = dir_ / "memory.jar";
    WriteFile(source, BuildZip({StoredEntry("META-INF/", ""),
                                StoredEntry("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"), c.entry,
                                StoredEntry("b/Other.class", other), StoredEntry("res/level.dat", "level")}));
    std::vector<std::string> skipped;
    zip_.OnExtractSkipped = [&](TCustomZipArchiver&, const std::string& name, UnZipSkipTypes, int) {
      skipped.push_back(name);
    };
    std::map<std::string, std::string> got;
    zip_.SetZipFileName(source.string());
    zip_.SetExtrBaseDir((dir_ / "never").string() + "/");
    zip_.FSpecArgs() = {"*.class", "META-INF/*"};
    zip_.ExtractToMemory([&](const std::string& name, std::string_view bytes) {
      got[name] = std::string(bytes);
      return true;
    });
    zip_.OnExtractSkipped = nullptr;
    EXPECT_EQ(got.count(c.entry.name), handed_over ? 1u : 0u);
    if (handed_over) {
      EXPECT_EQ(got[c.entry.name], game);
      EXPECT_TRUE(skipped.empty()) << messages_;
    } else {
      EXPECT_EQ(skipped.size(), 1u) << messages_;
    }
    // The other files are handed over either way; what is not selected is not.
    EXPECT_EQ(got["b/Other.class"], other);
    EXPECT_EQ(got["META-INF/MANIFEST.MF"], "Manifest-Version: 1.0\r\n");
    EXPECT_EQ(got.size(), handed_over ? 3u : 2u);
    EXPECT_EQ(zip_.SuccessCount(), static_cast<int>(got.size()));
    EXPECT_FALSE(fs::exists(dir_ / "never"));
    EXPECT_FALSE(fs::exists(dir_ / "a"));
  }
}

// A handler that says stop ends the extraction at once.
TEST_F(PackCopyTest, ExtractionToMemoryStopsWhenTheHandlerSaysSo) {
  std::vector<RawEntry> entries;
  for (int i = 0; i < 5; ++i) entries.push_back(StoredEntry(std::to_string(i) + "c.class", ClassLike(100, i)));
  fs::path source = dir_ / "five.jar";
  WriteFile(source, BuildZip(entries));
  int calls = 0;
  zip_.SetZipFileName(source.string());
  zip_.FSpecArgs() = {"*.class"};
  zip_.ExtractToMemory([&](const std::string&, std::string_view) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
  EXPECT_LT(zip_.SuccessCount(), 5);
}

// Entries the caller read and checked from the same file are copied without
// a second check, byte for byte; the others are still checked as they pass.
TEST_F(PackCopyTest, EntriesTheCallerCheckedAreCopiedAsTheyAre) {
  const std::string game = ClassLike(9000, 51), level = ClassLike(4000, 52);
  RawEntry damaged_level = Deflated("res/level.dat", level, 9);
  damaged_level.crc = Crc32(level) ^ 1;
  fs::path source = dir_ / "checked.jar";
  WriteFile(source, BuildZip({Deflated("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n", 9),
                              Deflated("a/Game.class", game, 1), Deflated("res/level.dat", level, 4)}));
  WriteFile(dir_ / "files/META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n");
  zip_.SetAddCopyChecked({"*.class"});
  ASSERT_EQ(PackAllBut(dir_ / "new.jar", dir_ / "files", source, {"META-INF/*"}), 0) << messages_;
  std::map<std::string, EntryRecord> before = RecordsByName(source), after = RecordsByName(dir_ / "new.jar");
  for (const char* name : {"a/Game.class", "res/level.dat"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(after.count(name), 1u);
    EXPECT_EQ(after.at(name).data, before.at(name).data);
    EXPECT_EQ(after.at(name).local_crc, before.at(name).crc);
  }
  // An entry outside the checked masks is still inflated and checked.
  fs::path damaged = DamagedSource(damaged_level);
  WriteFile(dir_ / "files/META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n");
  EXPECT_NE(PackAllBut(dir_ / "new.jar", dir_ / "files", damaged, {"META-INF/*"}), 0);
  ExpectNothingWritten("res/level.dat");
  zip_.SetAddCopyChecked({});
}

// The source archive changes between the check and the copy: the bytes
// that pass are checked again, and the archive is not written.
TEST_F(PackCopyTest, ASourceThatChangesWhileCopyingFailsTheArchive) {
  const std::string first = ClassLike(20000, 12), second = ClassLike(20000, 13);
  fs::path source = dir_ / "game.jar", folder = dir_ / "files", target = dir_ / "new.jar";
  RawEntry a = Deflated("a/A.class", first, 9), b = Deflated("b/B.class", second, 9);
  std::string original = BuildZip({a, b});
  WriteFile(source, original);
  WriteFile(folder / "a/A.class", first);
  WriteFile(folder / "b/B.class", second);
  // Once the first file begins, the second entry's data change in place.
  std::string changed = original;
  size_t at = changed.find(b.data);
  ASSERT_NE(at, std::string::npos);
  changed[at + b.data.size() / 2] ^= 0x01;
  bool done = false;
  zip_.OnProgress = [&](TCustomZipArchiver&, ProgressType kind, const std::string&, int64_t) {
    if (kind == ProgressType::NewFile && !done) {
      done = true;
      std::FILE* file = std::fopen(source.c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(std::fwrite(changed.data(), 1, changed.size(), file), changed.size());
      ASSERT_EQ(std::fclose(file), 0);
    }
  };
  EXPECT_NE(Pack(target, folder, source), 0);
  EXPECT_TRUE(done);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_NE(messages_.find("b/B.class"), std::string::npos) << messages_;
}

// A cancel while entries are matched or copied leaves no archive and no
// temporary file behind.
TEST_F(PackCopyTest, CancelWhileCopyingWritesNothing) {
  const std::string first = ClassLike(20000, 17), second = ClassLike(30000, 18);
  fs::path source = dir_ / "game.jar", folder = dir_ / "files";
  WriteFile(source, BuildZip({Deflated("a/A.class", first, 9), Deflated("b/B.class", second, 9)}));
  WriteFile(folder / "a/A.class", first);
  WriteFile(folder / "b/B.class", second);
  struct Case {
    const char* name;
    int files_begun;  // cancel once this many files have begun
  } cases[] = {{"before the first file", 0}, {"as the second copy begins", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int begun = 0;
    bool cancelled = false;
    zip_.OnProgress = [&](TCustomZipArchiver&, ProgressType kind, const std::string&, int64_t) {
      if (kind == ProgressType::NewFile) ++begun;
    };
    zip_.OnCheckTerminate = [&](TCustomZipArchiver&, bool& stop) {
      stop = begun >= c.files_begun;
      cancelled = cancelled || stop;
    };
    EXPECT_NE(Pack(dir_ / "new.jar", folder, source), 0);
    zip_.OnCheckTerminate = nullptr;
    zip_.OnProgress = nullptr;
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(begun, c.files_begun);
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(dir_.path())) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"files", "game.jar"}));
  }
}

// Without an archive to copy from, or when no entry holds a file's bytes,
// every file is compressed: the setting changes nothing else.
TEST_F(PackCopyTest, WithoutMatchingEntriesEveryFileIsCompressed) {
  fs::path folder = dir_ / "files", other = dir_ / "other.jar";
  WriteFile(folder / "a/A.class", ClassLike(5000, 14));
  WriteFile(folder / "i.png", Noise(800, 15));
  WriteFile(other, BuildZip({Deflated("a/A.class", ClassLike(5000, 16), 1), StoredEntry("x.txt", "x")}));
  struct Case {
    const char* name;
    fs::path source;
  } cases[] = {{"no archive to copy from", ""}, {"no entry with the same bytes", other}};
  std::vector<std::string> results;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = dir_ / "new.jar";
    fs::remove(target);
    ASSERT_EQ(Pack(target, folder, c.source), 0) << messages_;
    std::map<std::string, EntryRecord> after = RecordsByName(target);
    EXPECT_EQ(after.at("a/A.class").flags & 0x0006, 0x0002) << "level 9";
    EXPECT_EQ(after.at("i.png").method, 0);
    std::string bytes = ReadFile(target);
    results.push_back(bytes);
  }
  EXPECT_EQ(results[0].size(), results[1].size());

  // An archive to copy from that cannot be read fails the run.
  messages_.clear();
  WriteFile(dir_ / "not.jar", "not an archive");
  EXPECT_NE(Pack(dir_ / "new2.jar", folder, dir_ / "not.jar"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "new2.jar"));
  EXPECT_NE(messages_.find("not.jar"), std::string::npos) << messages_;
}

}  // namespace
}  // namespace tallwick::archive
