// The class pass over real class files: small samples compiled from Java and
// the classes of real MIDlet suites. Each retargeted class must pass javap and
// load, link and verify on a Java VM with the MIDP stand-in of tests/java and
// the real generated canvas class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "patch/canvas_class.h"
#include "patch/class_rewriter.h"
#include "store/file_search.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tallwick {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tallwick::testing::ReadFile;
using tallwick::testing::RunCommand;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

#ifdef TALLWICK_JAVA_FIXTURES
// These come from the build configuration. Without them they are empty, and every test below skips
// in SetUp before using them.
constexpr bool kHaveJava = true;
const fs::path kJavaOut = TALLWICK_JAVA_FIXTURES;
const std::string kMidpStandin = TALLWICK_MIDP_STANDIN_JAR;
const std::string kJava = TALLWICK_JAVA;
const std::string kJavap = TALLWICK_JAVAP;
#else
constexpr bool kHaveJava = false;
const fs::path kJavaOut;
const std::string kMidpStandin;
const std::string kJava;
const std::string kJavap;
#endif

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult RunTool(const std::vector<std::string>& command) {
  CommandResult result;
  // status is whatever RunCommand returns for the command. output collects what the command
  // printed.
  result.status = RunCommand(command, &result.output);
  return result;
}

// The class pass as the patch job runs it: every "*.class" below `root`.
// Returns the changed files, relative to `root`.
std::set<std::string> RunClassPass(const fs::path& root) {
  std::set<std::string> changed;
  TFileFinder finder;
  // Every attribute option is set, so read-only, hidden and system files are found as well, and
  // subfolders are searched.
  finder.SetSearchOptions({okIncludeSubfolder, okLookForReadOnlyFile, okLookForHiddenFile, okLookForSystemFile,
                           okLookForArchiveFile, okLookForAnyFile});
  finder.SetFileNames({"*.class"});
  finder.SetRootPath(root.string());
  finder.OnFileFound = [&](TFileFinder&, const TFileInfo& info) {
    // Each found file is handed to RetargetCanvasClass. Only files it reports as changed are
    // recorded, as paths relative to root.
    if (RetargetCanvasClass(info.Path + info.Name)) {
      changed.insert(fs::path(info.Path + info.Name).lexically_relative(root).string());
    }
  };
  // A failed search is recorded as a test failure, but the set gathered so far is still returned.
  EXPECT_TRUE(finder.Execute());
  return changed;
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // The keys are relative paths, so snapshots of two roots holding the same tree can be compared
    // key by key.
    if (e.is_regular_file()) files[e.path().lexically_relative(root).string()] = ReadFile(e.path());
  }
  return files;
}

// "a/b/C$1.class" -> "a.b.C$1"
std::string BinaryName(const std::string& relative) {
  // Drops the last six characters, the ".class" suffix, so the input must end with it.
  std::string name = relative.substr(0, relative.size() - 6);
  std::replace(name.begin(), name.end(), '/', '.');
  return name;
}

// A folder with the generated game canvas class as the job writes it.
const fs::path& GeneratedGameCanvasFolder() {
  // Function-local statics: the folder is made and the class written once, on the first call, and
  // then reused by every later VerifyLoad.
  static const TempDir dir;
  static const bool written = [] {
    const fs::path folder = dir / std::string(kCanvasClassPackageFolder);
    fs::create_directories(folder);
    WriteGameCanvasClass(folder, 128, 116);
    return true;
  }();
  (void)written;
  return dir.path();
}

// Loads, links and verifies the named classes from `classes` plus the MIDP
// stand-in and the generated canvas classes; '+' before a name also creates
// an instance.
CommandResult VerifyLoad(const fs::path& classes, const std::vector<std::string>& names) {
  // Entries are joined with ':'. The classes under test come first, so the VM finds them before
  // any class of the same name further along the path.
  const std::string class_path = classes.string() + ":" + kMidpStandin + ":" + (kJavaOut / "fullcn").string() + ":" +
                                 GeneratedGameCanvasFolder().string();
  // -Xverify:all makes the VM verify every class it loads. The checker program takes the class
  // path first, then the names.
  std::vector<std::string> command = {kJava, "-Xverify:all", "-cp", (kJavaOut / "checker").string(), "VerifyLoad",
                                      class_path};
  command.insert(command.end(), names.begin(), names.end());
  return RunTool(command);
}

// Every changed class: javap reads it, it extends the generated canvas (the
// game canvas for the classes in `game_canvases`), and its super-constructor
// call goes there.
void ExpectRetargeted(const fs::path& root, const std::set<std::string>& changed,
                      const std::set<std::string>& game_canvases = {}) {
  // An empty set has nothing to check and would give javap no files.
  if (changed.empty()) return;
  std::vector<std::string> command = {kJavap, "-v", "-p"};
  for (const std::string& name : changed) command.push_back((root / name).string());
  const CommandResult javap = RunTool(command);
  ASSERT_EQ(javap.status, 0) << javap.output;
  // javap prints one section per file, each starting with "Classfile <path>".
  std::map<std::string, std::string> sections;
  std::string current;
  size_t pos = 0;
  // Splits the output into lines. Each line is added to the section of the latest "Classfile"
  // header, keyed by its path relative to root so it matches the names in `changed`.
  while (pos < javap.output.size()) {
    size_t end = javap.output.find('\n', pos);
    if (end == std::string::npos) end = javap.output.size();
    const std::string line = javap.output.substr(pos, end - pos);
    // substr(10) drops the ten characters of "Classfile ".
    if (line.rfind("Classfile ", 0) == 0) current = fs::path(line.substr(10)).lexically_relative(root).string();
    sections[current] += line + "\n";
    pos = end + 1;
  }
  for (const std::string& name : changed) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(sections.count(name)) << javap.output;
    const std::string& text = sections[name];
    const bool game = game_canvases.count(name) > 0;
    const std::string generated = game ? "FullGc" : "FullCn";
    // The superclass and the constructor call must both name the generated class. No constructor
    // call on the original canvas or game canvas may remain.
    EXPECT_THAT(text, HasSubstr("extends com.vavivevad.fullscreen." + generated));
    EXPECT_THAT(text, HasSubstr("com/vavivevad/fullscreen/" + generated + ".\"<init>\""));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("javax/microedition/lcdui/Canvas.\"<init>\"")));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("javax/microedition/lcdui/game/GameCanvas.\"<init>\"")));
  }
}

class ClassPassJava : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp marks each test as skipped rather than failed when the build had no JDK.
    if (!kHaveJava) GTEST_SKIP() << "no JDK at configure time";
  }
};

TEST_F(ClassPassJava, SampleClasses) {
  TempDir dir;
  const fs::path classes = dir / "classes";
  // Works on a copy, so the compiled samples themselves stay untouched.
  fs::copy(kJavaOut / "fixtures", classes, fs::copy_options::recursive);
  // The generated canvas of an earlier run, and a file that only looks like a class.
  fs::create_directories(classes / "com/vavivevad/fullscreen");
  // The copied generated class and the text file named like a class must both come through
  // unchanged.
  fs::copy_file(kJavaOut / "fullcn/com/vavivevad/fullscreen/FullCn.class",
                classes / "com/vavivevad/fullscreen/FullCn.class");
  WriteFile(classes / "sample/notes.class", "javax/microedition/lcdui/Canvas is named here");
  const auto before = Snapshot(classes);

  const std::set<std::string> changed = RunClassPass(classes);
  // Only these four change; the other samples that are loaded below must keep their bytes.
  EXPECT_THAT(changed, ::testing::UnorderedElementsAre("sample/DirectCanvas.class", "sample/TwoConstructors.class",
                                                       "sample/Holder$1.class", "sample/MyGameCanvas.class"));
  const auto after = Snapshot(classes);
  // An equal file count shows the pass neither adds nor removes files, and the loop then compares
  // every unchanged file.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, bytes] : before) {
    if (!changed.count(name)) {
      EXPECT_EQ(after.at(name), bytes) << name << " changed";
    }
  }
  ExpectRetargeted(classes, changed, {"sample/MyGameCanvas.class"});

  // Names with '+' are also instantiated. Holder$1 is only loaded, and it is created through
  // Holder.
  const CommandResult load = VerifyLoad(classes, {"+sample.DirectCanvas", "+sample.TwoConstructors", "+sample.SubOfDirect",
                                                  "sample.Holder$1", "+sample.Holder", "+sample.MentionOnly",
                                                  "+sample.MyGameCanvas", "+sample.AlreadyPatched",
                                                  "+sample.SubOfGameCanvas", "+sample.GameCanvasUser"});
  EXPECT_EQ(load.status, 0) << load.output;
  EXPECT_THAT(load.output, HasSubstr("OK sample.DirectCanvas extends com.vavivevad.fullscreen.FullCn"));
  EXPECT_THAT(load.output, HasSubstr("OK sample.TwoConstructors extends com.vavivevad.fullscreen.FullCn"));
  EXPECT_THAT(load.output, HasSubstr("OK sample.Holder$1 extends com.vavivevad.fullscreen.FullCn"));
  EXPECT_THAT(load.output, HasSubstr("OK sample.SubOfDirect extends sample.DirectCanvas"));
  EXPECT_THAT(load.output, HasSubstr("OK sample.MyGameCanvas extends com.vavivevad.fullscreen.FullGc"));
  EXPECT_THAT(load.output, HasSubstr("OK sample.GameCanvasUser"));
  EXPECT_THAT(load.output, HasSubstr("OK sample.SubOfGameCanvas extends sample.MyGameCanvas"));

  // A second pass finds nothing left to do.
  EXPECT_THAT(RunClassPass(classes), ::testing::IsEmpty());
}

struct Suite {
  const char* folder;
  const char* jar;
  std::vector<std::string> retargeted;
  // retargeted lists the files expected to change. game_canvases is the subset that should extend
  // the generated game canvas rather than the generated canvas.
  std::set<std::string> game_canvases = {};
};

TEST_F(ClassPassJava, RealMidletSuites) {
  // Suites with empty lists must come out with every file unchanged.
  const Suite suites[] = {
      {"minitruco", "miniTruco.jar", {"ag.class", "d.class", "l.class", "p.class", "v.class"}},
      {"nextcaltrain",
       "NextCaltrain-1.2.jar",
       {"NextCaltrain$InfoCanvas.class", "NextCaltrain$MainCanvas.class", "NextCaltrain$StopCanvas.class",
        "NextCaltrain$TripCanvas.class", "NextCaltrain$UserCanvas.class"}},
      {"cbomber-c380", "cbomber_c380.jar", {"m.class"}, {"m.class"}},
      {"cbomber-n7650", "cbomber_n7650.jar", {}},
      {"kalah-7650", "Kalah_7650.jar", {}},
      {"tetris-n3410", "Tetris_N3410.jar", {}},
  };
  for (const Suite& suite : suites) {
    SCOPED_TRACE(suite.folder);
    TempDir dir;
    const fs::path jar = dir / suite.jar;
    fs::copy_file(fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus" / suite.folder / suite.jar, jar);
    const fs::path original = dir / "original";
    const fs::path classes = dir / "classes";
    // Unpacks with the unzip command, which must exit with 0. `original` stays as the reference
    // the changed copy is compared with.
    ASSERT_EQ(RunTool({"unzip", "-q", jar.string(), "-d", original.string()}).status, 0);
    fs::copy(original, classes, fs::copy_options::recursive);

    const std::set<std::string> changed = RunClassPass(classes);
    EXPECT_THAT(changed, ::testing::UnorderedElementsAreArray(suite.retargeted));
    const auto before = Snapshot(original);
    const auto after = Snapshot(classes);
    for (const auto& [name, bytes] : before) {
      if (!changed.count(name)) {
        EXPECT_EQ(after.at(name), bytes) << name << " changed";
      }
    }
    // With nothing changed, the byte comparison above is the whole check.
    if (changed.empty()) continue;

    ExpectRetargeted(classes, changed, suite.game_canvases);
    std::vector<std::string> names;
    for (const std::string& name : changed) names.push_back(BinaryName(name));
    // The originals verify with the stand-ins, and so do the retargeted classes.
    const CommandResult original_load = VerifyLoad(original, names);
    EXPECT_EQ(original_load.status, 0) << original_load.output;
    const CommandResult load = VerifyLoad(classes, names);
    EXPECT_EQ(load.status, 0) << load.output;
    for (const std::string& name : changed) {
      const std::string generated = suite.game_canvases.count(name) ? "FullGc" : "FullCn";
      EXPECT_THAT(load.output, HasSubstr("OK " + BinaryName(name) + " extends com.vavivevad.fullscreen." + generated));
    }
  }
}

// The game-canvas shape of the C380 build: its canvas moves to the generated
// game canvas and keeps verifying, where a blind rename of every canvas name
// breaks it.
TEST_F(ClassPassJava, GameCanvasSubclassKeepsVerifying) {
  TempDir dir;
  const fs::path jar = dir / "cbomber_c380.jar";
  fs::copy_file(fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus/cbomber-c380/cbomber_c380.jar", jar);
  const fs::path classes = dir / "classes";
  ASSERT_EQ(RunTool({"unzip", "-q", jar.string(), "-d", classes.string()}).status, 0);
  const std::string original = ReadFile(classes / "m.class");
  // The class must name the canvas in its bytes, or the blind rename below would change nothing.
  ASSERT_THAT(original, HasSubstr(std::string(kCanvasClassName)));

  // The retarget reports which generated class it chose, and the file must then still verify.
  EXPECT_EQ(RetargetCanvasClassFile(classes / "m.class"), Retarget::kGameCanvas);
  const CommandResult kept = VerifyLoad(classes, {"m"});
  EXPECT_EQ(kept.status, 0) << kept.output;
  EXPECT_THAT(kept.output, HasSubstr("OK m extends com.vavivevad.fullscreen.FullGc"));

  std::string renamed = original;
  // Overwrites every occurrence in the raw bytes and resumes the search at the same place. This
  // also renames the owner of calls that the pass leaves pointing at the base class.
  for (size_t p = renamed.find(kCanvasClassName); p != std::string::npos; p = renamed.find(kCanvasClassName, p)) {
    renamed.replace(p, kCanvasClassName.size(), kFullCanvasClassName);
  }
  const fs::path blind = dir / "blind";
  fs::copy(classes, blind, fs::copy_options::recursive);
  WriteFile(blind / "m.class", renamed);
  const CommandResult broken = VerifyLoad(blind, {"m"});
  // The blindly renamed copy must fail to load, with a VerifyError in the output.
  EXPECT_NE(broken.status, 0);
  EXPECT_THAT(broken.output, HasSubstr("VerifyError"));
}

}  // namespace
}  // namespace tallwick
