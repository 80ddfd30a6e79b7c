// The two engine libraries, loaded as the component loads them, driven
// through command records built from component properties.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive/engine_records.h"
#include "tests/support/zip_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tallwick {
namespace {

namespace fs = std::filesystem;
using testing::BuildZip;
using testing::ReadCentral;
using testing::RawEntry;
using testing::ReadFile;
using testing::StoredEntry;
using testing::TempDir;
using testing::WriteFile;

// Both libraries, found by name in the program folder.
struct Engines {
  // Handles returned by dlopen; each stays null if its library failed to load, and the destructor
  // closes only the non-null ones.
  void* unz = nullptr;
  void* zip = nullptr;
  // Entry points looked up with dlsym; any of them may stay null, and ok() reports that.
  UnzEngineExecFn unz_exec = nullptr;
  ZipEngineExecFn zip_exec = nullptr;
  EngineVersionFn unz_version = nullptr;
  EngineVersionFn zip_version = nullptr;
  // Both libraries also export a second version getter; the only rule the tests apply to it is
  // that it returns a positive value.
  EngineVersionFn unz_priv = nullptr;
  EngineVersionFn zip_priv = nullptr;

  // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
  // and not at its first call. RTLD_LOCAL keeps each library's symbols from serving the other. If
  // either library fails to load, the constructor returns before any dlsym call, so all six
  // function pointers stay null and ok() is false.
  Engines() {
    unz = dlopen(TALLWICK_BIN_DIR "/UnzEngine.so", RTLD_NOW | RTLD_LOCAL);
    zip = dlopen(TALLWICK_BIN_DIR "/ZipEngine.so", RTLD_NOW | RTLD_LOCAL);
    if (unz == nullptr || zip == nullptr) return;
    // dlsym returns void*, so each symbol is cast to the exec or version signature from
    // engine_records.h before it can be called.
    unz_exec = reinterpret_cast<UnzEngineExecFn>(dlsym(unz, "UnzEngineExec"));
    unz_version = reinterpret_cast<EngineVersionFn>(dlsym(unz, "GetUnzEngineVersion"));
    unz_priv = reinterpret_cast<EngineVersionFn>(dlsym(unz, "GetUnzEnginePrivVersion"));
    zip_exec = reinterpret_cast<ZipEngineExecFn>(dlsym(zip, "ZipEngineExec"));
    zip_version = reinterpret_cast<EngineVersionFn>(dlsym(zip, "GetZipEngineVersion"));
    zip_priv = reinterpret_cast<EngineVersionFn>(dlsym(zip, "GetZipEnginePrivVersion"));
  }
  // The only instance is a function-local static, so this runs once at program exit and unloads
  // both libraries.
  ~Engines() {
    if (unz != nullptr) dlclose(unz);
    if (zip != nullptr) dlclose(zip);
  }
  // Checks the six function pointers only. They are set only when both handles loaded, so a load
  // failure also makes this false.
  bool ok() const { return unz_exec && zip_exec && unz_version && zip_version && unz_priv && zip_priv; }
};

// Created on first use, with thread-safe static initialisation, and shared by every test. The
// libraries load once per test binary and stay loaded, including for the threads in
// SeveralJobsAtOnce.
Engines& TheEngines() {
  static Engines engines;
  return engines;
}

// Records every callback; can answer "stop" at the n-th report of an action.
struct Recorder {
  // Kept in arrival order, because tests check which event comes first and which comes last.
  std::vector<EngineCallbackEvent> events;
  // The action code to interrupt; the default -1 is used for runs that must go to the end.
  int stop_on_action = -1;
  // Counts down only on events of the chosen action, because of the && short-circuit below. With
  // 3, the third such report gets the stop answer. Later matching events take the count to -1, -2
  // and so on, so the stop is answered only once.
  int stop_countdown = 1;
  int32_t stop_answer = ENGINE_CALLBACK_CANCEL;
  std::string password_reply;

  // A static member, so it fits the plain function pointer the engine calls. The Recorder instance
  // comes back through record->caller, which Context() sets to this.
  static int32_t Callback(EngineCallbackRecord* record) {
    auto* self = static_cast<Recorder*>(record->caller);
    EngineCallbackEvent event = DecodeCallbackRecord(*record);
    self->events.push_back(event);
    // The password reply is given before the stop check, so a password event that is also the stop
    // event still gets its reply.
    if (event.action == kEngineActionPassword) {
      ReplyPassword(*record, self->password_reply, event.arg2);
    }
    // Any other event, and the chosen one before its countdown reaches zero, answers continue.
    if (event.action == self->stop_on_action && --self->stop_countdown == 0) return self->stop_answer;
    return ENGINE_CALLBACK_CONTINUE;
  }

  // Hands the engine this Recorder as caller and Callback as the handler. The last field is 178,
  // the value VersionsAndNullRecord expects from both version getters. The Recorder must outlive
  // the engine call, because the engine keeps only the pointer.
  EngineCallContext Context() { return {nullptr, this, &Recorder::Callback, 178}; }

  // Filters by action code and keeps the original order.
  std::vector<EngineCallbackEvent> Of(int action) const {
    std::vector<EngineCallbackEvent> found;
    for (const auto& e : events) {
      if (e.action == action) found.push_back(e);
    }
    return found;
  }
  // True if any message event carries this error code in arg1.
  bool HasMessage(int error) const {
    for (const auto& e : events) {
      if (e.action == kEngineActionMessage && e.arg1 == error) return true;
    }
    return false;
  }
  // A skip event must match both the entry name in text and the error code in arg1.
  bool HasSkip(std::string_view name, int error) const {
    for (const auto& e : events) {
      if (e.action == kEngineActionSkipped && e.text == name && e.arg1 == error) return true;
    }
    return false;
  }
  // Builds the text shown when an expectation fails: one "action arg1 text" line per message or
  // skip event. All other events are left out.
  std::string Dump() const {
    std::string out;
    for (const auto& e : events) {
      if (e.action == kEngineActionMessage || e.action == kEngineActionSkipped) {
        out += std::to_string(e.action) + " " + std::to_string(e.arg1) + " " + e.text + "\n";
      }
    }
    return out;
  }
};

// Packing defaults for the tests. Keep folder names, recurse into folders, and write separate
// folder entries; without those entries "empty/" would not survive a round trip. Names are taken
// relative to root_dir, and a single "*.*" line selects the files.
EngineProperties PackProperties(const fs::path& root, const fs::path& archive) {
  EngineProperties p;
  p.add_options = {AddDirNames, AddRecurseDirs, AddSeparateDirs};
  p.root_dir = root.string();
  p.zip_file_name = archive.string();
  p.fspec_args = {"*.*"};
  return p;
}

// Unpacking defaults: recreate the stored folders under extr_base_dir and overwrite files that
// already exist.
EngineProperties UnpackProperties(const fs::path& archive, const fs::path& folder) {
  EngineProperties p;
  p.extr_options = {ExtrDirNames, ExtrOverWrite};
  p.extr_base_dir = folder.string();
  p.zip_file_name = archive.string();
  p.fspec_args = {"*.*"};
  return p;
}

// Builds a command record from the properties and the recorder's context, then runs it. The result
// is the number of files written (10 for MakeTree) or a negative ENGINE_RESULT code. The command
// object lives until zip_exec returns.
int32_t Pack(const EngineProperties& p, Recorder& recorder) {
  ZipCommand command(p, recorder.Context());
  return TheEngines().zip_exec(command.record());
}

// The unpack counterpart of Pack, using UnzCommand and unz_exec.
int32_t Unpack(const EngineProperties& p, Recorder& recorder) {
  UnzCommand command(p, recorder.Context());
  return TheEngines().unz_exec(command.record());
}

// Every file (name -> bytes), folder (name + "/") and link ("@" name) below
// `root`.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // An ordered map, so two snapshots compare equal only if their names, kinds and bytes all match.
  std::map<std::string, std::string> tree;
  // recursive_directory_iterator does not follow directory links by default. A linked folder
  // therefore shows up only as its "@" entry, and its contents are not listed.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // generic_string uses '/' separators, so the keys match the entry names inside the archive.
    std::string name = it->path().lexically_relative(root).generic_string();
    // Checked before is_directory, because is_directory follows the link: a link to a folder would
    // otherwise be recorded as a folder.
    if (it->is_symlink()) {
      tree["@" + name] = fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[name + "/"] = "";
    } else {
      tree[name] = ReadFile(it->path());
    }
  }
  return tree;
}

// Deterministic for a given seed. Each byte is the low byte of one mt19937 output, which gives
// data that barely compresses.
std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// Compressible text resembling class files and resources.
std::string TextLike(size_t count, unsigned seed) {
  // Exactly ten words, matching the "% 10" below.
  static const char* words[] = {"java/lang/Object", "javax/microedition/lcdui/Canvas", "paint",
                                "<init>", "Code", "StackMap", "getWidth", "()V", "I", "repaint"};
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < count) {
    out += words[rng() % 10];
    // A control byte from 0 to 7 separates the words, so the text compresses well but is not plain
    // ASCII.
    out.push_back(static_cast<char>(rng() % 8));
  }
  // The last word usually runs past count, so the result is cut to exactly count bytes.
  out.resize(count);
  return out;
}

// A small suite-like tree with an empty folder, a dotted file and names
// that are not plain ASCII (one of them not UTF-8 either).
void MakeTree(const fs::path& root, unsigned seed = 1) {
  // Ten files in total: the ten calls to WriteFile. The files sit in five folders (META-INF, a,
  // a/b, res, empty), and the layout test expects those fifteen entries.
  WriteFile(root / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMIDlet-1: G, /i.png, G\r\n");
  WriteFile(root / "a/Game.class", TextLike(20000, seed));
  WriteFile(root / "a/b/Deep.class", TextLike(3000, seed + 1));
  WriteFile(root / "i.png", RandomBytes(5000, seed + 2));
  WriteFile(root / "res/level.dat", RandomBytes(700, seed + 3));
  // A zero-byte file, which the layout test expects to be stored rather than deflated.
  WriteFile(root / "res/empty.bin", "");
  WriteFile(root / ".hidden", "dot file");
  WriteFile(root / "Zz.txt", "upper case sorts before lower");
  WriteFile(root / "\xc3\xbc-utf8.txt", "u umlaut");
  // 0xE9 on its own is not valid UTF-8, so names must travel as raw bytes to survive the round
  // trip.
  WriteFile(root / "\xe9-latin1.txt", "e acute, not UTF-8");
  // Holds no file, so it appears in the archive only through the separate folder entries option.
  fs::create_directories(root / "empty");
}

class EnginesTest : public ::testing::Test {
 protected:
  // Every test stops here, with the loader's last error message, if either library or any of the
  // six symbols is missing.
  void SetUp() override { ASSERT_TRUE(TheEngines().ok()) << dlerror(); }

  // Unpacks `archive` into a fresh folder, checks the number of files
  // written, and gives what the folder then holds.
  std::map<std::string, std::string> UnpackedSnapshot(const fs::path& archive, int files) {
    // Removed first, so files from an earlier unpack in the same test cannot mask a missing entry.
    fs::path target = dir_ / "target";
    fs::remove_all(target);
    fs::create_directories(target);
    Recorder unpack;
    // EXPECT rather than ASSERT: ASSERT returns void on failure, which a function that returns a
    // map cannot do.
    EXPECT_EQ(Unpack(UnpackProperties(archive, target), unpack), files) << unpack.Dump();
    return Snapshot(target);
  }

  // A fresh temporary folder for each test; every path below is built inside it.
  TempDir dir_;
};

TEST_F(EnginesTest, VersionsAndNullRecord) {
  // Both libraries must report 178, the same value Recorder::Context puts into each record.
  EXPECT_EQ(TheEngines().unz_version(), 178);
  EXPECT_EQ(TheEngines().zip_version(), 178);
  EXPECT_GT(TheEngines().unz_priv(), 0);
  EXPECT_GT(TheEngines().zip_priv(), 0);
  // A null record asks the library to stop; with nothing running it is a no-op.
  EXPECT_EQ(TheEngines().unz_exec(nullptr), 0);
  EXPECT_EQ(TheEngines().zip_exec(nullptr), 0);
}

TEST_F(EnginesTest, RoundTripKeepsNamesBytesAndFolders) {
  // The archive is written outside the source folder, so it never becomes part of the tree it
  // packs.
  fs::path source = dir_ / "source", archive = dir_ / "game.jar", target = dir_ / "target";
  MakeTree(source);
  fs::create_directories(target);
  Recorder pack;
  // The count is 10, the files only; the five folder entries are not counted.
  ASSERT_EQ(Pack(PackProperties(source, archive), pack), 10) << pack.Dump();
  Recorder unpack;
  ASSERT_EQ(Unpack(UnpackProperties(archive, target), unpack), 10) << unpack.Dump();
  // Snapshot equality checks the bytes, the empty folder and both non-ASCII names exactly.
  EXPECT_EQ(Snapshot(target), Snapshot(source));

  // A real run reports totals first, a new file per file with its size,
  // progress, and the end of the batch last.
  for (Recorder* r : {&pack, &unpack}) {
    // Ticks may come first (while the files are collected).
    std::erase_if(r->events, [](const auto& e) { return e.action == kEngineActionTick; });
    // After the ticks are removed, at least the two totals events must remain.
    ASSERT_GE(r->events.size(), 2u);
    EXPECT_EQ(r->events[0].action, kEngineActionTotalFiles);
    // arg2 of the first event carries the file count, 10 for MakeTree.
    EXPECT_EQ(r->events[0].arg2, 10u);
    EXPECT_EQ(r->events[1].action, kEngineActionTotalSize);
    EXPECT_EQ(r->events.back().action, kEngineActionEndOfBatch);
    EXPECT_EQ(r->Of(kEngineActionNewFile).size(), 10u);
    EXPECT_TRUE(r->Of(kEngineActionMessage).empty()) << r->Dump();
    // The caller pointer the engine reports is the same Recorder that Context passed in.
    EXPECT_EQ(r->events[0].caller, r);
  }
  // The flag tells which library sent the event: set for packing, clear for unpacking.
  EXPECT_TRUE(pack.events[0].from_zip_engine);
  EXPECT_FALSE(unpack.events[0].from_zip_engine);
  uint64_t total = 0;
  // The progress steps of the unpack must add up to the total announced in the second event,
  // decoded by TotalSize.
  for (const auto& e : unpack.Of(kEngineActionProgress)) total += e.arg2;
  EXPECT_EQ(total, TotalSize(unpack.events[1]));
}

TEST_F(EnginesTest, ArchiveLayoutManifestFirstSortedStoredAndLevelNine) {
  fs::path source = dir_ / "source", archive = dir_ / "game.jar";
  MakeTree(source);
  Recorder pack;
  ASSERT_EQ(Pack(PackProperties(source, archive), pack), 10);
  std::string bytes = ReadFile(archive);
  std::vector<testing::CentralEntry> entries = ReadCentral(bytes);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // The manifest folder and the manifest come first. The rest follow in unsigned byte order: '.'
  // (0x2E) < 'Z' (0x5A) < 'a' < 'e' < 'i' < 'r', and the non-ASCII lead bytes 0xC3 and 0xE9 come
  // last. That is why "Zz.txt" comes before "a/".
  std::vector<std::string> expected = {
      "META-INF/", "META-INF/MANIFEST.MF", ".hidden", "Zz.txt", "a/", "a/Game.class", "a/b/",
      "a/b/Deep.class", "empty/", "i.png", "res/", "res/empty.bin", "res/level.dat",
      "\xc3\xbc-utf8.txt", "\xe9-latin1.txt"};
  EXPECT_EQ(names, expected);

  // Local headers must appear in the same order as the central directory, so offsets never go
  // down.
  uint32_t previous_offset = 0;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // Bit 3 must be clear in both headers: sizes and CRC are written up front, not in a trailing
    // descriptor.
    EXPECT_EQ(e.flags & 0x0008, 0) << "data descriptor";
    EXPECT_EQ(e.local_flags & 0x0008, 0) << "data descriptor";
    EXPECT_EQ(e.extra_length, 0) << "extra fields (ZIP64, time stamps)";
    EXPECT_EQ(e.local_extra_length, 0);
    EXPECT_GE(e.local_offset, previous_offset);
    previous_offset = e.local_offset;
    bool folder = e.name.back() == '/';
    bool stored_suffix = e.name.ends_with(".png");
    // Folders, .png files and empty files are expected stored (method 0, compressed size equal to
    // size); all other entries are expected deflated.
    if (folder || stored_suffix || e.size == 0) {
      EXPECT_EQ(e.method, 0);
      EXPECT_EQ(e.compressed, e.size);
    } else {
      EXPECT_EQ(e.method, 8);
      EXPECT_EQ(e.flags & 0x0006, 0x0002) << "maximum compression flag";
    }
    if (!folder) {
      // DOS time of the file, in local time.
      struct stat st;
      ASSERT_EQ(::stat((source / e.name).c_str(), &st), 0);
      std::tm local{};
      localtime_r(&st.st_mtime, &local);
      // DOS date: years since 1980 in bits 9 and up, month 1 to 12 in bits 5 to 8, day in bits 0
      // to 4. tm_year counts from 1900, hence the -80.
      EXPECT_EQ(e.dos_date, ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
      // Seconds are halved. For example, 13:45:31 gives (13<<11)|(45<<5)|15 = 26624 + 1440 + 15 =
      // 28079.
      EXPECT_EQ(e.dos_time, (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    }
  }
  // Level 9: the class file is exactly as small as zlib makes it at level 9.
  auto game = std::find_if(entries.begin(), entries.end(),
                           [](const auto& e) { return e.name == "a/Game.class"; });
  ASSERT_NE(game, entries.end());
  std::string data = ReadFile(source / "a/Game.class");
  // Beating zlib level 1 shows that a higher level was used.
  EXPECT_LT(game->compressed, testing::Deflate(data, 1).size());
  // The smaller of the two level 9 results, one for each third argument (8 and 9), so the test
  // holds whichever of the two settings the engine uses.
  EXPECT_EQ(game->compressed, std::min(testing::Deflate(data, 9, 8).size(),
                                       testing::Deflate(data, 9, 9).size()));
}

TEST_F(EnginesTest, UnzipTestAndZipinfoAcceptTheArchive) {
  // system() returns non-zero when the command is missing, so the test skips rather than fails on
  // machines without unzip.
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip not installed";
  fs::path source = dir_ / "source", archive = dir_ / "game.jar";
  MakeTree(source);
  Recorder pack;
  ASSERT_EQ(Pack(PackProperties(source, archive), pack), 10);
  // Single quotes keep spaces in the temporary path from splitting the shell command.
  std::string quoted = "'" + archive.string() + "'";
  EXPECT_EQ(std::system(("unzip -tq " + quoted + " >/dev/null").c_str()), 0);
  fs::path listing = dir_ / "listing.txt";
  ASSERT_EQ(std::system(("zipinfo -1 " + quoted + " > '" + listing.string() + "'").c_str()), 0);
  std::string names = ReadFile(listing);
  // zipinfo -1 prints one name per line in archive order, so the two manifest names must be the
  // first two lines.
  EXPECT_TRUE(names.starts_with("META-INF/\nMETA-INF/MANIFEST.MF\n")) << names;
  fs::path verbose = dir_ / "verbose.txt";
  ASSERT_EQ(std::system(("zipinfo -v " + quoted + " > '" + verbose.string() + "'").c_str()), 0);
  std::string details = ReadFile(verbose);
  // Neither a data descriptor nor Zip64 data may appear in the verbose listing.
  EXPECT_EQ(details.find("extended local header: yes"), std::string::npos);
  EXPECT_EQ(details.find("Zip64"), std::string::npos);
}

TEST_F(EnginesTest, ArchiveInsideTheRootIsNotPackedIntoItself) {
  // The archive path lies inside the folder being packed.
  fs::path source = dir_ / "source", archive = source / "self.zip";
  WriteFile(source / "x.txt", "x");
  Recorder first, second;
  ASSERT_EQ(Pack(PackProperties(source, archive), first), 1);
  // On the second run the archive already exists inside the root when the files are collected, and
  // it must still be left out: one entry, x.txt.
  ASSERT_EQ(Pack(PackProperties(source, archive), second), 1);
  auto entries = ReadCentral(ReadFile(archive));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "x.txt");
}

TEST_F(EnginesTest, LongNamesTravelByAddress) {
  // 602 bytes in total, with each part 200 bytes, so every path component stays creatable while
  // the whole name is long.
  std::string name = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
  fs::path archive = dir_ / "long.zip", target = dir_ / "target";
  fs::create_directories(target);
  WriteFile(archive, BuildZip({StoredEntry(name, "deep")}));
  Recorder recorder;
  ASSERT_EQ(Unpack(UnpackProperties(archive, target), recorder), 1) << recorder.Dump();
  EXPECT_EQ(ReadFile(target / name), "deep");
  auto new_files = recorder.Of(kEngineActionNewFile);
  ASSERT_EQ(new_files.size(), 1u);
  // The new-file report must carry the whole 602-byte name, not a shortened one.
  EXPECT_EQ(new_files[0].text, name);
}

TEST_F(EnginesTest, ExtraStoreSuffixAndLevelZero) {
  fs::path source = dir_ / "source", archive = dir_ / "a.zip";
  WriteFile(source / "x.dat", TextLike(4000, 3));
  WriteFile(source / "y.txt", TextLike(4000, 4));
  EngineProperties p = PackProperties(source, archive);
  // Given in upper case without a dot, and normalised into add_store_suffixes; x.dat is still
  // stored, so the suffix matches regardless of letter case.
  p.ext_add_store_suffixes = "DAT";
  NormaliseExtAddStoreSuffixes(p.ext_add_store_suffixes, p.add_store_suffixes);
  Recorder pack;
  ASSERT_EQ(Pack(p, pack), 2);
  auto entries = ReadCentral(ReadFile(archive));
  ASSERT_EQ(entries.size(), 2u);
  // x.dat sorts before y.txt, so index 0 is the stored file and index 1 the deflated one.
  EXPECT_EQ(entries[0].method, 0);  // x.dat
  EXPECT_EQ(entries[1].method, 8);  // y.txt

  // Removed so the second pack builds a new archive instead of updating the old one.
  fs::remove(archive);
  p.add_comp_level = 0;
  // Level 0 stores every entry, including y.txt, which level 9 deflated above.
  ASSERT_EQ(Pack(p, pack), 2);
  for (const auto& e : ReadCentral(ReadFile(archive))) EXPECT_EQ(e.method, 0) << e.name;
}

TEST_F(EnginesTest, SpecificationsSelectFiles) {
  fs::path source = dir_ / "source", archive = dir_ / "a.zip";
  MakeTree(source);
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> excludes;
    AddOpts options;
    std::vector<std::string> names;
  } cases[] = {
      {{"*.class"}, {}, {AddDirNames, AddRecurseDirs}, {"a/Game.class", "a/b/Deep.class"}},
      {{"|*.class"}, {}, {AddDirNames, AddRecurseDirs}, {}},
      {{">a/*.class"}, {}, {AddDirNames}, {"a/Game.class", "a/b/Deep.class"}},
      {{"a/*.class"}, {}, {AddDirNames}, {"a/Game.class"}},
      {{"*.class"}, {}, {AddRecurseDirs}, {"Deep.class", "Game.class"}},
      {{"res"}, {"*.bin"}, {AddDirNames}, {"res/level.dat"}},
      {{"i.png", "Zz.txt"}, {}, {AddDirNames}, {"Zz.txt", "i.png"}},
      {{"*.class"}, {}, {AddDirNames, AddRecurseDirs, AddSeparateDirs},
       {"a/", "a/Game.class", "a/b/", "a/b/Deep.class"}},
  };
  for (const Case& c : cases) {
    // The first spec line labels each case in failure output.
    SCOPED_TRACE(c.lines[0]);
    fs::remove(archive);
    EngineProperties p = PackProperties(source, archive);
    p.fspec_args = c.lines;
    p.fspec_args_excl = c.excludes;
    p.add_options = c.options;
    Recorder pack;
    int32_t files = Pack(p, pack);
    std::vector<std::string> names;
    // No archive may be written when nothing is selected; the names then stay empty, to match the
    // "|*.class" case.
    if (fs::exists(archive)) {
      for (const auto& e : ReadCentral(ReadFile(archive))) names.push_back(e.name);
    }
    EXPECT_EQ(names, c.names) << pack.Dump();
    // The returned count covers files only, so names ending in '/' are left out of the comparison.
    EXPECT_EQ(files, static_cast<int32_t>(std::count_if(names.begin(), names.end(), [](const auto& n) {
                return n.back() != '/';
              })));
  }
}

TEST_F(EnginesTest, UpdatingAnArchiveKeepsItsEntriesAndOrder) {
  fs::path source = dir_ / "source", archive = dir_ / "game.jar";
  MakeTree(source);
  Recorder first;
  ASSERT_EQ(Pack(PackProperties(source, archive), first), 10);
  fs::path more = dir_ / "more";
  WriteFile(more / "0first.txt", "sorts first");
  WriteFile(more / "Zz.txt", "replaced");
  Recorder second;
  // Only the two files in "more" are counted, even though the archive keeps its ten earlier files.
  ASSERT_EQ(Pack(PackProperties(more, archive), second), 2) << second.Dump();
  auto entries = ReadCentral(ReadFile(archive));
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "META-INF/");
  EXPECT_EQ(entries[1].name, "META-INF/MANIFEST.MF");
  EXPECT_EQ(entries[2].name, ".hidden");
  // ".hidden" (0x2E) sorts before "0first.txt" (0x30), so the added entry is merged into sorted
  // order after the manifest pair.
  EXPECT_EQ(entries[3].name, "0first.txt");

  auto expected = Snapshot(source);
  expected["0first.txt"] = "sorts first";
  expected["Zz.txt"] = "replaced";
  // 11 files: the original ten plus 0first.txt; Zz.txt is replaced, not duplicated.
  EXPECT_EQ(UnpackedSnapshot(archive, 11), expected);
}

TEST_F(EnginesTest, MoveDeletesTheAddedFilesOnlyOnceTheyAreArchived) {
  fs::path source = dir_ / "source", archive = dir_ / "game.jar";
  MakeTree(source);
  Recorder first;
  ASSERT_EQ(Pack(PackProperties(source, archive), first), 10);
  fs::path more = dir_ / "more";
  WriteFile(more / "res/new.dat", "added");
  WriteFile(more / "Zz.txt", "replaced");
  WriteFile(more / "skip.me", "excluded, so it stays");
  EngineProperties p = PackProperties(more, archive);
  // AddMove is added to the default options, so the packed files are deleted after the run.
  p.add_options.Include(AddMove);
  // Only these two files are named, so skip.me is neither packed nor deleted.
  p.fspec_args = {"res/new.dat", "Zz.txt"};
  Recorder second;
  ASSERT_EQ(Pack(p, second), 2) << second.Dump();
  // The moved files are gone, their folder and the file not named stay.
  EXPECT_EQ(Snapshot(more), (std::map<std::string, std::string>{{"res/", ""}, {"skip.me", "excluded, so it stays"}}));

  auto expected = Snapshot(source);
  expected["res/new.dat"] = "added";
  expected["Zz.txt"] = "replaced";
  // 11 files: the original ten plus res/new.dat, with Zz.txt holding the replaced text.
  EXPECT_EQ(UnpackedSnapshot(archive, 11), expected);
}

TEST_F(EnginesTest, CancelledAddLeavesTheOldArchiveAndNoTemporaryFile) {
  fs::path source = dir_ / "source", archive = dir_ / "game.jar";
  MakeTree(source);
  Recorder first;
  ASSERT_EQ(Pack(PackProperties(source, archive), first), 10);
  std::string before = ReadFile(archive);
  // The class file is made much larger, so there is a second progress report for the countdown-2
  // case to stop at.
  WriteFile(source / "a/Game.class", TextLike(600000, 9));

  struct Case {
    int action;
    int countdown;
    int32_t answer;
    int32_t result;
  } cases[] = {
      {kEngineActionNewFile, 3, ENGINE_CALLBACK_CANCEL, ENGINE_RESULT_CANCELLED},
      {kEngineActionProgress, 2, ENGINE_CALLBACK_CANCEL, ENGINE_RESULT_CANCELLED},
      {kEngineActionTotalFiles, 1, ENGINE_CALLBACK_HANDLER_FAILED, ENGINE_RESULT_HANDLER_EXCEPTION},
      {kEngineActionProgress, 1, ENGINE_CALLBACK_HANDLER_FAILED, ENGINE_RESULT_HANDLER_EXCEPTION},
  };
  for (const Case& c : cases) {
    // action*10 + countdown gives each case a distinct number in the failure output.
    SCOPED_TRACE(c.action * 10 + c.countdown);
    Recorder recorder;
    recorder.stop_on_action = c.action;
    recorder.stop_countdown = c.countdown;
    recorder.stop_answer = c.answer;
    EXPECT_EQ(Pack(PackProperties(source, archive), recorder), c.result);
    // The archive must keep its exact old bytes after every interrupted update.
    EXPECT_EQ(ReadFile(archive), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // Only the archive and the source folder may remain in the test folder, so no temporary file
    // is left behind.
    EXPECT_EQ(left, (std::vector<std::string>{"game.jar", "source"}));
    // No report follows the stop.
    EXPECT_EQ(recorder.events.back().action, c.action);
  }
}

TEST_F(EnginesTest, CancelledExtractRemovesThePartialFile) {
  fs::path source = dir_ / "source", archive = dir_ / "a.zip", target = dir_ / "target";
  // 2 << 20 = 2 MiB of random bytes, so the entry is still being written when the first progress
  // report is stopped.
  WriteFile(source / "big.bin", RandomBytes(2 << 20, 5));
  WriteFile(source / "small.txt", "small");
  Recorder pack;
  ASSERT_EQ(Pack(PackProperties(source, archive), pack), 2);
  fs::create_directories(target);
  for (int32_t answer : {ENGINE_CALLBACK_CANCEL, ENGINE_CALLBACK_HANDLER_FAILED}) {
    Recorder recorder;
    recorder.stop_on_action = kEngineActionProgress;
    recorder.stop_answer = answer;
    // Cancel must map to ENGINE_RESULT_CANCELLED and a handler failure to
    // ENGINE_RESULT_HANDLER_EXCEPTION, as in the add test.
    int32_t expected = answer == ENGINE_CALLBACK_CANCEL ? ENGINE_RESULT_CANCELLED
                                                        : ENGINE_RESULT_HANDLER_EXCEPTION;
    EXPECT_EQ(Unpack(UnpackProperties(archive, target), recorder), expected);
    // Neither the partial big.bin nor small.txt may remain.
    EXPECT_TRUE(fs::is_empty(target));
  }
}

TEST_F(EnginesTest, ExtractOptions) {
  fs::path source = dir_ / "source", archive = dir_ / "game.jar";
  MakeTree(source);
  Recorder pack;
  ASSERT_EQ(Pack(PackProperties(source, archive), pack), 10);

  // Without overwrite an existing file stays and is reported as skipped.
  fs::path target = dir_ / "keep";
  WriteFile(target / "Zz.txt", "mine");
  EngineProperties p = UnpackProperties(archive, target);
  p.extr_options = {ExtrDirNames};
  Recorder keep;
  // Nine of the ten files: Zz.txt already exists and is kept.
  EXPECT_EQ(Unpack(p, keep), 9);
  EXPECT_EQ(ReadFile(target / "Zz.txt"), "mine");
  auto skipped = keep.Of(kEngineActionSkipped);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].text, "Zz.txt");
  // The skip names the entry and gives stNoOverwrite as its reason.
  EXPECT_EQ(SkipReason(skipped[0]), stNoOverwrite);

  // Without folder names every file lands in the extract folder itself.
  fs::path flat = dir_ / "flat";
  fs::create_directories(flat);
  p = UnpackProperties(archive, flat);
  // ExtrOverWrite without ExtrDirNames drops the stored folders, and "*.class" matches inside a/b
  // as well.
  p.extr_options = {ExtrOverWrite};
  p.fspec_args = {"*.class"};
  Recorder flat_run;
  EXPECT_EQ(Unpack(p, flat_run), 2);
  EXPECT_EQ(Snapshot(flat), (std::map<std::string, std::string>{
                                {"Deep.class", ReadFile(source / "a/b/Deep.class")},
                                {"Game.class", ReadFile(source / "a/Game.class")}}));

  // A test run reads everything and writes nothing.
  p = UnpackProperties(archive, flat);
  p.extr_options = {ExtrTest};
  Recorder test_run;
  // ExtrTest still counts all ten files, yet the folder keeps only the two files from the flat
  // run.
  EXPECT_EQ(Unpack(p, test_run), 10);
  EXPECT_EQ(Snapshot(flat).size(), 2u);

  // Several lines select the union.
  fs::path some = dir_ / "some";
  fs::create_directories(some);
  p = UnpackProperties(archive, some);
  p.fspec_args = {"META-INF/*", "res/*.DAT"};
  Recorder some_run;
  EXPECT_EQ(Unpack(p, some_run), 2);
  EXPECT_TRUE(fs::exists(some / "META-INF/MANIFEST.MF"));
  EXPECT_TRUE(fs::exists(some / "res/level.dat"));
}

TEST_F(EnginesTest, FailuresGiveNegativeResultsAndMessages) {
  fs::path target = dir_ / "target";
  fs::create_directories(target);
  WriteFile(dir_ / "not.zip", std::string(300, 'x'));
  WriteFile(dir_ / "ok.zip", BuildZip({StoredEntry("a.txt", "a")}));
  struct Case {
    const char* name;
    fs::path archive;
    fs::path folder;
    int32_t result;
    int error;
  } cases[] = {
      {"not a zip", dir_ / "not.zip", target, ENGINE_RESULT_INVALID_STRUCTURE, kEngineErrorFormat},
      {"missing archive", dir_ / "missing.zip", target, ENGINE_RESULT_ABORT, kEngineErrorOpen},
      {"missing folder", dir_ / "ok.zip", dir_ / "nowhere", ENGINE_RESULT_ABORT, kEngineErrorWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    EXPECT_EQ(Unpack(UnpackProperties(c.archive, c.folder), recorder), c.result);
    EXPECT_TRUE(recorder.HasMessage(c.error)) << recorder.Dump();
  }
  // A missing extract folder is not created.
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  // Adding to a file that is not an archive refuses and keeps the file.
  fs::path source = dir_ / "source";
  WriteFile(source / "x.txt", "x");
  Recorder recorder;
  // The same invalid-structure result as for unpacking, and the non-archive file keeps its 300
  // bytes.
  EXPECT_EQ(Pack(PackProperties(source, dir_ / "not.zip"), recorder), ENGINE_RESULT_INVALID_STRUCTURE);
  EXPECT_EQ(ReadFile(dir_ / "not.zip"), std::string(300, 'x'));

  // A record without its check value is refused.
  EngineProperties p = UnpackProperties(dir_ / "ok.zip", target);
  UnzCommand command(p, recorder.Context());
  // Copies the built record so its check field can be zeroed without touching the command object.
  UnzCommandRecord broken = *command.record();
  broken.check = 0;
  EXPECT_EQ(TheEngines().unz_exec(&broken), ENGINE_RESULT_INVALID_STRUCTURE);
}

// Archives that try to write outside the extract folder.
TEST_F(EnginesTest, HostileNamesWriteNothingOutside) {
  fs::path outside = dir_ / "outside", target = dir_ / "target";
  fs::create_directories(outside);
  // The stored bytes "../outside" become a link target if the mode marks a link.
  RawEntry link = StoredEntry("link", "../outside");
  // File type and permission bits sit in the upper 16 bits of the external attributes; 0120777 is
  // the POSIX link type with full permissions.
  link.external_attributes = 0120777u << 16;
  RawEntry device = StoredEntry("dev", "");
  // 0020666 is the POSIX character-device type.
  device.external_attributes = 0020666u << 16;
  std::string absolute = (outside / "abs.txt").string();
  struct Case {
    const char* name;
    std::vector<RawEntry> entries;
    std::vector<std::pair<std::string, int>> skips;  // name, error
  } cases[] = {
      {"dot-dot", {StoredEntry("../outside/x", "x")}, {{"../outside/x", kEngineErrorUnsafeName}}},
      {"absolute", {StoredEntry(absolute, "x")}, {{absolute, kEngineErrorUnsafeName}}},
      {"inner dot-dot", {StoredEntry("a/../../outside/y", "y")},
       {{"a/../../outside/y", kEngineErrorUnsafeName}}},
      {"link then through it", {link, StoredEntry("link/z", "z")},
       {{"link", kEngineErrorSpecialFile}}},
      {"device", {device}, {{"dev", kEngineErrorSpecialFile}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(target);
    fs::create_directories(target);
    std::vector<RawEntry> entries = c.entries;
    // Each case also holds a plain ok.txt, so at least one file must be written whatever is
    // refused.
    entries.push_back(StoredEntry("ok.txt", "fine"));
    fs::path archive = dir_ / "hostile.zip";
    WriteFile(archive, BuildZip(entries));
    Recorder recorder;
    int32_t written = Unpack(UnpackProperties(archive, target), recorder);
    EXPECT_GE(written, 1) << recorder.Dump();
    // Nothing may land in the neighbouring folder, whatever path the entry names.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(ReadFile(target / "ok.txt"), "fine");
    for (const auto& [name, error] : c.skips) {
      EXPECT_TRUE(recorder.HasSkip(name, error)) << recorder.Dump();
      EXPECT_TRUE(recorder.HasMessage(error)) << recorder.Dump();
    }
    for (const auto& [name, bytes] : Snapshot(target)) {
      // Snapshot marks links with '@', so any such key means a link was extracted.
      EXPECT_FALSE(name.starts_with("@")) << "a link was created: " << name;
    }
  }
}

TEST_F(EnginesTest, PlantedLinksAreNeitherFollowedNorWrittenThrough) {
  fs::path outside = dir_ / "outside", target = dir_ / "target";
  fs::create_directories(outside);
  WriteFile(outside / "victim.txt", "keep me");
  fs::create_directories(target);
  // A link planted inside the target, pointing at a folder outside it.
  fs::create_directory_symlink(outside, target / "folder");
  fs::create_symlink(outside / "victim.txt", target / "file.txt");
  fs::path archive = dir_ / "a.zip";
  WriteFile(archive, BuildZip({StoredEntry("folder/x.txt", "x"), StoredEntry("file.txt", "new")}));
  Recorder recorder;
  // One file written: file.txt. folder/x.txt is skipped because its path runs through the planted
  // folder link.
  EXPECT_EQ(Unpack(UnpackProperties(archive, target), recorder), 1) << recorder.Dump();
  EXPECT_TRUE(recorder.HasSkip("folder/x.txt", kEngineErrorUnsafeName)) << recorder.Dump();
  EXPECT_FALSE(fs::exists(outside / "x.txt"));
  // The overwrite replaced the link itself; its target is untouched.
  EXPECT_EQ(ReadFile(outside / "victim.txt"), "keep me");
  // The extracted file takes the place of the link itself instead of writing through it.
  EXPECT_FALSE(fs::is_symlink(target / "file.txt"));
  EXPECT_EQ(ReadFile(target / "file.txt"), "new");
}

// Every single damaged byte of a small archive: no crash, no write outside,
// a known result.
TEST_F(EnginesTest, DamagedArchivesAreHandled) {
  fs::path source = dir_ / "source", good = dir_ / "good.zip";
  WriteFile(source / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n");
  WriteFile(source / "a/B.class", TextLike(300, 2));
  WriteFile(source / "c.png", RandomBytes(40, 3));
  Recorder pack;
  // Three small entries, so flipping every byte of the archive stays quick.
  ASSERT_EQ(Pack(PackProperties(source, good), pack), 3);
  std::string bytes = ReadFile(good);
  // Fresh names each round: replacing files would make the file system flush.
  fs::path box = dir_ / "box";
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    // Each round inverts exactly one byte, at position at; the first byte, for example, becomes
    // ~bytes[0].
    damaged[at] = static_cast<char>(~damaged[at]);
    std::string round = std::to_string(at);
    fs::path archive = dir_ / ("damaged" + round + ".zip"), target = box / ("t" + round);
    WriteFile(archive, damaged);
    fs::create_directories(target);
    Recorder recorder;
    int32_t result = Unpack(UnpackProperties(archive, target), recorder);
    // A result from 0 to 3 (at most the three entries), or one of the two failure codes; any other
    // value stops the loop at the first bad byte.
    ASSERT_TRUE(result >= 0 ? result <= 3
                            : result == ENGINE_RESULT_INVALID_STRUCTURE || result == ENGINE_RESULT_ABORT)
        << "byte " << at << " result " << result;
  }
  // Nothing beside the extract folders.
  for (const auto& entry : fs::directory_iterator(box)) {
    // A damaged name such as "../x" would land in box beside its t folder, so only t folders may
    // exist there.
    EXPECT_TRUE(entry.path().filename().string().starts_with("t")) << entry.path();
  }
}

TEST_F(EnginesTest, ImplausibleClaimedSizesAreRefused) {
  fs::path target = dir_ / "target";
  for (uint32_t claim : {0xFFFFFFFEu, 0x10000001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(claim);
    fs::remove_all(target);
    fs::create_directories(target);
    RawEntry entry = StoredEntry("big.bin", RandomBytes(1024, 7));
    // The size field is replaced by a claim far beyond the 1024 bytes actually stored.
    entry.size = claim;
    fs::path archive = dir_ / "claim.zip";
    WriteFile(archive, BuildZip({entry, StoredEntry("ok.txt", "fine")}));
    Recorder recorder;
    int32_t result = Unpack(UnpackProperties(archive, target), recorder);
    EXPECT_FALSE(fs::exists(target / "big.bin"));
    if (result >= 0) {
      // When the run goes on, only ok.txt is written and big.bin is skipped as too large.
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(recorder.HasSkip("big.bin", kEngineErrorTooLarge)) << recorder.Dump();
    } else {
      // A size that needs ZIP64 data it does not have: the archive is damaged.
      EXPECT_EQ(claim, 0xFFFFFFFFu);
      EXPECT_TRUE(recorder.HasMessage(kEngineErrorFormat)) << recorder.Dump();
    }
    // The target is empty exactly when the run failed; otherwise it must hold ok.txt.
    EXPECT_EQ(fs::is_empty(target), result < 0);
  }
}

constexpr uint64_t kMiB = 1024 * 1024;

TEST_F(EnginesTest, DeflateBombStopsAtTheEntryLimit) {
  uint32_t crc = 0;
  RawEntry bomb;
  bomb.name = "bomb.bin";
  // 300 MiB of zeros compresses to a small deflate stream; crc receives the checksum of the
  // uncompressed data.
  bomb.data = testing::DeflateZeros(300 * kMiB, crc);
  bomb.method = 8;
  bomb.crc = crc;
  bomb.size = 1000;  // lies: inflates to 300 MiB
  fs::path target = dir_ / "target", archive = dir_ / "bomb.zip";
  fs::create_directories(target);
  WriteFile(archive, BuildZip({bomb, StoredEntry("ok.txt", "fine")}));
  Recorder recorder;
  EXPECT_EQ(Unpack(UnpackProperties(archive, target), recorder), 1) << recorder.Dump();
  // The entry is cut off by what it actually inflates to, not by its claimed size of 1000 bytes.
  EXPECT_TRUE(recorder.HasSkip("bomb.bin", kEngineErrorTooLarge)) << recorder.Dump();
  EXPECT_EQ(Snapshot(target), (std::map<std::string, std::string>{{"ok.txt", "fine"}}));
  uint64_t progress = 0;
  for (const auto& e : recorder.Of(kEngineActionProgress)) progress += e.arg2;
  // Progress may pass the entry limit by at most 1 MiB, so inflation stops soon after the limit.
  EXPECT_LE(progress, ENGINE_MAX_ENTRY_BYTES + 1024 * 1024);
}

TEST_F(EnginesTest, ArchiveLimitStopsTheRun) {
  uint32_t crc = 0;
  RawEntry part;
  // Each part truly inflates to its claimed 250 MiB, so no single entry is too large on its own.
  part.data = testing::DeflateZeros(250 * kMiB, crc);
  part.method = 8;
  part.crc = crc;
  part.size = static_cast<uint32_t>(250 * kMiB);
  std::vector<RawEntry> entries;
  for (int i = 0; i < 5; ++i) {
    part.name = "part" + std::to_string(i);
    entries.push_back(part);
  }
  fs::path archive = dir_ / "parts.zip";
  WriteFile(archive, BuildZip(entries));
  // The base folder is the test folder itself, but ExtrTest writes nothing there.
  EngineProperties p = UnpackProperties(archive, dir_.path());
  p.extr_options = {ExtrTest};
  Recorder recorder;
  // The first four parts, 1000 MiB together, are tested. The fifth would bring the total to 1250
  // MiB and is refused as too large.
  EXPECT_EQ(Unpack(p, recorder), 4) << recorder.Dump();
  EXPECT_TRUE(recorder.HasSkip("part4", kEngineErrorTooLarge)) << recorder.Dump();
  // The run still closes with the end-of-batch event after the refusal.
  EXPECT_EQ(recorder.events.back().action, kEngineActionEndOfBatch);
}

TEST_F(EnginesTest, PasswordQuestionWhenExtractingEncryptedEntries) {
  fs::path source = dir_ / "source", archive = dir_ / "secret.zip";
  WriteFile(source / "s.txt", TextLike(2000, 11));
  EngineProperties p = PackProperties(source, archive);
  // AddEncrypt is added to the defaults, with the password given in the properties.
  p.add_options.Include(AddEncrypt);
  p.password = "sesame";
  Recorder pack;
  ASSERT_EQ(Pack(p, pack), 1) << pack.Dump();

  struct Case {
    const char* reply;
    int32_t files;
  } cases[] = {{"sesame", 1}, {"wrong", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // The folder is named after the reply; the empty reply gives "target-".
    fs::path target = dir_ / ("target-" + std::string(c.reply));
    fs::create_directories(target);
    Recorder recorder;
    recorder.password_reply = c.reply;
    EXPECT_EQ(Unpack(UnpackProperties(archive, target), recorder), c.files) << recorder.Dump();
    // Exactly one password question per run, whatever the reply.
    ASSERT_EQ(recorder.Of(kEngineActionPassword).size(), 1u);
    if (c.files == 1) {
      EXPECT_EQ(ReadFile(target / "s.txt"), ReadFile(source / "s.txt"));
    } else {
      EXPECT_TRUE(recorder.HasSkip("s.txt", kEngineErrorPassword)) << recorder.Dump();
      // A refused password leaves the folder empty.
      EXPECT_TRUE(fs::is_empty(target));
    }
  }
}

TEST_F(EnginesTest, SeveralJobsAtOnce) {
  constexpr int kJobs = 4;
  std::vector<std::thread> threads;
  // One slot per thread; each thread writes only its own index, so no two threads touch the same
  // element.
  std::vector<int> ok(kJobs, 0);
  for (int i = 0; i < kJobs; ++i) {
    threads.emplace_back([&, i] {
      fs::path job = dir_ / ("job" + std::to_string(i));
      // Seeds 0, 10, 20 and 30 give each job different file contents.
      MakeTree(job / "source", static_cast<unsigned>(i * 10));
      Recorder pack, unpack;
      fs::create_directories(job / "target");
      // The three checks run in order and stop at the first failure. The result goes into ok, so
      // no gtest assertion runs in the worker threads.
      if (Pack(PackProperties(job / "source", job / "a.jar"), pack) == 10 &&
          Unpack(UnpackProperties(job / "a.jar", job / "target"), unpack) == 10 &&
          Snapshot(job / "target") == Snapshot(job / "source")) {
        ok[i] = 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  // All four jobs must succeed, and join above runs before this check.
  EXPECT_EQ(ok, std::vector<int>(kJobs, 1));
}


// Names no suite comes near are refused before any folder is made for them,
// and the refusal names the entry.
TEST_F(EnginesTest, OverlongAndOverdeepNamesAreRefused) {
  const std::string part(250, 'd');
  // Builds count folder levels; for example, 3 gives "f/f/f/".
  auto folders = [](int count) {
    std::string name;
    for (int i = 0; i < count; ++i) name += "f/";
    return name;
  };
  struct Case {
    const char* row;
    std::string name;
    bool written;
  } cases[] = {
      {"1024 bytes", part + "/" + part + "/" + part + "/" + part + "/" + std::string(20, 'x'), true},
      {"1025 bytes", part + "/" + part + "/" + part + "/" + part + "/" + std::string(21, 'x'), false},
      {"64 folders", folders(64) + "leaf", true},
      {"65 folders", folders(65) + "leaf", false},
      {"65 folders, a folder entry", folders(65), false},
      {"30000 folders", folders(30000) + "leaf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    fs::path target = dir_ / "target", archive = dir_ / "deep.zip";
    fs::remove_all(target);
    fs::create_directories(target);
    WriteFile(archive, BuildZip({StoredEntry(c.name, ""), StoredEntry("ok.txt", "fine")}));
    Recorder recorder;
    int32_t written = Unpack(UnpackProperties(archive, target), recorder);
    EXPECT_EQ(ReadFile(target / "ok.txt"), "fine");
    if (c.written) {
      EXPECT_TRUE(fs::exists(target / c.name)) << recorder.Dump();
      EXPECT_FALSE(recorder.HasMessage(kEngineErrorUnsafeName)) << recorder.Dump();
      continue;
    }
    // Only ok.txt is counted when the long name is refused.
    EXPECT_EQ(written, 1) << recorder.Dump();
    EXPECT_TRUE(recorder.HasSkip(c.name, kEngineErrorUnsafeName));
    std::vector<EngineCallbackEvent> messages = recorder.Of(kEngineActionMessage);
    ASSERT_EQ(messages.size(), 1u);
    // The message shows the name's start, cut to a readable length.
    EXPECT_NE(messages[0].text.find("'" + c.name.substr(0, 100)), std::string::npos) << messages[0].text;
    EXPECT_LT(messages[0].text.size(), 400u);
    // Nothing but the good file: no folders were made for the refused name.
    EXPECT_EQ(Snapshot(target), (std::map<std::string, std::string>{{"ok.txt", "fine"}}));
  }
}

// Permission bits without a file type are a plain file; only links,
// devices, pipes and sockets are special.
TEST_F(EnginesTest, OnlyLinkDeviceFifoAndSocketModesAreSpecial) {
  struct Case {
    uint32_t mode;
    bool written;
  } cases[] = {
      {0600, true},     {0644, true},      {0100644, true},  {0, true},
      {0120777, false}, {0020666, false},  {0060666, false}, {0010644, false},
      {0140755, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::path target = dir_ / "target", archive = dir_ / "modes.zip";
    fs::remove_all(target);
    fs::create_directories(target);
    RawEntry entry = StoredEntry("f.txt", "data");
    entry.external_attributes = c.mode << 16;
    WriteFile(archive, BuildZip({entry}));
    Recorder recorder;
    EXPECT_EQ(Unpack(UnpackProperties(archive, target), recorder), c.written ? 1 : 0) << recorder.Dump();
    EXPECT_EQ(fs::exists(target / "f.txt"), c.written);
    // A skip with the special-file error is expected exactly when the entry was not written.
    EXPECT_EQ(recorder.HasSkip("f.txt", kEngineErrorSpecialFile), !c.written) << recorder.Dump();
  }
}

// Control characters in a name reach messages as escapes, never raw.
TEST_F(EnginesTest, MessagesShowControlCharactersEscaped) {
  fs::path target = dir_ / "target", archive = dir_ / "esc.zip";
  fs::create_directories(target);
  // The name holds ESC, BEL, CR and LF, and starts with "../".
  const std::string name = "../\x1b[2J\a\r\nok.txt: patched";
  WriteFile(archive, BuildZip({StoredEntry(name, "x")}));
  Recorder recorder;
  Unpack(UnpackProperties(archive, target), recorder);
  std::vector<EngineCallbackEvent> messages = recorder.Of(kEngineActionMessage);
  ASSERT_EQ(messages.size(), 1u) << recorder.Dump();
  // Each control byte must appear as a lowercase two-digit \x escape, with the visible characters
  // around it left unchanged.
  EXPECT_NE(messages[0].text.find("'../\\x1b[2J\\x07\\x0d\\x0aok.txt: patched'"), std::string::npos)
      << messages[0].text;
  // No byte below 0x20 may reach the message text.
  for (char c : messages[0].text) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << messages[0].text;
}

// The packing engine never follows a link and reports every file it leaves
// out, each by its entry name.
TEST_F(EnginesTest, PackingReportsEveryFileItLeavesOut) {
  fs::path outside = dir_ / "outside";
  WriteFile(outside / "secret.txt", "not part of the game");
  // A folder whose own path fits the system's limit, holding a file whose
  // full path does not: its status cannot be read.
  std::string deep_folder;
  while (deep_folder.size() < 3800) deep_folder += std::string(200, 'd') + "/";
  // The loop appends 201-byte pieces until it reaches 3800 bytes: 19 pieces make 3819, and the
  // 250-byte file name brings the path to 4069 bytes before the root is added. That pushes the
  // full path past the 4096-byte path limit Linux uses.
  const std::string deep_file = deep_folder + std::string(250, 'f');
  struct Case {
    const char* row;
    std::function<void(const fs::path&)> plant;
    std::string name;
    int error;
  } cases[] = {
      {"link to a file outside", [&](const fs::path& root) { fs::create_symlink(outside / "secret.txt", root / "l.txt"); },
       "l.txt", kEngineErrorSpecialFile},
      {"link to a folder outside", [&](const fs::path& root) { fs::create_directory_symlink(outside, root / "dir"); },
       "dir", kEngineErrorSpecialFile},
      {"fifo", [](const fs::path& root) { ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0644), 0); }, "pipe",
       kEngineErrorSpecialFile},
      {"path past the system limit",
       [&](const fs::path& root) {
         // The folder path alone still fits, so it can be created through normal paths.
         fs::create_directories(root / deep_folder);
         int folder = open((root / deep_folder).c_str(), O_RDONLY | O_DIRECTORY);
         ASSERT_GE(folder, 0);
         // Created relative to an open folder descriptor, so the overlong full path is never
         // passed to the system.
         int file = openat(folder, std::string(250, 'f').c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(file, 0);
         close(file);
         close(folder);
       },
       deep_file, kEngineErrorOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    fs::path root = dir_ / "root", archive = dir_ / "out.jar";
    // remove_all removes a planted link itself, not its target, so outside keeps secret.txt
    // between cases.
    fs::remove_all(root);
    fs::remove(archive);
    WriteFile(root / "ok.txt", "fine");
    c.plant(root);
    Recorder recorder;
    Pack(PackProperties(root, archive), recorder);
    EXPECT_TRUE(recorder.HasSkip(c.name, c.error)) << recorder.Dump();
    EXPECT_TRUE(recorder.HasMessage(c.error)) << recorder.Dump();
    // A skip must not stop the run: the archive is written, and it holds ok.txt.
    ASSERT_TRUE(fs::exists(archive)) << recorder.Dump();
    std::string bytes = ReadFile(archive);
    // The secret's text must not appear anywhere in the archive, so the link was not followed.
    EXPECT_EQ(bytes.find("not part of the game"), std::string::npos);
    bool ok_found = false;
    for (const auto& e : ReadCentral(bytes)) {
      // The left-out item has no entry under its name.
      EXPECT_NE(e.name, c.name);
      ok_found = ok_found || e.name == "ok.txt";
    }
    EXPECT_TRUE(ok_found);
  }
}

// A file an ordinary user may not read is reported by its entry name, not
// dropped.
TEST_F(EnginesTest, UnreadableFilesAreReportedByName) {
  fs::path root = dir_ / "root", out = dir_ / "out";
  WriteFile(root / "ok.txt", "fine");
  WriteFile(root / "sub/secret.txt", "no");
  fs::create_directories(out);
  // The test folder and out are opened to every user, so the unprivileged run can reach root and
  // write the archive.
  fs::permissions(dir_.path(), fs::perms::all);
  fs::permissions(out, fs::perms::all);
  // With no permission bits, only a process that can bypass permissions could read the file, which
  // the superuser can; that is why the check runs unprivileged.
  fs::permissions(root / "sub/secret.txt", fs::perms::none);
  // 0: reported and left out; 1: not reported; 2: packed anyway.
  const int status = testing::RunUnprivilegedStatus([&] {
    Recorder recorder;
    Pack(PackProperties(root, out / "a.jar"), recorder);
    // Both a skip naming "sub/secret.txt" and a message with the open error are needed.
    if (!recorder.HasSkip("sub/secret.txt", kEngineErrorOpen) || !recorder.HasMessage(kEngineErrorOpen)) return 1;
    for (const auto& e : ReadCentral(ReadFile(out / "a.jar"))) {
      if (e.name == "sub/secret.txt") return 2;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A runtime finds the manifest by its exact bytes; letter-case variants of
// the folder are ordinary entries in sorted order.
TEST_F(EnginesTest, OnlyTheExactManifestNamesComeFirst) {
  fs::path root = dir_ / "root", archive = dir_ / "case.jar";
  // Four folder spellings that differ only in letter case, which a case-sensitive file system
  // keeps apart.
  WriteFile(root / "meta-inf/x.txt", "lower");
  WriteFile(root / "Meta-Inf/MANIFEST.MF", "mixed");
  WriteFile(root / "META-INF/manifest.mf", "lower file");
  WriteFile(root / "META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n");
  WriteFile(root / "a.txt", "a");
  Recorder recorder;
  // Five files: the four inside the case variants plus a.txt.
  ASSERT_EQ(Pack(PackProperties(root, archive), recorder), 5) << recorder.Dump();
  std::vector<std::string> names;
  for (const auto& e : ReadCentral(ReadFile(archive))) names.push_back(e.name);
  // Only the exact "META-INF/MANIFEST.MF" and its folder are moved first. The rest follow in byte
  // order: 'E' < 'e' puts "META-INF/manifest.mf" before "Meta-Inf/", and 'a' < 'm' puts "a.txt"
  // before "meta-inf/".
  EXPECT_EQ(names, (std::vector<std::string>{"META-INF/", "META-INF/MANIFEST.MF", "META-INF/manifest.mf",
                                             "Meta-Inf/", "Meta-Inf/MANIFEST.MF", "a.txt", "meta-inf/",
                                             "meta-inf/x.txt"}));
}

}  // namespace
}  // namespace tallwick
