// The patch job end to end, with the real engines, on the sample suites and
// the real suites of the corpus (always on copies).
#include "patch/patch_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "midlet_fixtures.h"
#include "patch/canvas_class.h"
#include "patch/class_file.h"
#include "patch/jad_rules.h"
#include "patch/suite_files.h"
#include "resources/program_store.h"
#include "tests/patch/class_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/run_command.h"
#include "tests/support/suite_jar.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"
#include "tests/support/zip_files.h"
#include "tests/support/zip_writer.h"

namespace tallwick::patch {
namespace {

namespace fs = std::filesystem;
using config::LangKey;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using tallwick::testing::FindZipEntry;
using tallwick::testing::ReadFile;
using tallwick::testing::ReadZipEntries;
using tallwick::testing::RecordingUi;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;
using tallwick::testing::ZipEntry;

// End-to-end tests that run PatchJob::PatchArchive on copies of the sample and corpus suites in a
// temporary folder and inspect the jar, descriptor, backup, console lines, gauge values and report
// afterwards. The JobTest fixture holds the settings, texts, item store, zip engine and recording
// console, gauge, launcher and UI, and builds one job from them on first use. Tests change
// settings between runs of that same job and expect the next run to use them. Some cases inject
// failures through the console's on_line hook, a forked or unprivileged child, file modes or
// links, then check that the user's files are as before.
constexpr const char* kFullCnEntry = "com/vavivevad/fullscreen/FullCn.class";
constexpr const char* kFullGcEntry = "com/vavivevad/fullscreen/FullGc.class";

// Console that keeps every line the job writes, in order, so tests can compare the whole sequence
// or search it.
class RecordingConsole : public Console {
 public:
  void AppendLine(std::string_view line) override {
    // The line is stored before the hook runs, so a hook that inspects `lines` already sees the
    // current line.
    lines.emplace_back(line);
    // The hook runs synchronously inside the job's own call, so anything it changes on disk is in
    // place before the job's next step.
    if (on_line) on_line(line);
  }
  std::vector<std::string> lines;
  // Lets a test act at a step of the job, as another program would.
  std::function<void(std::string_view)> on_line;
};

// Gauge that records each percentage it is given. Batch runs expect a fixed sequence here, and
// interactive runs expect it to stay empty.
class RecordingGauge : public Gauge {
 public:
  void SetProgress(int percent) override { values.push_back(percent); }
  std::vector<int> values;
};

// Launcher that records what would be started instead of starting it, and always reports success.
class RecordingLauncher : public ProgramLauncher {
 public:
  bool StartDetached(const std::string& program, const std::string& argument) override {
    // Program and argument are joined with one space, which is the exact form the completion test
    // compares against.
    started.push_back(program + " " + argument);
    return true;
  }
  std::vector<std::string> started;
};

// The superclass's internal name of a class file, or empty.
std::string SuperclassOf(const std::string& bytes) {
  // Parse failure and a missing superclass name both give "", so a non-class or damaged entry
  // never compares equal to a canvas base name.
  std::optional<ClassFile> file = ClassFile::Parse(bytes);
  if (!file) return "";
  return std::string(file->ClassName(file->super_class()).value_or(""));
}

// Turns an entry list into a name-to-bytes map so before and after can be compared by name. With
// duplicate names, the later entry wins.
std::map<std::string, std::string> EntryMap(const std::vector<ZipEntry>& entries) {
  std::map<std::string, std::string> map;
  for (const ZipEntry& e : entries) map[e.name] = e.bytes;
  return map;
}

// The names in `folder`, without the jobs' scratch root.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Only the immediate children of the folder are listed. The "scratch" root is skipped so tests
    // can assert the exact user-visible files.
    if (entry.path().filename() != "scratch") names.insert(entry.path().filename().string());
  }
  return names;
}

// The value of the descriptor's size line, or -1.
int64_t SizeLine(const std::string& descriptor) {
  // rfind takes the last size line. For "MIDlet-Jar-Size: 4096\r\n" the value starts 17 characters
  // later (the prefix's length), and stoll stops at the "\r", giving 4096.
  size_t at = descriptor.rfind("MIDlet-Jar-Size: ");
  if (at == std::string::npos) return -1;
  return std::stoll(descriptor.substr(at + 17));
}

// A job over copies in a temporary folder, with the main window's setup.
class JobTest : public ::testing::Test {
 protected:
  // The UI's queued dialog answers are cleared so a test gets only the answers it queues itself.
  JobTest() : zip_(ui_) { ui_.box_answers.clear(); }

  fs::path Copy(const std::string& from, const std::string& name = "") {
    // With no name given, the source's file name is kept. A name may hold a subfolder such as
    // "3/game.jad", which is why the parent folders are created first.
    fs::path to = dir_ / (name.empty() ? fs::path(from).filename().string() : name);
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Each copy gets mode 0644, whatever the source's mode was. Tests that need another mode set
    // it afterwards.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
    return to;
  }

  PatchJob& Job() {
    // The job is built lazily on the first call. A test can therefore replace `store_` or change
    // the setup before its first Patch, and later calls reuse the same job and its Report.
    if (!job_) {
      // The scratch root sits inside the test folder. The ScratchIsEmpty checks and Names'
      // skipping of "scratch" both rely on this location.
      PatchEnvironment env{settings_, texts_, store_, zip_, ui_, dir_ / "scratch", &console_, &gauge_, &launcher_};
      job_ = std::make_unique<PatchJob>(env);
    }
    return *job_;
  }

  // `interactive` selects console lines (true) or gauge values (false), as the first two tests
  // show.
  bool Patch(const fs::path& jar, bool interactive = true) { return Job().PatchArchive(jar, interactive); }

  std::string Text(LangKey key) const { return texts_.Get(key); }

  bool ScratchIsEmpty() const {
    // An absent root counts as empty, so tests pass whether or not the job ever created it.
    return !fs::exists(dir_ / "scratch") || fs::is_empty(dir_ / "scratch");
  }

  TempDir dir_;
  config::TAppSettings settings_;
  config::TLangTexts texts_;
  TItemStore store_ = LoadProgramStore();
  RecordingUi ui_;
  archive::TZipArchiver zip_;
  RecordingConsole console_;
  RecordingGauge gauge_;
  RecordingLauncher launcher_;
  std::unique_ptr<PatchJob> job_;
};

TEST_F(JobTest, PatchesACanvasGameWithItsDescriptor) {
  // Both values are below 256, so setting only the single byte at each template offset below
  // reproduces the expected class. The out-of-range test instead reads the two-byte value that
  // starts one byte earlier.
  settings_.ResW = 240;
  settings_.ResH = 255;
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  fs::path jad = Copy(tallwick::testing::kCanvasGameJad);
  auto before = EntryMap(ReadZipEntries(jar));
  // Mode 0640 differs from Copy's 0644, so the later check proves the rewritten jar takes the
  // user's mode rather than a default.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(jar, mode);

  ASSERT_TRUE(Patch(jar));

  // The whole console sequence is fixed. " 2" is the count of classes retargeted, which matches
  // classes_retargeted below.
  EXPECT_THAT(console_.lines,
              ElementsAre(Text(LangKey::kMainInitializing), Text(LangKey::kMainExtractingFiles),
                          Text(LangKey::kMainNokiaFunctionsNotUsed), Text(LangKey::kMainPatchingFiles),
                          Text(LangKey::kMainFilesPatchedCount) + " 2", Text(LangKey::kMainWritingFullscreenClass),
                          Text(LangKey::kMainCreatingJar), Text(LangKey::kMainCreatingJad),
                          Text(LangKey::kMainClearingTempDir), Text(LangKey::kMainWorkFinished)));
  // An interactive run writes lines and never moves the gauge.
  EXPECT_TRUE(gauge_.values.empty());
  // The search mode is expected back at kSearchDelete once the run has ended.
  EXPECT_EQ(Job().SearchMode(), kSearchDelete);
  EXPECT_EQ(Job().Report().classes_retargeted, 2);

  std::vector<ZipEntry> after = ReadZipEntries(jar.string());
  ASSERT_GE(after.size(), 2u);
  // The rebuilt jar must start with the META-INF folder and then the manifest, in that order.
  EXPECT_EQ(after[0].name, "META-INF/");
  EXPECT_EQ(after[1].name, "META-INF/MANIFEST.MF");
  std::string canvas = CanvasClassTemplate::Bytes();
  canvas[CanvasClassTemplate::kWidthOffset] = static_cast<char>(240);
  canvas[CanvasClassTemplate::kHeightOffset] = static_cast<char>(255);
  ASSERT_NE(FindZipEntry(after, kFullCnEntry), nullptr);
  EXPECT_EQ(FindZipEntry(after, kFullCnEntry)->bytes, canvas);
  // No game canvas here, so no game canvas class.
  EXPECT_EQ(FindZipEntry(after, kFullGcEntry), nullptr);
  EXPECT_FALSE(Job().Report().game_canvas_added);
  // Every original entry must still exist. Direct Canvas subclasses must now extend FullCn, the
  // manifest may differ, and all other entries must be byte-identical.
  for (const auto& [name, bytes] : before) {
    SCOPED_TRACE(name);
    const ZipEntry* now = FindZipEntry(after, name);
    ASSERT_NE(now, nullptr);
    if (name.ends_with(".class") && SuperclassOf(bytes) == "javax/microedition/lcdui/Canvas") {
      EXPECT_EQ(SuperclassOf(now->bytes), "com/vavivevad/fullscreen/FullCn");
    } else if (name != "META-INF/MANIFEST.MF") {
      EXPECT_EQ(now->bytes, bytes);
    }
  }
  std::string manifest = FindZipEntry(after, "META-INF/MANIFEST.MF")->bytes;
  // The filtered manifest must drop the "MIDxlet" and "MIDlet-Install-Notify" attributes and
  // contain no empty line (a doubled CRLF).
  EXPECT_THAT(manifest, Not(HasSubstr("MIDxlet")));
  EXPECT_THAT(manifest, Not(HasSubstr("MIDlet-Install-Notify")));
  EXPECT_THAT(manifest, Not(HasSubstr("\r\n\r\n")));

  std::string descriptor = ReadFile(jad);
  // The descriptor must end with the new size line, equal to the patched jar's size on disk,
  // followed by the URL line, both CRLF-terminated.
  EXPECT_TRUE(descriptor.ends_with("MIDlet-Jar-Size: " + std::to_string(fs::file_size(jar)) +
                                   "\r\nMIDlet-Jar-URL: canvasgame.jar\r\n"))
      << descriptor;
  EXPECT_THAT(descriptor, Not(HasSubstr("MIDxlet")));
  // No backup is expected here, because the test never switches Backup on.
  EXPECT_FALSE(fs::exists(jar.string() + ".bak"));
  EXPECT_EQ(fs::status(jar).permissions(), mode);
  EXPECT_TRUE(ScratchIsEmpty());
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(JobTest, BatchModeMovesTheGaugeThroughEveryStepAndWritesNoLines) {
  settings_.Nokia = false;
  settings_.Jad = false;
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  ASSERT_TRUE(Patch(jar, false));
  // Fourteen fixed percentages from 0 to 100 are expected, with the Nokia and descriptor steps
  // switched off, and nothing is written to the console.
  EXPECT_THAT(gauge_.values, ElementsAre(0, 5, 10, 15, 25, 30, 60, 65, 70, 75, 90, 95, 99, 100));
  EXPECT_TRUE(console_.lines.empty());
}

TEST_F(JobTest, NokiaGameGetsThePackageAndADescriptorFromItsManifest) {
  fs::path jar = Copy(tallwick::testing::kNokiaGameJar);
  // No descriptor is copied for this game, so the job must create nokiagame.jad itself from the
  // manifest.
  fs::path jad = dir_ / "nokiagame.jad";
  ASSERT_TRUE(Patch(jar));

  EXPECT_THAT(console_.lines, ::testing::Contains(Text(LangKey::kMainWritingNokiaClasses)));
  // Every class the game names, and the ones those need; no DeviceControl.
  EXPECT_THAT(console_.lines,
              ::testing::Contains(Text(LangKey::kCliNokiaAdded) + ": Sound, SoundListener, DirectGraphics, "
                                  "DirectGraphicsImplemented, DirectUtils, FullCanvas"));
  EXPECT_THAT(Job().Report().nokia_classes,
              ElementsAre("com/nokia/mid/sound/Sound", "com/nokia/mid/sound/SoundListener",
                          "com/nokia/mid/ui/DirectGraphics", "com/nokia/mid/ui/DirectGraphicsImplemented",
                          "com/nokia/mid/ui/DirectUtils", "com/nokia/mid/ui/FullCanvas"));
  // The package's FullCanvas is the one class that extends the MIDP canvas.
  EXPECT_THAT(console_.lines, ::testing::Contains(Text(LangKey::kMainFilesPatchedCount) + " 1"));
  EXPECT_TRUE(Job().Report().nokia_added);
  std::vector<ZipEntry> after = ReadZipEntries(jar.string());
  const ZipEntry* full_canvas = FindZipEntry(after, "com/nokia/mid/ui/FullCanvas.class");
  ASSERT_NE(full_canvas, nullptr);
  // The added FullCanvas is itself retargeted, which is the single patched file counted above.
  EXPECT_EQ(SuperclassOf(full_canvas->bytes), "com/vavivevad/fullscreen/FullCn");
  EXPECT_NE(FindZipEntry(after, "com/nokia/mid/sound/Sound.class"), nullptr);
  // DeviceControl is not referenced by this game, so it must not be added.
  EXPECT_EQ(FindZipEntry(after, "com/nokia/mid/ui/DeviceControl.class"), nullptr);

  ASSERT_TRUE(fs::exists(jad));
  std::string descriptor = ReadFile(jad);
  // The created descriptor carries attributes taken from the manifest but not the install-notify
  // attribute.
  EXPECT_THAT(descriptor, HasSubstr("MIDlet-Name:"));
  EXPECT_THAT(descriptor, Not(HasSubstr("MIDlet-Install-Notify")));
  EXPECT_TRUE(descriptor.ends_with("MIDlet-Jar-Size: " + std::to_string(fs::file_size(jar)) +
                                   "\r\nMIDlet-Jar-URL: nokiagame.jar\r\n"));
}

TEST_F(JobTest, SettingsSwitchOffTheirSteps) {
  settings_.Nokia = false;
  settings_.Jad = false;
  settings_.FilterAttr = true;
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  fs::path jad = Copy(tallwick::testing::kCanvasGameJad);
  std::string old_size_line;
  // A one-element loop that just captures the original size line, up to the first CR or LF, for
  // comparison after patching.
  for (const std::string& line : {ReadFile(jad)}) {
    size_t at = line.find("MIDlet-Jar-Size");
    old_size_line = line.substr(at, line.find_first_of("\r\n", at) - at);
  }
  ASSERT_TRUE(Patch(jar));
  // With Nokia off, the Nokia check's line must not appear. With Jad off, the descriptor-creation
  // line must not appear.
  EXPECT_THAT(console_.lines, Not(::testing::Contains(Text(LangKey::kMainNokiaFunctionsNotUsed))));
  EXPECT_THAT(console_.lines, Not(::testing::Contains(Text(LangKey::kMainCreatingJad))));
  // Filtered, but the size line keeps its old value.
  std::string descriptor = ReadFile(jad);
  EXPECT_THAT(descriptor, HasSubstr(old_size_line + "\r\n"));
  EXPECT_THAT(descriptor, Not(HasSubstr("MIDxlet")));
}

TEST_F(JobTest, OutOfRangeSizesAreCorrectedInTheSettings) {
  struct Case {
    int w, h, want_w, want_h;
  };
  // Each case lists input width and height with the expected corrected values. Out-of-range widths
  // (0, 32768, -5) become 128, height 0 becomes 116, and 1, 255 and 32767 are kept.
  for (const Case& c : {Case{0, 300, 128, 300}, Case{32768, 0, 128, 116}, Case{1, 255, 1, 255},
                        Case{240, 320, 240, 320}, Case{-5, 32767, 128, 32767}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    settings_.ResW = c.w;
    settings_.ResH = c.h;
    // Each case gets its own jar name, built from the width, so no case patches an already patched
    // jar.
    fs::path jar = Copy(tallwick::testing::kCanvasGameJar, "game" + std::to_string(c.w) + ".jar");
    ASSERT_TRUE(Patch(jar));
    // The correction is written back into the fixture's settings, not only into the generated
    // class.
    EXPECT_EQ(settings_.ResW, c.want_w);
    EXPECT_EQ(settings_.ResH, c.want_h);
    std::string canvas = FindZipEntry(ReadZipEntries(jar.string()), kFullCnEntry)->bytes;
    // The size is read as a 16-bit value starting one byte before each offset, so values up to
    // 32767 such as 300 are checked in full.
    EXPECT_EQ(class_bytes::ReadU16(canvas, CanvasClassTemplate::kWidthOffset - 1), c.want_w);
    EXPECT_EQ(class_bytes::ReadU16(canvas, CanvasClassTemplate::kHeightOffset - 1), c.want_h);
  }
}

TEST_F(JobTest, RepeatedPatchingKeepsTheFirstBackupAndChangesNothingTwice) {
  settings_.Backup = true;
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  std::string original = ReadFile(jar);
  ASSERT_TRUE(Patch(jar));
  auto first = EntryMap(ReadZipEntries(jar.string()));
  // Only the width changes between runs, so the second run's single difference must be in FullCn.
  settings_.ResW = 100;
  ASSERT_TRUE(Patch(jar));
  auto second = EntryMap(ReadZipEntries(jar.string()));

  // The backup still holds the untouched original, not the first run's output.
  EXPECT_EQ(ReadFile(jar.string() + ".bak"), original);
  // The canvas classes already extend FullCn after the first run, so the second run retargets
  // none.
  EXPECT_EQ(Job().Report().classes_retargeted, 0);
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [name, bytes] : first) {
    SCOPED_TRACE(name);
    if (name == kFullCnEntry) {
      // The byte at the width offset alone is compared, since 100 fits in it.
      EXPECT_EQ(static_cast<uint8_t>(second[name][CanvasClassTemplate::kWidthOffset]), 100);
    } else {
      EXPECT_EQ(second[name], bytes);
    }
  }
  // Backup off: a run deletes only a backup it made itself, never an older one.
  settings_.Backup = false;
  ASSERT_TRUE(Patch(jar));
  EXPECT_EQ(ReadFile(jar.string() + ".bak"), original);
}

// Every way the job can fail leaves the jar and the descriptor exactly as
// they were, removes a backup it made and writes the two failure lines.
TEST_F(JobTest, FailuresLeaveTheUsersFilesAsTheyWere) {
  // Good jar bytes, used to build the truncated cases.
  std::string good = ReadFile(tallwick::testing::kCanvasGameJar);
  struct Case {
    std::string name;
    std::string jar_bytes;  // empty: no file at all
    bool older_backup;
  };
  const Case cases[] = {
      {"not a zip", "This is not an archive at all.\n", false},
      {"truncated zip", good.substr(0, good.size() / 2), false},
      {"truncated with older backup", good.substr(0, good.size() - 30), true},
      {"missing file", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_.lines.clear();
    fs::path jar = dir_ / "broken.jar";
    fs::path jad = dir_ / "broken.jad";
    fs::path bak = dir_ / "broken.jar.bak";
    // Leftovers from the previous case are removed, because all cases share the same file names.
    fs::remove(jar);
    fs::remove(bak);
    if (!c.jar_bytes.empty()) WriteFile(jar, c.jar_bytes);
    // The descriptor contains a "MIDxlet" attribute that a successful run would filter, so
    // comparing it unchanged proves it was not rewritten.
    WriteFile(jad, "MIDlet-Name: Broken\nMIDxlet-Foo: 1\nMIDlet-Jar-Size: 12\n");
    if (c.older_backup) WriteFile(bak, "older backup");

    EXPECT_FALSE(Patch(jar));

    // A missing jar must not be created by the failed run.
    EXPECT_EQ(fs::exists(jar), !c.jar_bytes.empty());
    if (!c.jar_bytes.empty()) {
      EXPECT_EQ(ReadFile(jar), c.jar_bytes);
    }
    EXPECT_EQ(ReadFile(jad), "MIDlet-Name: Broken\nMIDxlet-Foo: 1\nMIDlet-Jar-Size: 12\n");
    EXPECT_EQ(fs::exists(bak), c.older_backup);
    if (c.older_backup) {
      EXPECT_EQ(ReadFile(bak), "older backup");
    }
    ASSERT_GE(console_.lines.size(), 2u);
    // The last two lines must be the jar-not-created line followed by the original-recovered line.
    EXPECT_EQ(console_.lines[console_.lines.size() - 2], Text(LangKey::kMainJarNotCreated));
    EXPECT_EQ(console_.lines.back(), Text(LangKey::kMainOriginalFileRecovered));
    EXPECT_THAT(console_.lines, Not(::testing::Contains(Text(LangKey::kMainCreatingJar))));
    EXPECT_FALSE(Job().Report().failure_reason.empty());
    EXPECT_TRUE(ScratchIsEmpty());
    // Nothing was packed, so no descriptor was made from a manifest either.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".broken.jar")) << entry.path();
    }
  }
}

// An error raised in the middle of the job reaches the caller after the
// user's files are put back: here the store lacks the canvas class.
TEST_F(JobTest, ARaisedErrorPutsEverythingBackFirst) {
  // An empty store replaces the loaded one before the job is built, so the job's first lookup of
  // the canvas class throws.
  store_ = TItemStore();
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  fs::path jad = Copy(tallwick::testing::kCanvasGameJad);
  std::string jar_before = ReadFile(jar);
  std::string jad_before = ReadFile(jad);
  // The exception must reach the caller, and the checks below show it does so only after the files
  // are restored and the scratch folder is emptied.
  EXPECT_THROW(Patch(jar), EStoredItemNotFound);
  EXPECT_EQ(ReadFile(jar), jar_before);
  EXPECT_EQ(ReadFile(jad), jad_before);
  EXPECT_FALSE(fs::exists(jar.string() + ".bak"));
  EXPECT_TRUE(ScratchIsEmpty());
  // The search mode is reset even on the exception path.
  EXPECT_EQ(Job().SearchMode(), kSearchDelete);
}

TEST_F(JobTest, AnEntryTheEngineRefusesFailsTheJobBeforePacking) {
  fs::path jar = dir_ / "hostile.jar";
  // A canvas class, so that the job has work to do and reaches the entry.
  ASSERT_TRUE(tallwick::testing::WriteZipEntries(
      jar.string(), {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"},
                     {"Game.class", tallwick::testing::SubclassBytes("Game", "javax/microedition/lcdui/Canvas")},
                     {"../escape.txt", "x"},
                     {"a.txt", "a"}}));
  std::string before = ReadFile(jar);
  EXPECT_FALSE(Patch(jar));
  EXPECT_EQ(ReadFile(jar), before);
  // Neither the test folder nor the scratch root may gain the file that the ".." entry names.
  EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "scratch" / "escape.txt"));
  // The failure reason must name the refused entry.
  EXPECT_THAT(Job().Report().failure_reason, HasSubstr("escape.txt"));
}

// Entries the job never unpacks are copied from the jar with their data
// checked: a damaged one fails the job before anything is replaced, as a
// damaged class does, and the job names it.
TEST_F(JobTest, ADamagedEntryFailsTheJobBeforeAnythingIsReplaced) {
  struct Case {
    const char* name;
    const char* entry;
  } cases[] = {{"a resource", "res/level.dat"}, {"a class", "z/Broken.class"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tallwick::testing::RawEntry> entries;
    for (const ZipEntry& e : ReadZipEntries(tallwick::testing::kCanvasGameJar)) {
      // Every sample entry is rewritten uncompressed, and the damaged entry is appended after
      // them.
      entries.push_back(tallwick::testing::StoredEntry(e.name, e.bytes));
    }
    tallwick::testing::RawEntry damaged = tallwick::testing::StoredEntry(c.entry, "level data");
    // The stored CRC is overwritten with a value the test does not derive from the data, so the
    // entry's checksum check is expected to fail.
    damaged.crc = 12345;
    entries.push_back(damaged);
    fs::path jar = dir_ / "damaged.jar";
    WriteFile(jar, tallwick::testing::BuildZip(entries));
    const std::string before = ReadFile(jar);
    EXPECT_FALSE(Patch(jar));
    EXPECT_EQ(ReadFile(jar), before);
    EXPECT_THAT(Job().Report().failure_reason, HasSubstr(c.entry));
    EXPECT_TRUE(ScratchIsEmpty());
    // Checks that no file whose name begins with ".damaged.jar" remains beside the jar.
    for (const auto& item : fs::directory_iterator(dir_.path())) {
      EXPECT_FALSE(item.path().filename().string().starts_with(".damaged.jar")) << item.path();
    }
  }
}

// A file the packing engine leaves out makes a game with a missing file: the
// job fails and the jar stays as it was.
TEST_F(JobTest, AFileThatIsNotPackedFailsTheJob) {
  // A file outside any job folder, used as the symlink target in the first case.
  WriteFile(dir_ / "outside/secret.txt", "not part of the game");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"linked.txt", [&](const fs::path& temp) { fs::create_symlink(dir_ / "outside/secret.txt", temp / "linked.txt"); }},
      {"pipe", [](const fs::path& temp) { ASSERT_EQ(mkfifo((temp / "pipe").c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
    std::string before = ReadFile(jar);
    // Records that the hook actually ran, so the test cannot pass without planting.
    bool planted = false;
    // Planted in the scratch folder just before it is packed.
    console_.on_line = [&](std::string_view line) {
      // Planting happens only when the job announces packing, after unpacking and patching are
      // done.
      if (line != Text(LangKey::kMainCreatingJar)) return;
      // Each folder under the scratch root is treated as one job's folder, and the file is planted
      // in its "temp" subfolder.
      for (const auto& job : fs::directory_iterator(dir_ / "scratch")) {
        c.plant(job.path() / "temp");
        planted = true;
      }
    };
    EXPECT_FALSE(Patch(jar));
    // The hook is cleared so the next case, or a later test, does not run it.
    console_.on_line = nullptr;
    EXPECT_TRUE(planted);
    EXPECT_EQ(ReadFile(jar), before);
    // The case name doubles as the planted file's name, and the reason must mention it.
    EXPECT_THAT(Job().Report().failure_reason, HasSubstr(c.name));
    EXPECT_TRUE(ScratchIsEmpty());
  }
}

// Entry names too long or too deep for any suite are refused at unpacking;
// the reason names the entry with its control characters escaped.
TEST_F(JobTest, AnOverdeepEntryFailsTheJobAndIsNamedSafely) {
  std::string deep;
  // Seventy "d/" levels put the class far deeper than the job accepts.
  for (int i = 0; i < 70; ++i) deep += "d/";
  // Control characters are prefixed to the name so the test can check how the reason shows them.
  const std::string name = "\x1b[1A\r" + deep + "x.class";
  fs::path jar = dir_ / "deep.jar";
  ASSERT_TRUE(tallwick::testing::WriteZipEntries(
      jar.string(), {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"}, {name, "x"}, {"a.txt", "a"}}));
  std::string before = ReadFile(jar);
  EXPECT_FALSE(Patch(jar));
  EXPECT_EQ(ReadFile(jar), before);
  const std::string& reason = Job().Report().failure_reason;
  // The escape byte is shown as "\x1b" and the carriage return as "\x0d" inside quotes, while
  // printable characters stay as they are.
  EXPECT_THAT(reason, HasSubstr("'\\x1b[1A\\x0dd/d/d/"));
  EXPECT_THAT(reason, HasSubstr("folders deep"));
  // Every character of the reason must be at least 0x20, so no raw control character reaches the
  // output.
  for (char ch : reason) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << reason;
  EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(JobTest, AReadOnlyFolderFailsWithoutLosingTheJar) {
  fs::path folder = dir_ / "locked";
  fs::create_directory(folder);
  fs::path jar = folder / "canvasgame.jar";
  fs::copy_file(tallwick::testing::kCanvasGameJar, jar);
  std::string before = ReadFile(jar);
  // The child runs as an ordinary user: it may read the folder, not write it.
  fs::permissions(dir_.path(), fs::perms::all);
  fs::create_directory(dir_ / "scratch");
  fs::permissions(dir_ / "scratch", fs::perms::all);
  // The folder becomes 0755, readable and searchable by others but not writable, so the job cannot
  // put a new file beside the jar.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  // The jar becomes 0604 so the child can read it for unpacking.
  fs::permissions(jar, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // It fails at packing, after everything before it worked.
  bool failed_cleanly = tallwick::testing::RunUnprivileged([&] {
    bool packing_tried = false;
    bool ok = Patch(jar);
    // The failure must come after the packing step was announced, not from an earlier step.
    for (const std::string& line : console_.lines) packing_tried |= line == Text(LangKey::kMainCreatingJar);
    return !ok && packing_tried;
  });
  EXPECT_TRUE(failed_cleanly);
  EXPECT_EQ(ReadFile(jar), before);
  // The failed run must leave no backup behind.
  EXPECT_FALSE(fs::exists(jar.string() + ".bak"));
}

// A phone refuses a jar whose descriptor keeps the old size, so a
// descriptor the job cannot rewrite fails the job before the jar changes.
TEST_F(JobTest, ADescriptorThatCannotBeRewrittenFailsTheJobBeforeAnythingChanges) {
  fs::permissions(dir_.path(), fs::perms::all);
  fs::create_directory(dir_ / "scratch");
  fs::permissions(dir_ / "scratch", fs::perms::all);
  struct Case {
    std::string name;
    fs::perms mode;
  };
  const Case cases[] = {
      {"unreadable", fs::perms::none},
      {"read-only", fs::perms::owner_read | fs::perms::others_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
    fs::path jad = Copy(tallwick::testing::kCanvasGameJad);
    std::string jar_before = ReadFile(jar);
    std::string jad_before = ReadFile(jad);
    // The jar is made writable by others, so the only obstacle left for the child is the
    // descriptor's mode.
    fs::permissions(jar, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                             fs::perms::others_write);
    // Mode none makes the descriptor unreadable, and 0404 makes it readable but not writable.
    fs::permissions(jad, c.mode);
    std::string reason;
    EXPECT_TRUE(tallwick::testing::RunUnprivileged([&] {
      bool ok = Patch(jar);
      // The reason must contain the descriptor's full path.
      return !ok && Job().Report().failure_reason.find(jad.string()) != std::string::npos;
    }));
    EXPECT_EQ(ReadFile(jar), jar_before);
    EXPECT_EQ(ReadFile(jad), jad_before);
    // The descriptor is removed so the next case's copy starts from a fresh file with a normal
    // mode.
    fs::remove(jad);
  }
}

TEST_F(JobTest, DescriptorsAndBackupsAreNeverTakenAsArchives) {
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {"game.jad", kRefusedDescriptor},       {"GAME.JAD", kRefusedDescriptor},
      {"game.Jad", kRefusedDescriptor},       {"game.jar.bak", kRefusedBackup},
      {"game.jar.BAK", kRefusedBackup},       {"game.bak", kRefusedBackup},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A numbered subfolder per case keeps each folder's contents checkable on their own.
    fs::path file = Copy(tallwick::testing::kCanvasGameJar, std::to_string(row++) + "/" + c.name);
    std::string before = ReadFile(file);
    EXPECT_FALSE(Patch(file));
    EXPECT_EQ(Job().Report().failure_reason, c.reason);
    EXPECT_EQ(ReadFile(file), before);
    // A refused file gets no descriptor, backup or leftover beside it.
    EXPECT_EQ(Names(file.parent_path()), std::set<std::string>{c.name});
    // ArchiveRefusal, which the test also calls directly, gives the same reason the job reports.
    EXPECT_EQ(ArchiveRefusal(file), c.reason);
  }
  EXPECT_EQ(ArchiveRefusal("game.jar"), std::nullopt);
  // Only the extension counts, so "jad" in the stem does not cause a refusal.
  EXPECT_EQ(ArchiveRefusal("jad.jar"), std::nullopt);

  // A descriptor that is the jar itself.
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar, "self/game.jar");
  // The descriptor name is a relative link to the jar in the same folder, so the descriptor is the
  // jar itself.
  fs::create_symlink("game.jar", dir_ / "self/game.jad");
  std::string before = ReadFile(jar);
  EXPECT_FALSE(Patch(jar));
  EXPECT_THAT(Job().Report().failure_reason, HasSubstr("is the archive itself"));
  EXPECT_EQ(ReadFile(jar), before);
  // The refusal must not replace the link with a regular file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "self/game.jad"));
}

TEST_F(JobTest, TheDescriptorIsFoundInAnyLetterCase) {
  struct Case {
    std::string jar;
    std::string jad;  // empty: none, one is made from the manifest
    std::string expected_jad;
  };
  const Case cases[] = {
      {"GAME.JAR", "GAME.JAD", "GAME.JAD"},
      {"game.jar", "Game.Jad", "Game.Jad"},
      {"Game.jar", "", "Game.jad"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jar + " " + c.jad);
    std::string folder = std::to_string(row++) + "/";
    fs::path jar = Copy(tallwick::testing::kCanvasGameJar, folder + c.jar);
    if (!c.jad.empty()) Copy(tallwick::testing::kCanvasGameJad, folder + c.jad);
    ASSERT_TRUE(Patch(jar)) << Job().Report().failure_reason;
    // Only the jar and its descriptor may be in the folder, under the names given.
    EXPECT_EQ(Names(jar.parent_path()), (std::set<std::string>{c.jar, c.expected_jad}));
    std::string descriptor = ReadFile(jar.parent_path() / c.expected_jad);
    EXPECT_EQ(SizeLine(descriptor), static_cast<int64_t>(fs::file_size(jar)));
    // The URL carries the jar's name exactly as written, including its letter case.
    EXPECT_TRUE(descriptor.ends_with("MIDlet-Jar-URL: " + c.jar + "\r\n")) << descriptor;
  }
}

// The descriptor's new content is the last thing to take its place; when it
// cannot, the old jar comes back from the job's own copy.
TEST_F(JobTest, ADescriptorThatCannotTakeItsNewContentPutsTheOldJarBack) {
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  fs::path jad = Copy(tallwick::testing::kCanvasGameJad);
  std::string jar_before = ReadFile(jar);
  std::string jad_before = ReadFile(jad);
  ::setenv("TALLWICK_TEST_FAIL_AT", "descriptor-rename", 1);
  bool ok = Patch(jar);
  ::unsetenv("TALLWICK_TEST_FAIL_AT");
  EXPECT_FALSE(ok);
  EXPECT_THAT(Job().Report().failure_reason, HasSubstr("cannot rename"));
  EXPECT_EQ(ReadFile(jar), jar_before);
  EXPECT_EQ(ReadFile(jad), jad_before);
  // Afterwards, only the two original files remain in the folder: no backup and no leftover.
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"canvasgame.jar", "canvasgame.jad"}));
}

TEST_F(JobTest, LinkedJarAndDescriptorArePatchedThroughTheirLinks) {
  fs::path real_jar = Copy(tallwick::testing::kCanvasGameJar, "store/real.jar");
  fs::path real_jad = Copy(tallwick::testing::kCanvasGameJad, "store/real.jad");
  fs::create_directory(dir_ / "games");
  fs::path jar = dir_ / "games/game.jar";
  fs::path jad = dir_ / "games/game.jad";
  // The jar link is relative and the descriptor link absolute, so both kinds are followed.
  fs::create_symlink("../store/real.jar", jar);
  fs::create_symlink(real_jad, jad);
  settings_.Backup = true;

  ASSERT_TRUE(Patch(jar)) << Job().Report().failure_reason;

  // The links must stay links, with the new content written to their targets.
  EXPECT_TRUE(fs::is_symlink(jar));
  EXPECT_TRUE(fs::is_symlink(jad));
  EXPECT_NE(FindZipEntry(ReadZipEntries(real_jar.string()), kFullCnEntry), nullptr);
  // The pair agree: the descriptor's size is the patched jar's.
  std::string descriptor = ReadFile(real_jad);
  EXPECT_EQ(SizeLine(descriptor), static_cast<int64_t>(fs::file_size(real_jar)));
  // The URL uses the link's name "game.jar", the name the user opened, not "real.jar".
  EXPECT_TRUE(descriptor.ends_with("MIDlet-Jar-URL: game.jar\r\n")) << descriptor;
  // The backup is made beside the link, from the target's original bytes.
  EXPECT_EQ(ReadFile(dir_ / "games/game.jar.bak"), ReadFile(tallwick::testing::kCanvasGameJar));
  EXPECT_EQ(Names(dir_ / "store"), (std::set<std::string>{"real.jar", "real.jad"}));
  // The store folder gains no backup, and the games folder gains only the backup.
  EXPECT_EQ(Names(dir_ / "games"), (std::set<std::string>{"game.jar", "game.jad", "game.jar.bak"}));
}

TEST_F(JobTest, OwnerGroupAndModeAreKeptOnJarDescriptorAndBackup) {
  // chown to another user needs root, so without root the test is skipped, not failed.
  if (::geteuid() != 0) GTEST_SKIP() << "handing files to another user needs root";
  const uid_t other = tallwick::testing::kUnprivilegedId;
  struct Case {
    std::string name;
    bool descriptor;  // false: one is made from the manifest
  };
  settings_.Backup = true;
  for (const Case& c : {Case{"with descriptor", true}, Case{"descriptor made", false}}) {
    SCOPED_TRACE(c.name);
    std::string folder = c.descriptor ? "a/" : "b/";
    fs::path jar = Copy(tallwick::testing::kCanvasGameJar, folder + "game.jar");
    fs::path jad = dir_ / (folder + "game.jad");
    ASSERT_EQ(::chown(jar.c_str(), other, other), 0);
    // Modes 0640 and 0604 differ from each other and from Copy's 0644, so each kept mode can be
    // told apart.
    ASSERT_EQ(::chmod(jar.c_str(), 0640), 0);
    if (c.descriptor) {
      Copy(tallwick::testing::kCanvasGameJad, folder + "game.jad");
      ASSERT_EQ(::chown(jad.c_str(), other, other), 0);
      ASSERT_EQ(::chmod(jad.c_str(), 0604), 0);
    }
    ASSERT_TRUE(Patch(jar)) << Job().Report().failure_reason;
    struct Expected {
      fs::path path;
      mode_t mode;
    };
    // A descriptor made from the manifest takes the jar's mode 0640, while an existing descriptor
    // keeps its own 0604. The backup copies the jar's mode.
    for (const Expected& e : {Expected{jar, 0640}, Expected{jad, c.descriptor ? 0604u : 0640u},
                              Expected{jar.string() + ".bak", 0640}}) {
      SCOPED_TRACE(e.path.string());
      struct stat st {};
      ASSERT_EQ(::stat(e.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, other);
      EXPECT_EQ(st.st_gid, other);
      // The mask 07777 keeps the permission bits plus setuid, setgid and sticky, so any extra bit
      // set by the job would also fail the check.
      EXPECT_EQ(st.st_mode & 07777, e.mode);
    }
  }
}

// With Backup on, a run that cannot make a complete backup changes nothing:
// a truncated copy under the backup's name would later pass for the original.
TEST_F(JobTest, WithBackupOnAndNoBackupPossibleNothingChanges) {
  settings_.Backup = true;
  struct Case {
    std::string name;
    bool full_disk;  // else the backup's name is taken by a folder
  };
  for (const Case& c : {Case{"the name is a folder", false}, Case{"the disk is full", true}}) {
    SCOPED_TRACE(c.name);
    // Separate folders keep the two cases' backup names apart.
    std::string folder = c.full_disk ? "full/" : "folder/";
    fs::path jar = Copy(tallwick::testing::kCanvasGameJar, folder + "game.jar");
    fs::path jad = Copy(tallwick::testing::kCanvasGameJad, folder + "game.jad");
    std::string jar_before = ReadFile(jar);
    std::string jad_before = ReadFile(jad);
    fs::path backup = jar.string() + ".bak";
    std::set<std::string> names_before = Names(jar.parent_path());
    if (c.full_disk) {
      // The backup cannot grow past a few bytes: as on a full disk.
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // A 256-byte limit on file size lets the backup start but not complete.
        struct rlimit limit {256, 256};
        // SIGXFSZ is ignored so a write past the limit fails with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool ok = Patch(jar);
        // The child exits 0 only if the job failed and the reason names the backup file.
        bool named = Job().Report().failure_reason.find(backup.filename().string()) != std::string::npos;
        ::_exit(!ok && named ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      // A directory under the backup's name makes creating the backup impossible.
      fs::create_directory(backup);
      // The directory is expected to remain, so it is added to the names that must be found
      // afterwards.
      names_before.insert("game.jar.bak");
      EXPECT_FALSE(Patch(jar));
      EXPECT_THAT(Job().Report().failure_reason, HasSubstr("game.jar.bak"));
      // The failure comes before any extraction starts.
      EXPECT_THAT(console_.lines, Not(::testing::Contains(Text(LangKey::kMainExtractingFiles))));
      // Lines are cleared so they do not build up across cases.
      console_.lines.clear();
    }
    EXPECT_EQ(ReadFile(jar), jar_before);
    EXPECT_EQ(ReadFile(jad), jad_before);
    // The folder must hold exactly its earlier names: no partial backup and no new descriptor.
    EXPECT_EQ(Names(jar.parent_path()), names_before);
  }
}

// A step whose write fails ends the job; here the manifest cannot be
// rewritten in the scratch folder, as on a scratch disk that is full.
TEST_F(JobTest, AManifestThatCannotBeFilteredFailsTheJob) {
  fs::permissions(dir_.path(), fs::perms::all);
  fs::create_directory(dir_ / "scratch");
  fs::permissions(dir_ / "scratch", fs::perms::all);
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  // The jar is open to all, so the child's failure cannot come from the jar itself.
  fs::permissions(jar, fs::perms::all);
  std::string before = ReadFile(jar);
  console_.on_line = [&](std::string_view line) {
    // The hook acts when the fullscreen class is announced. This test's title expects the manifest
    // rewrite to come after that point.
    if (line != Text(LangKey::kMainWritingFullscreenClass)) return;
    for (const auto& job : fs::directory_iterator(dir_ / "scratch")) {
      fs::path meta = job.path() / "temp" / "META-INF";
      // META-INF becomes 0500, so an unprivileged writer cannot create or replace files in it.
      if (fs::exists(meta)) fs::permissions(meta, fs::perms::owner_read | fs::perms::owner_exec);
    }
  };
  EXPECT_TRUE(tallwick::testing::RunUnprivileged([&] {
    // The child must fail, and its reason must name the manifest.
    return !Patch(jar) && Job().Report().failure_reason.find("MANIFEST.MF") != std::string::npos;
  }));
  EXPECT_EQ(ReadFile(jar), before);
}

// Another program's version of the jar is the user's latest: the job never
// overwrites or recreates it.
TEST_F(JobTest, AJarChangedWhileTheJobRunsIsLeftAsTheOtherProgramLeftIt) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> change;
    std::optional<std::string> expected;  // nothing: no file
  };
  const Case cases[] = {
      {"replaced",
       [](const fs::path& jar) {
         // The replacement is written under a side name and renamed over the jar, so the path ends
         // up naming a different file.
         WriteFile(jar.string() + ".other", "the other program's jar");
         fs::rename(jar.string() + ".other", jar);
       },
       "the other program's jar"},
      {"deleted", [](const fs::path& jar) { fs::remove(jar); }, std::nullopt},
      {"appended to",
       [](const fs::path& jar) {
         // Here the same file is kept and grows by four bytes.
         std::ofstream out(jar, std::ios::binary | std::ios::app);
         out << "more";
       },
       ReadFile(tallwick::testing::kCanvasGameJar) + "more"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path jar = Copy(tallwick::testing::kCanvasGameJar, std::to_string(row++) + "/game.jar");
    // row was already advanced for the jar, so row - 1 puts the descriptor in the same folder.
    fs::path jad = Copy(tallwick::testing::kCanvasGameJad, std::to_string(row - 1) + "/game.jad");
    std::string jad_before = ReadFile(jad);
    console_.on_line = [&](std::string_view line) {
      // The change happens at the packing step, after the job has read the jar.
      if (line == Text(LangKey::kMainCreatingJar)) c.change(jar);
    };
    EXPECT_FALSE(Patch(jar));
    console_.on_line = nullptr;
    EXPECT_THAT(Job().Report().failure_reason, HasSubstr("changed by another program"));
    // The deleted case must stay deleted, and the others must keep exactly the other program's
    // content.
    EXPECT_EQ(fs::exists(jar), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(ReadFile(jar), *c.expected);
    }
    // The descriptor is also left alone once the jar has changed.
    EXPECT_EQ(ReadFile(jad), jad_before);
  }
}

TEST_F(JobTest, SignedSuiteLosesItsSignature) {
  fs::path jar = dir_ / "signed.jar";
  std::vector<ZipEntry> entries = ReadZipEntries(tallwick::testing::kCanvasGameJar);
  entries.push_back({"META-INF/GAME.SF", "Signature-Version: 1.0\r\n"});
  // Four bytes are appended as signature-block content. Only the entry's presence matters here.
  entries.push_back({"META-INF/GAME.RSA", std::string("\x30\x82\x01\x00", 4)});
  ASSERT_TRUE(tallwick::testing::WriteZipEntries(jar.string(), entries));
  fs::path jad = dir_ / "signed.jad";
  WriteFile(jad,
            "MIDlet-Name: Maze\r\nMIDlet-Jar-RSA-SHA1: abcdef==\r\nMIDlet-Certificate-1-1: MIIB==\r\n"
            "MIDlet-Version: 1.0\r\n");

  ASSERT_TRUE(Patch(jar));

  EXPECT_TRUE(Job().Report().signature_removed);
  std::string descriptor = ReadFile(jad);
  EXPECT_THAT(descriptor, Not(HasSubstr("RSA-SHA1")));
  EXPECT_THAT(descriptor, Not(HasSubstr("Certificate")));
  EXPECT_THAT(descriptor, HasSubstr("MIDlet-Version: 1.0\r\n"));
  std::vector<ZipEntry> after = ReadZipEntries(jar.string());
  EXPECT_EQ(FindZipEntry(after, "META-INF/GAME.SF"), nullptr);
  EXPECT_EQ(FindZipEntry(after, "META-INF/GAME.RSA"), nullptr);
  EXPECT_THAT(console_.lines, ::testing::Contains(Text(LangKey::kCliSignatureNotice)));

  // An unsigned suite says nothing of signatures.
  EXPECT_TRUE(Patch(Copy(tallwick::testing::kCanvasGameJar)));
  EXPECT_FALSE(Job().Report().signature_removed);
}

TEST_F(JobTest, TwoJobsAtOnceNeverShareAScratchFolder) {
  fs::path a = Copy(tallwick::testing::kCanvasGameJar, "a.jar");
  fs::path b = Copy(tallwick::testing::kNokiaGameJar, "b.jar");
  auto run = [&](const fs::path& jar, bool& ok) {
    // Each thread gets its own UI, zip engine, settings, store and job. Only the texts and the
    // scratch root are shared.
    RecordingUi ui;
    archive::TZipArchiver zip(ui);
    config::TAppSettings settings;
    TItemStore store = LoadProgramStore();
    // This environment has no console, gauge or launcher, and the runs are batch runs.
    PatchEnvironment env{settings, texts_, store, zip, ui, dir_ / "scratch"};
    PatchJob job(env);
    // Up to three runs per jar. The loop stops at the first failure, so `ok` holds the last run's
    // result.
    for (int i = 0; i < 3 && (ok = job.PatchArchive(jar, false)); ++i) {
    }
  };
  bool ok_a = false, ok_b = false;
  std::thread other(run, std::cref(b), std::ref(ok_b));
  run(a, ok_a);
  other.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);
  // The Nokia package classes must end up only in the Nokia game, which shows the two jobs did not
  // mix their files.
  EXPECT_NE(FindZipEntry(ReadZipEntries(b.string()), "com/nokia/mid/ui/FullCanvas.class"), nullptr);
  EXPECT_EQ(FindZipEntry(ReadZipEntries(a.string()), "com/nokia/mid/ui/FullCanvas.class"), nullptr);
  // Both jobs must leave the shared scratch root empty.
  EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(JobTest, CompletionShowsTheFinishedBoxAndOffersMidway) {
  fs::path jar = Copy(tallwick::testing::kCanvasGameJar);
  fs::path jad = Copy(tallwick::testing::kCanvasGameJad);
  fs::path midway = dir_ / "midway";
  // A file that exists at the configured Midway path. The other cases use an empty path or a path
  // that does not exist.
  WriteFile(midway, "#!/bin/sh\n");

  struct Case {
    bool result;
    bool ask;
    std::string midway;
    platform::DialogResult answer;
    // The box texts expected, in the order shown.
    std::vector<std::string> texts;  // the boxes, in order
    bool started;
  };
  const Case cases[] = {
      {true, true, "", platform::DialogResult::kYes,
       {Text(LangKey::kMainFinished), Text(LangKey::kMainMidwayNotConfigured)}, false},
      {true, true, (dir_ / "nowhere").string(), platform::DialogResult::kYes,
       {Text(LangKey::kMainFinished), Text(LangKey::kMainMidwayNotConfigured)}, false},
      {true, true, midway.string(), platform::DialogResult::kNo,
       {Text(LangKey::kMainFinished), Text(LangKey::kMainUploadToPhone)}, false},
      {true, true, midway.string(), platform::DialogResult::kYes,
       {Text(LangKey::kMainFinished), Text(LangKey::kMainUploadToPhone)}, true},
      {true, false, midway.string(), platform::DialogResult::kYes, {Text(LangKey::kMainFinished)}, false},
      {false, true, midway.string(), platform::DialogResult::kYes,
       {Text(LangKey::kMainJarNotCreated) + "\r\n" + Text(LangKey::kMainOriginalFileRecovered)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.result << c.ask << c.midway);
    ui_.boxes.clear();
    // The first queued answer closes the finished box, and the second answers the upload question.
    ui_.box_answers = {platform::DialogResult::kOk, c.answer};
    launcher_.started.clear();
    settings_.AskMidway = c.ask;
    settings_.Midway = c.midway;
    Job().PatchCompletion(c.result, jar);
    std::vector<std::string> shown;
    for (const auto& box : ui_.boxes) shown.push_back(box.text);
    EXPECT_EQ(shown, c.texts);
    EXPECT_EQ(launcher_.started.size(), c.started ? 1u : 0u);
    if (c.started) {
      // Midway is started with the jar's descriptor path as its single argument.
      EXPECT_EQ(launcher_.started[0], midway.string() + " " + jad.string());
    }
  }
  // The dot in the folder name "a.b" is not taken as an extension, and an upper-case ".JAR" is
  // replaced by a lower-case ".jad".
  EXPECT_EQ(PatchJob::DescriptorPath("/a.b/game"), fs::path("/a.b/game.jad"));
  EXPECT_EQ(PatchJob::DescriptorPath("/x/game.JAR"), fs::path("/x/game.jad"));
}

// The real suites: direct canvas subclasses retargeted, every other class and
// resource unchanged, and a descriptor whose size line matches the new jar.
TEST_F(JobTest, RealSuitesComeOutRetargetedAndOtherwiseUnchanged) {
  fs::path corpus = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus";
  ASSERT_TRUE(fs::exists(corpus)) << corpus;
  // Every jar in each corpus subfolder is patched. Each jar is assumed to have a descriptor beside
  // it, since that descriptor is copied too.
  for (const auto& folder : fs::directory_iterator(corpus)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      if (file.path().extension() != ".jar") continue;
      SCOPED_TRACE(file.path().string());
      fs::path jar = Copy(file.path().string());
      fs::path jad = Copy(PatchJob::DescriptorPath(file.path()).string());
      auto before = EntryMap(ReadZipEntries(jar.string()));
      ASSERT_TRUE(Patch(jar)) << Job().Report().failure_reason;
      EXPECT_EQ(Job().Report().outcome, PatchOutcome::kPatched);
      auto after = EntryMap(ReadZipEntries(jar.string()));
      int retargeted = 0;
      for (const auto& [name, bytes] : before) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(after.count(name));
        // The job may legitimately change Nokia package classes, so they are left out of the byte
        // comparison.
        bool nokia = name.starts_with("com/nokia/mid/");
        if (name.ends_with(".class") && SuperclassOf(bytes) == "javax/microedition/lcdui/Canvas") {
          EXPECT_EQ(SuperclassOf(after[name]), "com/vavivevad/fullscreen/FullCn");
          ++retargeted;
        } else if (name.ends_with(".class") && SuperclassOf(bytes) == "javax/microedition/lcdui/game/GameCanvas") {
          EXPECT_EQ(SuperclassOf(after[name]), "com/vavivevad/fullscreen/FullGc");
          ++retargeted;
        } else if (name != "META-INF/MANIFEST.MF" && !nokia) {
          EXPECT_EQ(after[name], bytes);
        }
      }
      const std::vector<std::string>& nokia = Job().Report().nokia_classes;
      // The package's FullCanvas extends the MIDP canvas.
      const int from_package = std::count(nokia.begin(), nokia.end(), "com/nokia/mid/ui/FullCanvas");
      EXPECT_EQ(Job().Report().classes_retargeted, retargeted + from_package);
      // Of the package, exactly the classes reported.
      std::set<std::string> nokia_entries;
      for (const auto& [name, bytes] : after) {
        // Only entries new in the patched jar are collected. ".class" (6 characters) is cut off so
        // the names match the report's form.
        if (name.starts_with("com/nokia/mid/") && name.ends_with(".class") && !before.count(name)) {
          nokia_entries.insert(name.substr(0, name.size() - 6));
        }
      }
      EXPECT_EQ(nokia_entries, std::set<std::string>(nokia.begin(), nokia.end()));
      // The FullGc class is expected exactly when the report says the game canvas class was added.
      EXPECT_EQ(Job().Report().game_canvas_added, after.count(kFullGcEntry) == 1);
      // GetFileSize and the filesystem must agree on the patched jar's size.
      EXPECT_EQ(GetFileSize(jar), static_cast<int64_t>(fs::file_size(jar)));
      EXPECT_THAT(ReadFile(jad), HasSubstr("MIDlet-Jar-Size: " + std::to_string(fs::file_size(jar)) + "\r\n"));
    }
  }
}

// The patched games run on the Java VM with every class verified: the
// canvas reports the configured size and is in full-screen mode.
TEST_F(JobTest, PatchedGamesRunOnTheVirtualMachine) {
  if (!tallwick::testing::kJvmCheckAvailable) GTEST_SKIP() << "no Java";
  settings_.ResW = 240;
  settings_.ResH = 255;
  fs::path canvas_game = Copy(tallwick::testing::kCanvasGameJar);
  ASSERT_TRUE(Patch(canvas_game));
  std::string output;
  // The check is run for the configured 240x255 size.
  auto command = tallwick::testing::JvmCheckCommand(canvas_game.string(), tallwick::testing::kCanvasGameCanvas,
                                                    240, 255);
  command.insert(command.end(),
                 {"--expect-chain", "com.vavivevad.fullscreen.FullCn,javax.microedition.lcdui.Canvas", "--paint"});
  EXPECT_EQ(tallwick::testing::RunCommand(command, &output), 0) << output;

  // The Nokia game is checked at a second size.
  settings_.ResW = 128;
  settings_.ResH = 116;
  fs::path nokia_game = Copy(tallwick::testing::kNokiaGameJar);
  ASSERT_TRUE(Patch(nokia_game));
  output.clear();
  command = tallwick::testing::JvmCheckCommand(nokia_game.string(), tallwick::testing::kNokiaGameCanvas, 128, 116);
  // The chain starts at the package's FullCanvas, which must now extend FullCn.
  command.insert(command.end(), {"--expect-chain",
                                 "com.nokia.mid.ui.FullCanvas,com.vavivevad.fullscreen.FullCn,"
                                 "javax.microedition.lcdui.Canvas",
                                 "--paint"});
  EXPECT_EQ(tallwick::testing::RunCommand(command, &output), 0) << output;
}

TEST_F(JobTest, ASuiteWithNoClassToRetargetIsLeftAsItWas) {
  settings_.Backup = true;
  struct Case {
    std::string name;
    std::string base;  // empty: the plain application, which has no canvas
  };
  // A plain application with no canvas, a suite whose canvas extends the Siemens GameCanvas, and
  // one built on a Form.
  const Case cases[] = {{"plain.jar", ""},
                        {"siemens.jar", "com/siemens/mp/color_game/GameCanvas"},
                        {"form.jar", "javax/microedition/lcdui/Form"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path jar = dir_ / c.name;
    if (c.name == "plain.jar") {
      fs::copy_file(tallwick::testing::kPlainAppJar, jar);
    } else {
      // WriteSuiteJar builds a suite whose class extends the base given.
      ASSERT_TRUE(tallwick::testing::WriteSuiteJar(jar.string(), c.base));
    }
    fs::path jad = PatchJob::DescriptorPath(jar);
    // The descriptor has a "MIDxlet" attribute that a patching run would filter, so comparing it
    // unchanged proves it was not touched.
    WriteFile(jad, "MIDlet-Name: Game\nMIDxlet-API: 1\n");
    std::string jar_before = ReadFile(jar);
    console_.lines.clear();
    // A suite with nothing to retarget is reported as a failure from Patch but with the kUnchanged
    // outcome.
    EXPECT_FALSE(Patch(jar));
    EXPECT_EQ(Job().Report().outcome, PatchOutcome::kUnchanged);
    // The Siemens base is reported. For the Form suite and the plain application, canvas_base is
    // empty.
    EXPECT_EQ(Job().Report().canvas_base, c.name == "form.jar" ? "" : c.base);
    EXPECT_EQ(ReadFile(jar), jar_before);
    EXPECT_EQ(ReadFile(jad), "MIDlet-Name: Game\nMIDxlet-API: 1\n");
    // No backup is kept, even with Backup on.
    EXPECT_FALSE(fs::exists(jar.string() + ".bak"));
    EXPECT_THAT(console_.lines, ::testing::Contains(Text(LangKey::kCliUnchanged)));
    EXPECT_TRUE(ScratchIsEmpty());
    // The open dialog's follow-up tells why, as information, not as a failure.
    ui_.boxes.clear();
    Job().PatchCompletion(false, jar);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].kind, platform::MessageKind::kInformation);
    // The box text is the unchanged line followed by the reason in parentheses.
    EXPECT_EQ(ui_.boxes[0].text, Text(LangKey::kCliUnchanged) + " (" + UnchangedReason(texts_, Job().Report()) + ")");
    // The reason names the Siemens base, or the word "canvas" when no base was reported.
    EXPECT_THAT(ui_.boxes[0].text, HasSubstr(c.base.empty() || c.name == "form.jar" ? "canvas" : c.base));
  }
}

// Each package class alone: a game that names only it gets it and what it
// needs, nothing more.
TEST_F(JobTest, NokiaClosureOfEachClassAlone) {
  struct Case {
    const char* named;
    std::vector<std::string> added;
  };
  // Each case lists the one class the game references and the exact list the report must give, in
  // that order.
  const Case cases[] = {
      {"com/nokia/mid/ui/FullCanvas", {"com/nokia/mid/ui/FullCanvas"}},
      {"com/nokia/mid/ui/DeviceControl", {"com/nokia/mid/ui/DeviceControl"}},
      {"com/nokia/mid/ui/DirectGraphics", {"com/nokia/mid/ui/DirectGraphics"}},
      {"com/nokia/mid/ui/DirectUtils",
       {"com/nokia/mid/ui/DirectGraphics", "com/nokia/mid/ui/DirectGraphicsImplemented",
        "com/nokia/mid/ui/DirectUtils"}},
      {"com/nokia/mid/sound/Sound", {"com/nokia/mid/sound/Sound", "com/nokia/mid/sound/SoundListener"}},
      // Its callback takes a Sound.
      {"com/nokia/mid/sound/SoundListener", {"com/nokia/mid/sound/Sound", "com/nokia/mid/sound/SoundListener"}},
      // Named only in a descriptor: still needed to link.
      {"Lcom/nokia/mid/ui/DeviceControl;", {"com/nokia/mid/ui/DeviceControl"}},
      // A Nokia class the package does not have: nothing to add.
      {"com/nokia/mid/ui/TextEditor", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    tallwick::testing::ClassBuilder b;
    // The constant-pool index of the game's own class.
    const uint16_t self = b.ClassNamed("Game");
    // A canvas, so that the suite has a class to retarget and is patched.
    const uint16_t object = b.ClassNamed("javax/microedition/lcdui/Canvas");
    // A name starting with "L" is a type descriptor. It is placed only inside a method descriptor
    // "(...)V", not as a class constant.
    if (c.named[0] == 'L') {
      b.Utf8(std::string("(") + c.named + ")V");
    } else {
      b.ClassNamed(c.named);
    }
    const fs::path jar = dir_ / "alone.jar";
    ASSERT_TRUE(tallwick::testing::WriteZipEntries(
        jar.string(), {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"}, {"Game.class", b.Build(self, object)}}));
    ASSERT_TRUE(Patch(jar)) << Job().Report().failure_reason;
    // The report lists exactly the added classes, in the expected order.
    EXPECT_EQ(Job().Report().nokia_classes, c.added);
    EXPECT_EQ(Job().Report().nokia_added, !c.added.empty());
    std::set<std::string> entries;
    for (const ZipEntry& e : ReadZipEntries(jar.string())) {
      if (e.name.starts_with("com/nokia/") && e.name.ends_with(".class")) entries.insert(e.name);
    }
    std::set<std::string> expected;
    for (const std::string& name : c.added) expected.insert(name + ".class");
    // The jar's Nokia entries must be exactly the reported classes.
    EXPECT_EQ(entries, expected);
    if (tallwick::testing::kJvmCheckAvailable) {
      // The classes it got link on their own: every class of the jar is verified.
      std::string output;
      // With -Xverify:all, every class in the jar is checked by the verifier.
      EXPECT_EQ(tallwick::testing::RunCommand({tallwick::testing::kJavaExecutable, "-Xverify:all", "-cp",
                                               tallwick::testing::kJvmCheckClassPath,
                                               tallwick::testing::kJvmCheckMainClass, "--game", jar.string()},
                                              &output),
                0)
          << output;
    }
    // The jar and the descriptor the job made for it are removed so the next case starts with
    // neither.
    fs::remove(jar);
    fs::remove(dir_ / "alone.jad");
  }
}

// The real Nokia suites run on the stand-in with only the classes they got:
// every class links under the verifier and the full canvas builds.
TEST_F(JobTest, RealNokiaGamesRunWithOnlyTheClassesTheyGot) {
  if (!tallwick::testing::kJvmCheckAvailable) GTEST_SKIP() << "no Java";
  struct Case {
    const char* jar;
    const char* canvas;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"cbomber-n7650/cbomber_n7650.jar", "l",
       {"com/nokia/mid/sound/Sound", "com/nokia/mid/sound/SoundListener", "com/nokia/mid/ui/DeviceControl",
        "com/nokia/mid/ui/DirectGraphics", "com/nokia/mid/ui/DirectGraphicsImplemented",
        "com/nokia/mid/ui/DirectUtils", "com/nokia/mid/ui/FullCanvas"}},
      {"kalah-7650/Kalah_7650.jar", "i",
       {"com/nokia/mid/sound/Sound", "com/nokia/mid/sound/SoundListener", "com/nokia/mid/ui/FullCanvas"}},
      {"tetris-n3410/Tetris_N3410.jar", "a",
       {"com/nokia/mid/sound/Sound", "com/nokia/mid/sound/SoundListener", "com/nokia/mid/ui/DeviceControl",
        "com/nokia/mid/ui/FullCanvas"}},
  };
  const fs::path corpus = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jar);
    const fs::path jar = Copy((corpus / c.jar).string());
    ASSERT_TRUE(Patch(jar)) << Job().Report().failure_reason;
    // The expected list is what each game must get, and the command below checks that these
    // classes are enough for it to run.
    EXPECT_EQ(Job().Report().nokia_classes, c.added);
    auto command = tallwick::testing::JvmCheckCommand(jar.string(), c.canvas, 128, 116);
    command.insert(command.end(),
                   {"--expect-chain", "com.nokia.mid.ui.FullCanvas,com.vavivevad.fullscreen.FullCn"});
    std::string output;
    EXPECT_EQ(tallwick::testing::RunCommand(command, &output), 0) << output;
  }
}

// Game canvas games: the sample and the real C380 build. Their canvas moves to
// the generated game canvas, which alone of the two classes reports the size,
// turns full-screen mode on and keeps getGraphics/flushGraphics working.
TEST_F(JobTest, GameCanvasGamesRunFullScreenOnTheVirtualMachine) {
  struct Case {
    std::string jar;
    std::string canvas;
    int width, height;
  };
  const fs::path corpus = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus";
  const Case cases[] = {
      {tallwick::testing::kGameCanvasGameJar, tallwick::testing::kGameCanvasGameCanvas, 240, 320},
      {(corpus / "cbomber-c380/cbomber_c380.jar").string(), "m", 176, 208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jar);
    settings_.ResW = c.width;
    settings_.ResH = c.height;
    const fs::path jar = Copy(c.jar);
    ASSERT_TRUE(Patch(jar)) << Job().Report().failure_reason;
    // Only one class is retargeted, the game's canvas moved onto FullGc.
    EXPECT_EQ(Job().Report().classes_retargeted, 1);
    EXPECT_TRUE(Job().Report().game_canvas_added);
    const std::vector<ZipEntry> after = ReadZipEntries(jar.string());
    const ZipEntry* game_canvas = FindZipEntry(after, kFullGcEntry);
    ASSERT_NE(game_canvas, nullptr);
    // The generated class must equal the template built for the configured size.
    EXPECT_EQ(game_canvas->bytes, GameCanvasClassTemplate::Bytes(c.width, c.height));
    // FullCn is also added, although the game canvas game uses FullGc.
    EXPECT_NE(FindZipEntry(after, kFullCnEntry), nullptr);
    // Without Java, only the jar's contents are checked.
    if (!tallwick::testing::kJvmCheckAvailable) continue;
    auto command = tallwick::testing::JvmCheckCommand(jar.string(), c.canvas, c.width, c.height);
    command.insert(command.end(), {"--expect-chain",
                                   "com.vavivevad.fullscreen.FullGc,javax.microedition.lcdui.game.GameCanvas",
                                   "--game-graphics"});
    std::string output;
    EXPECT_EQ(tallwick::testing::RunCommand(command, &output), 0) << output;
    // The output must report the size and full-screen mode in this order, one per line.
    EXPECT_THAT(output, HasSubstr("width: " + std::to_string(c.width) + "\nheight: " + std::to_string(c.height) +
                                  "\nfull-screen: on\n"));
    EXPECT_THAT(output, HasSubstr("game graphics: ok"));
  }
}

// Patched again at another size, a game canvas game keeps its retargeted
// canvas and its generated game canvas takes the new size.
TEST_F(JobTest, RepatchingAGameCanvasGameChangesItsSize) {
  const fs::path jar = Copy(tallwick::testing::kGameCanvasGameJar);
  ASSERT_TRUE(Patch(jar));
  settings_.ResW = 176;
  settings_.ResH = 220;
  ASSERT_TRUE(Patch(jar));
  // The canvas already extends FullGc, so the second run retargets nothing.
  EXPECT_EQ(Job().Report().classes_retargeted, 0);
  // The generated game canvas class is written again on the second run.
  EXPECT_TRUE(Job().Report().game_canvas_added);
  const std::vector<ZipEntry> after = ReadZipEntries(jar.string());
  ASSERT_NE(FindZipEntry(after, kFullGcEntry), nullptr);
  // It is rebuilt at 176x220, the size set for the second run.
  EXPECT_EQ(FindZipEntry(after, kFullGcEntry)->bytes, GameCanvasClassTemplate::Bytes(176, 220));
  // The game's canvas still extends FullGc after the second run.
  EXPECT_EQ(SuperclassOf(FindZipEntry(after, "samples/gamecanvas/Track.class")->bytes),
            "com/vavivevad/fullscreen/FullGc");
}

}  // namespace
}  // namespace tallwick::patch
