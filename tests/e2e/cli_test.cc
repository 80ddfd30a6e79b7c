// tallwick-cli as a user runs it: what it prints on each stream, in which
// language, with which exit status, and what it does to the files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "midlet_fixtures.h"
#include "patch/canvas_class.h"
#include "tests/support/run_command.h"
#include "tests/support/run_program.h"
#include "tests/support/suite_jar.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"
#include "tests/support/zip_files.h"

namespace tallwick {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using tallwick::testing::FindZipEntry;
using tallwick::testing::ProgramRun;
using tallwick::testing::ReadFile;
using tallwick::testing::ReadZipEntries;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// Path of the class that patching adds to a jar. CanvasSizeOf reads the canvas size from fixed
// offsets in its bytes.
constexpr char kFullCnEntry[] = "com/vavivevad/fullscreen/FullCn.class";
// Superclass given to the canvas of the suite that WriteSuiteJar builds. The expected output shows
// that the tool leaves a canvas on this class unretargeted.
constexpr char kSiemensCanvas[] = "com/siemens/mp/color_game/GameCanvas";

// TALLWICK_BIN_DIR is a macro defined outside this file. The program under test is the copy built
// beside the tests.
std::string Program() { return std::string(TALLWICK_BIN_DIR) + "/tallwick-cli"; }

// The canvas size written into a patched jar's generated class.
std::string CanvasSizeOf(const fs::path& jar) {
  // Reads every entry of the archive so the generated class can be found by its name.
  auto entries = ReadZipEntries(jar.string());
  const auto* fullcn = FindZipEntry(entries, kFullCnEntry);
  // A jar without the generated class, such as one left unchanged, yields "none", so a size
  // comparison fails with a readable value.
  if (fullcn == nullptr) return "none";
  // Casts through uint8_t so bytes above 127 do not turn negative where char is signed.
  auto byte = [&](size_t at) { return static_cast<uint8_t>(fullcn->bytes[at]); };
  // Each dimension is two bytes, high byte first, ending at its offset. For example, 320 is stored
  // as 1 and 64, giving 1*256+64 = 320, while 176 is 0 and 176. That is why a 240x320 phone needs
  // both bytes.
  return std::to_string(byte(CanvasClassTemplate::kWidthOffset - 1) * 256 + byte(CanvasClassTemplate::kWidthOffset)) +
         "x" +
         std::to_string(byte(CanvasClassTemplate::kHeightOffset - 1) * 256 + byte(CanvasClassTemplate::kHeightOffset));
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Maps each path, relative to `folder`, to the file's bytes, so two snapshots of the same folder
  // compare equal exactly when nothing was added, removed or changed.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // Folders are recorded as "<folder>", so a new empty folder also makes the snapshot differ.
    files[e.path().lexically_relative(folder).string()] = e.is_regular_file() ? ReadFile(e.path()) : "<folder>";
  }
  return files;
}

// Splits text into lines without their '\n'. A last line with no newline is still kept, and empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A trailing "\r" stays on the line, because getline splits only at '\n'.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Leftovers of a run beside the user's files: temporaries and journals.
std::set<std::string> Leftovers(const fs::path& folder) {
  // Only the folder's own entries are checked, not its subfolders, so each test case looks at its
  // own folder.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // The run's temporaries and journals are recognised by ".tallwick-" anywhere in the name.
    if (name.find(".tallwick-") != std::string::npos) names.insert(name);
  }
  return names;
}

// A whole file, read in one go (large files in these tests).
std::string ReadWhole(const fs::path& path) {
  // Binary mode, so the bytes read back match the file exactly for comparison.
  std::ifstream in(path, std::ios::binary);
  // The buffer is sized from the file's size first, so the whole file is read with one read call.
  std::string bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The scratch folders of tallwick-cli in this build whose job unpacked an
// archive holding `marker`. Other tests' jobs share the scratch root, so a
// test knows its own jobs by an entry only its archives have, below
// META-INF/ so that the job unpacks it.
std::set<fs::path> ScratchFoldersHolding(const std::string& marker) {
  // The set is empty when no job folder holds the marker. A test uses that to check that its
  // scratch folders were removed.
  std::set<fs::path> folders;
  std::error_code ec;
  // Reads the build's scratch root, "temp" under the binary folder. The error_code form gives an
  // empty loop, not an exception, when the root does not exist yet.
  for (const auto& entry : fs::directory_iterator(fs::path(TALLWICK_BIN_DIR) / "temp", ec)) {
    std::error_code exists_ec;
    // A job's folder is recognised by the "job-" prefix, and it belongs to this test when the
    // unpacked copy under its "temp" holds the marker.
    if (entry.path().filename().string().starts_with("job-") &&
        fs::exists(entry.path() / "temp" / marker, exists_ec)) {
      folders.insert(entry.path());
    }
  }
  return folders;
}

// Adds the entry `marker` to the archive at `path`.
void AddMarker(const fs::path& path, const std::string& marker) {
  // Rewrites the whole archive with the extra entry. The marker's contents do not matter, only its
  // name.
  std::vector<tallwick::testing::ZipEntry> entries = tallwick::testing::ReadZipEntries(path.string());
  entries.push_back({marker, "marker"});
  // ASSERT in a void helper returns only from this helper. The calling test goes on unless it
  // checks for fatal failures.
  ASSERT_TRUE(tallwick::testing::WriteZipEntries(path.string(), entries));
}

// The value of the descriptor's size line, or -1.
int64_t SizeLine(const std::string& descriptor) {
  // rfind takes the last size line, which is the one a rewritten descriptor ends with.
  size_t at = descriptor.rfind("MIDlet-Jar-Size: ");
  // 17 is the length of "MIDlet-Jar-Size: ". stoll stops at the "\r" that ends the line.
  return at == std::string::npos ? -1 : std::stoll(descriptor.substr(at + 17));
}

// A suite big enough that a job on it runs for a while: incompressible
// entries the packing must copy and check, plus a real game's classes.
void WriteLargeJar(const fs::path& path, const std::string& marker) {
  // Starts from a real game's entries so that the job also has canvas classes to patch.
  std::vector<tallwick::testing::ZipEntry> entries =
      tallwick::testing::ReadZipEntries(tallwick::testing::kCanvasGameJar);
  // A fixed starting state makes the block the same bytes on every run.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string block(128 * 1024, '\0');
  // Fills the 128 KiB block eight bytes at a time with the output of a shift-and-xor generator,
  // which deflate cannot shrink.
  for (size_t i = 0; i + 8 <= block.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(&block[i], &state, 8);
  }
  // Together, 48 entries of 128 KiB add 6 MiB, enough for the job to be seen and stopped while it
  // runs.
  for (int i = 0; i < 48; ++i) {
    // Each entry is deflated on its own, so one random block serves them all.
    block[0] = static_cast<char>(i);
    entries.push_back({"data/blob" + std::to_string(i) + ".bin", block});
  }
  // The marker lets ScratchFoldersHolding find the scratch folders of jobs on this jar.
  entries.push_back({marker, "marker"});
  // Writes the archive in one go. A failure stops this helper through ASSERT.
  ASSERT_TRUE(tallwick::testing::WriteZipEntries(path.string(), entries));
}

// Each test gets its own temporary folder, dir_, which holds the settings file, the copied suites
// and the output log of Start.
class CliTest : public ::testing::Test {
 protected:
  // An empty settings file means every run starts from the defaults. It also makes the path that
  // --help prints exist.
  CliTest() { WriteFile(dir_ / "settings.ini", ""); }

  // Starts the program without waiting; its output goes to a file.
  pid_t Start(std::vector<std::string> args, const std::vector<std::string>& environment = {}) {
    // Empties the settings again, because a test may have written others for an earlier run.
    WriteFile(dir_ / "settings.ini", "");
    // Puts the binary path first, as both argv[0] and the spawned path, followed by the test's
    // settings file.
    args.insert(args.begin(), {std::string(TALLWICK_BIN_DIR) + "/tallwick-cli", "--settings",
                               (dir_ / "settings.ini").string()});
    posix_spawn_file_actions_t actions;
    // The file actions apply only in the child. They must be destroyed after the spawn whatever
    // its result.
    posix_spawn_file_actions_init(&actions);
    std::string log = (dir_ / "output.txt").string();
    // stdout of the child goes to output.txt, truncated at each start, so a test reads only this
    // run's output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // stderr is joined onto the same file, so messages from both streams appear in the order they
    // were written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers come from `args`, which outlives the spawn call.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = environment;
    // Copies the test process's environment, so the child sees the same variables after those
    // given.
    for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be the full path built above.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // Waits for the program; its exit status, or 128 + the signal that ended it.
  static int Wait(pid_t pid) {
    int status = 0;
    // -1 when waitpid fails or returns another child.
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }


  // Runs the program with the test's own settings file, in locale `lang`.
  ProgramRun Run(std::vector<std::string> args, const std::string& lang = "C", const std::string& stdout_file = {}) {
    args.insert(args.begin(), {Program(), "--settings", (dir_ / "settings.ini").string()});
    // "NAME=value" sets that variable over LANG=C, to show which one wins.
    std::vector<std::string> env = {lang.find('=') == std::string::npos ? "LANG=" + lang : "LANG=C"};
    if (lang.find('=') != std::string::npos) env.push_back(lang);
    return tallwick::testing::RunProgram(args, env, stdout_file);
  }
  // Copies `from` to `name` inside the test folder, creating any subfolders the name holds, and
  // returns the new path.
  std::string Copy(const std::string& from, const std::string& name) {
    fs::path to = dir_ / name;
    fs::create_directories(to.parent_path());
    // copy_file with default options throws if the target exists. Tests that copy the same name
    // again remove it first.
    fs::copy_file(from, to);
    return to.string();
  }
  // "{d}" stands for the test's folder.
  std::string Sub(std::string text) const {
    for (size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, dir_.path().string());
    return text;
  }
  TempDir dir_;
};

// Each case sets the locale, the settings file and the arguments, then checks stdout, stderr and
// the status. Status 2 marks a refused command line, 1 a run with failed files, and 0 success.
TEST_F(CliTest, CommandLinesGiveTheirOutputErrorsAndStatus) {
  WriteFile(dir_ / "junk.jar", "not a zip");
  WriteFile(dir_ / "game.jad", "MIDlet-Name: Game\n");
  {
    // A central directory header whose signature is off by one byte.
    std::string jar = ReadFile(tallwick::testing::kCanvasGameJar);
    // Finds the last central directory header signature and changes its third byte, so the archive
    // still starts like a zip but fails when its directory is read.
    jar[jar.rfind("PK\x01\x02") + 2] = '\x09';
    WriteFile(dir_ / "damaged.jar", jar);
  }
  // A copy under a backup name, which the program must refuse to patch.
  Copy(tallwick::testing::kCanvasGameJar, "game.jar.bak");
  fs::create_directories(dir_ / "empty");
  // English and Russian forms of the hint that ends every command-line error.
  const std::string kTry = "Try 'tallwick-cli --help' for more information.\n";
  const std::string kTryRu = "Подробности: 'tallwick-cli --help'.\n";
  struct Case {
    std::string lang;
    std::string settings;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"C", "", {}, "", "tallwick-cli: no FILE given\n" + kTry, 2},
      {"ru_RU.UTF-8", "", {}, "", "tallwick-cli: не указан ФАЙЛ\n" + kTryRu, 2},
      {"en_US.UTF-8", "", {"-vq", "x.jar"}, "", "tallwick-cli: options '-v' and '-q' cannot be used together\n" + kTry, 2},
      {"C", "", {"-W", "0", "x.jar"}, "", "tallwick-cli: option '-W' needs a number from 1 to 32767, not '0'\n" + kTry, 2},
      {"C", "", {"--height=40000", "x.jar"}, "",
       "tallwick-cli: option '--height' needs a number from 1 to 32767, not '40000'\n" + kTry, 2},
      {"C", "", {"--bogus", "x.jar"}, "", "tallwick-cli: unknown option '--bogus'\n" + kTry, 2},
      {"C", "", {"--phone", "V", "x.jar"}, "", "tallwick-cli: phone 'V' could be: V180, V3, V300, V500, V600, V220\n" + kTry, 2},
      {"C", "", {"--phone", "N95", "x.jar"}, "", "tallwick-cli: unknown phone 'N95'; see --list-phones\n" + kTry, 2},
      {"C", "", {"--phone", "c380", "-W", "100", "x.jar"}, "",
       "tallwick-cli: options '--phone' and '-W' cannot be used together\n" + kTry, 2},
      {"C", "", {"--version"}, "tallwick-cli 0.1.0\nLicence: none declared yet; all rights reserved by the authors.\n", "", 0},
      {"C", "[Tallwick]\nResW=0\n", {"x.jar"}, "",
       "tallwick-cli: settings file {d}/settings.ini: ResW=0 is outside 1..32767\n" + kTry, 2},
      {"C", "[Tallwick]\nResH=40000\n", {"x.jar"}, "",
       "tallwick-cli: settings file {d}/settings.ini: ResH=40000 is outside 1..32767\n" + kTry, 2},
      {"C",
       "",
       {"{d}/missing.jar", "{d}/junk.jar", "{d}/damaged.jar", "-", "{d}/game.jad", "{d}/game.jar.bak", "{d}/empty",
        "{d}"},
       "0 patched, 0 unchanged, 6 failed\n",
       "tallwick-cli: no archive found in {d}/empty\n"
       "{d}/missing.jar: failed: no such file\n"
       "{d}/junk.jar: failed: not a zip archive\n"
       "{d}/damaged.jar: failed: damaged archive: A central header signature is wrong\n"
       "-: failed: standard input cannot be patched; name a file\n"
       "{d}/game.jad: failed: a descriptor\n"
       "{d}/game.jar.bak: failed: a backup: copy it to a .jar name to patch it\n",
       1},
      {"ru_RU.UTF-8", "", {"{d}/missing.jar"}, "исправлено: 0, без изменений: 0, ошибок: 1\n",
       "{d}/missing.jar: ошибка: нет такого файла\n", 1},
      {"C", "", {"-q", "{d}/fake\n{d}/x.jar: patched\x1b[2K.jar"}, "0 patched, 0 unchanged, 1 failed\n",
       "{d}/fake\\x0a{d}/x.jar: patched\\x1b[2K.jar: failed: no such file\n", 1},
      {"LC_MESSAGES=ru_RU.UTF-8", "", {"-q", "{d}/missing.jar"}, "исправлено: 0, без изменений: 0, ошибок: 1\n",
       "{d}/missing.jar: ошибка: нет такого файла\n", 1},
      {"LC_ALL=ru_RU.UTF-8", "", {"-q", "{d}/missing.jar"}, "исправлено: 0, без изменений: 0, ошибок: 1\n",
       "{d}/missing.jar: ошибка: нет такого файла\n", 1},
      {"C", "", {"--lang", "ru", "-q", "{d}/missing.jar"}, "исправлено: 0, без изменений: 0, ошибок: 1\n",
       "{d}/missing.jar: ошибка: нет такого файла\n", 1},
      {"ru_RU.UTF-8", "", {"--lang=en", "-q", "{d}/missing.jar"}, "0 patched, 0 unchanged, 1 failed\n",
       "{d}/missing.jar: failed: no such file\n", 1},
      {"en_US.UTF-8", "[Tallwick]\nLangFile=\n", {"{d}/missing.jar"}, "исправлено: 0, без изменений: 0, ошибок: 1\n",
       "{d}/missing.jar: ошибка: нет такого файла\n", 1},
      {"C", "", {"--lang", "{d}/none.lng", "x.jar"}, "", "tallwick-cli: language file {d}/none.lng cannot be read\n" + kTry, 2},
  };
  // Cases run in order in one folder. The files made above are shared by all of them.
  for (const Case& c : cases) {
    // The trace names the locale and arguments, so a failure shows which case it came from.
    std::string trace = c.lang;
    for (const std::string& a : c.args) trace += " " + a;
    SCOPED_TRACE(trace);
    // Each case writes its own settings, so one case's ResW, ResH or LangFile does not leak into
    // the next.
    WriteFile(dir_ / "settings.ini", c.settings);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Sub(a));
    ProgramRun run = Run(args, c.lang);
    // Expected texts hold "{d}" too, so they match whatever the temporary folder is called.
    EXPECT_EQ(run.out, Sub(c.out));
    EXPECT_EQ(run.err, Sub(c.err));
    EXPECT_EQ(run.status, c.status);
  }
  // Refused files are left alone.
  EXPECT_EQ(ReadFile(dir_ / "junk.jar"), "not a zip");
  EXPECT_EQ(ReadFile(dir_ / "game.jad"), "MIDlet-Name: Game\n");
  EXPECT_EQ(ReadFile(dir_ / "game.jar.bak"), ReadFile(tallwick::testing::kCanvasGameJar));
}

// The help is checked in both languages for its exit line, its mention of --list-phones and the
// settings path given.
TEST_F(CliTest, HelpFitsEightyColumnsInEitherLanguageAndAFullOutputFails) {
  struct Case {
    std::string lang;
    std::string exit_line;
  };
  for (const Case& c : {Case{"C", "Exit status: 0 all done"}, Case{"ru_RU.UTF-8", "Код выхода: 0 всё сделано"}}) {
    SCOPED_TRACE(c.lang);
    // The settings path appears in the help, so the check uses the test's own file.
    ProgramRun run = Run({"--help"}, c.lang);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr(c.exit_line));
    EXPECT_THAT(run.out, HasSubstr("--list-phones"));
    EXPECT_THAT(run.out, HasSubstr((dir_ / "settings.ini").string()));
    // Every help line must fit 80 columns on a terminal.
    for (const std::string& line : Lines(run.out)) {
      size_t columns = 0;
      // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). A Cyrillic
      // letter is two bytes but one column.
      for (unsigned char ch : line) columns += (ch & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
    }
  }
  // Writes to /dev/full fail, so the program must notice the failed write and return 1 even for
  // --help.
  ProgramRun full = Run({"--help"}, "C", "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_THAT(full.err, HasSubstr("tallwick-cli: cannot write the output: "));
}

// Four copies of one game with three jobs in parallel: the report must still follow the order of
// the arguments.
TEST_F(CliTest, PatchesEveryFileAndReportsEachInTheOrderGiven) {
  std::vector<std::string> jars;
  for (int i = 0; i < 4; ++i) jars.push_back(Copy(tallwick::testing::kCanvasGameJar, "game" + std::to_string(i) + ".jar"));
  jars.push_back(Copy(tallwick::testing::kNokiaGameJar, "nokia.jar"));
  jars.push_back(Copy(tallwick::testing::kPlainAppJar, "plain.jar"));
  ASSERT_TRUE(tallwick::testing::WriteSuiteJar((dir_ / "siemens.jar").string(), kSiemensCanvas));
  jars.push_back((dir_ / "siemens.jar").string());
  // The suites expected to be left unchanged are read first, so the test can prove they are
  // untouched byte for byte.
  std::string plain_before = ReadFile(jars[5]);
  std::string siemens_before = ReadFile(jars[6]);
  std::vector<std::string> args = {"-W", "176", "-H", "208", "-j", "3"};
  args.insert(args.end(), jars.begin(), jars.end());
  // The same path named again must be reported and patched only once. The output has seven file
  // lines, not eight.
  args.push_back(jars[0]);  // named twice, patched once
  ProgramRun run = Run(args);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Sub("{d}/game0.jar: patched, 2 classes retargeted\n"
                         "{d}/game1.jar: patched, 2 classes retargeted\n"
                         "{d}/game2.jar: patched, 2 classes retargeted\n"
                         "{d}/game3.jar: patched, 2 classes retargeted\n"
                         "{d}/nokia.jar: patched, 1 class retargeted, Nokia classes added: Sound, SoundListener, "
                         "DirectGraphics, DirectGraphicsImplemented, DirectUtils, FullCanvas\n"
                         "{d}/plain.jar: unchanged: no class to retarget (it has no canvas)\n"
                         "{d}/siemens.jar: unchanged: no class to retarget "
                         "(its canvas extends com/siemens/mp/color_game/GameCanvas)\n"
                         "5 patched, 2 unchanged, 0 failed\n"));
  // -W 176 -H 208 must land in the generated class as two two-byte values.
  EXPECT_EQ(CanvasSizeOf(jars[0]), "176x208");
  EXPECT_EQ(ReadFile(jars[5]), plain_before);
  EXPECT_EQ(ReadFile(jars[6]), siemens_before);
}

// Checks that -v prints the size and each step, and that -q prints only failures and the totals.
TEST_F(CliTest, VerbosePrintsTheSizeAndStepsQuietOnlyFailures) {
  std::string jar = Copy(tallwick::testing::kCanvasGameJar, "game.jar");
  std::string jad = Copy(tallwick::testing::kCanvasGameJad, "game.jad");
  std::string before = ReadFile(jad);
  // --no-jad and --no-filter keep the descriptor as it was, and --backup leaves a .bak beside the
  // jar.
  ProgramRun verbose = Run({"-v", "--no-jad", "--no-filter", "--backup", jar});
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  // 128x116 is the canvas size the first line reports when no phone or -W/-H is given.
  EXPECT_TRUE(verbose.out.starts_with("canvas size: 128x116\n")) << verbose.out;
  EXPECT_THAT(verbose.out, HasSubstr(jar + ": Extracting files\n"));
  EXPECT_EQ(ReadFile(jad), before);  // neither filtered nor updated
  EXPECT_TRUE(fs::exists(jar + ".bak"));

  // Patches the already patched jar again at another phone's size. A missing file beside it makes
  // the run fail with 1.
  ProgramRun quiet = Run({"-q", "--phone", "c650", jar, (dir_ / "gone.jar").string()});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "1 patched, 0 unchanged, 1 failed\n");
  EXPECT_EQ(quiet.err, Sub("{d}/gone.jar: failed: no such file\n"));
  // The C650 size from PhoneChoosesTheCanvasSize replaces the earlier one.
  EXPECT_EQ(CanvasSizeOf(jar), "128x128");
}

// Each case names its own settings file with --settings after the one Run adds. The test relies on
// the later option being the one used.
TEST_F(CliTest, FirstRunLanguageFollowsTheLocaleUnlessTheSettingsChoseOne) {
  struct Case {
    const char* name;
    std::string settings;
    const char* locale;
    const char* line;
  };
  const Case cases[] = {
      {"no choice, C locale: English", "", "C", "Initializing"},
      {"no choice, Russian locale: built-in texts", "", "ru_RU.UTF-8", "Инициализация"},
      {"empty LangFile holds", "[Tallwick]\nLangFile=\n", "C", "Инициализация"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copy refuses an existing target, so the previous case's jar is removed first.
    fs::remove(dir_ / "game.jar");
    const std::string jar = Copy(tallwick::testing::kCanvasGameJar, "game.jar");
    WriteFile(dir_ / "chosen.ini", c.settings);
    // -v makes the step names appear, so their language can be checked.
    ProgramRun run = Run({"--settings", (dir_ / "chosen.ini").string(), "-v", jar}, c.locale);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(c.line));
  }
}

// Runs with stderr on a terminal. Only a run with neither -q, -v nor --json should draw the bar.
TEST_F(CliTest, AProgressBarOnATerminalOnlyWhenNeitherQuietNorVerbose) {
  struct Case {
    std::string option;
    bool bar;
  };
  // --no-backup stands for a plain run. It gives the case an option without changing what is
  // printed.
  for (const Case& c : {Case{"--no-backup", true}, Case{"-q", false}, Case{"-v", false}, Case{"--json", false}}) {
    SCOPED_TRACE(c.option);
    // The option is part of the jar name, so each case patches its own fresh copy.
    std::string jar = Copy(tallwick::testing::kCanvasGameJar, "bar" + c.option + ".jar");
    ProgramRun run = tallwick::testing::RunProgram(
        {Program(), "--settings", (dir_ / "settings.ini").string(), c.option, jar}, {"LANG=C"}, {},
        tallwick::testing::ErrorStream::kTerminal);
    EXPECT_EQ(run.status, 0);
    // A carriage return followed by "[" is taken as a drawn bar.
    EXPECT_EQ(run.err.find("\r[") != std::string::npos, c.bar) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("\n")));  // the bar is drawn over and cleared, never a line of its own
  }
}

// Phone names are matched without regard to case: "c650", "l6" and "e39" are given in lower case.
TEST_F(CliTest, PhoneChoosesTheCanvasSize) {
  struct Case {
    std::string phone;
    std::string size;
  };
  const Case cases[] = {{"C380", "128x116"}, {"c650", "128x128"}, {"e39", "176x204"}, {"V3", "176x204"},
                        {"l6", "128x142"},   {"E680", "240x320"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    std::string jar = Copy(tallwick::testing::kCanvasGameJar, c.phone + ".jar");
    ProgramRun run = Run({"-q", "--phone", c.phone, jar});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CanvasSizeOf(jar), c.size);
  }
  ProgramRun list = Run({"--list-phones"});
  EXPECT_EQ(list.status, 0);
  // The list prints names in upper case with their sizes in aligned columns.
  EXPECT_THAT(list.out, HasSubstr("C380    128x116\nC650    128x128\n"));
  // An entry whose size is not confirmed is marked with "?" and a note.
  EXPECT_THAT(list.out, HasSubstr("E398    176x204  ? panel 176x220; canvas size not confirmed\n"));
}

// A 320-pixel height needs both operand bytes: the patched games report it
// on the virtual machine, for the MIDP canvas and the game canvas alike.
TEST_F(CliTest, APhoneOf240x320GivesGamesThatSizeOnTheVirtualMachine) {
  // The check on the virtual machine needs Java. Without it the test is skipped, not failed.
  if (!tallwick::testing::kJvmCheckAvailable) GTEST_SKIP() << "no Java";
  struct Case {
    std::string jar;
    std::string canvas;
    std::string chain;
  };
  // One suite derives from the MIDP canvas and one from the game canvas. Each must end up on its
  // own generated class.
  const Case cases[] = {
      {tallwick::testing::kCanvasGameJar, tallwick::testing::kCanvasGameCanvas,
       "com.vavivevad.fullscreen.FullCn,javax.microedition.lcdui.Canvas"},
      {tallwick::testing::kGameCanvasGameJar, tallwick::testing::kGameCanvasGameCanvas,
       "com.vavivevad.fullscreen.FullGc,javax.microedition.lcdui.game.GameCanvas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jar);
    std::string jar = Copy(c.jar, fs::path(c.jar).filename().string());
    // E680 gives 240x320. Both bytes of the height are then non-zero.
    ProgramRun run = Run({"-q", "--phone", "E680", jar});
    ASSERT_EQ(run.status, 0) << run.err;
    ProgramRun inspect = Run({"--inspect", jar});
    // --inspect must recognise the result as the tool's own patch at that size.
    EXPECT_THAT(inspect.out, HasSubstr("  verdict: already patched at 240x320\n"));
    auto command = tallwick::testing::JvmCheckCommand(jar, c.canvas, 240, 320);
    // The class chain expected from the game's canvas up to the standard class it now extends.
    command.insert(command.end(), {"--expect-chain", c.chain});
    std::string output;
    // The command's output is printed on failure to show what the virtual machine reported.
    EXPECT_EQ(tallwick::testing::RunCommand(command, &output), 0) << output;
    EXPECT_THAT(output, HasSubstr("width: 240\nheight: 320\n"));
  }
}

// The lib folder holds jars in several cases and depths, a zip, backups, a descriptor and a text
// file. Only the right suites may be taken.
TEST_F(CliTest, FoldersAreSearchedWithMasksAndNeverYieldBackupsOrDescriptors) {
  for (const char* name : {"lib/a.jar", "lib/B.JAR", "lib/c.zip", "lib/sub/d.jar", "lib/a.jar.bak", "lib/x.JAR.BAK"}) {
    Copy(tallwick::testing::kCanvasGameJar, name);
  }
  Copy(tallwick::testing::kCanvasGameJad, "lib/a.jad");
  WriteFile(dir_ / "lib/notes.txt", "notes");
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> taken;
  };
  // Without -r the subfolder is not searched, and uppercase .JAR is taken by default. --include
  // replaces the default mask set, and --exclude removes by name.
  const Case cases[] = {
      {{}, {"a.jar", "B.JAR"}},
      {{"-r"}, {"a.jar", "B.JAR", "sub/d.jar"}},
      {{"-r", "--exclude", "b*", "--exclude=d.*"}, {"a.jar"}},
      {{"--include", "*.zip", "--include", "*.jar"}, {"a.jar", "B.JAR", "c.zip"}},
      {{"--include", "*"}, {"a.jar", "B.JAR", "c.zip"}},
  };
  auto before = Snapshot(dir_ / "lib");
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    // --dry-run lists what would be patched without writing, so all cases can share one folder.
    std::vector<std::string> args = {"--dry-run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back((dir_ / "lib").string());
    ProgramRun run = Run(args);
    std::set<std::string> taken;
    for (const std::string& line : Lines(run.out)) {
      EXPECT_THAT(line, HasSubstr(": dry run: will be patched"));
      // Each line's path, before the first ": ", is made relative to lib so it compares with the
      // case's names.
      taken.insert(fs::path(line.substr(0, line.find(": "))).lexically_relative(dir_ / "lib").string());
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(".bak")));
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(".BAK")));
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("a.jad")));
  }
  EXPECT_EQ(Snapshot(dir_ / "lib"), before);  // a dry run writes nothing
  // An unmatched "[" is a command-line error, with status 2.
  ProgramRun bad = Run({"--include", "[a", (dir_ / "lib").string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("tallwick-cli: invalid mask: '[a' is an invalid mask"));
}

// The same jar named four ways, plainly, through "." and "..", and through a symlink, must be one
// job. A zip with the same stem shares game.jad and must be refused, not patched at the same time.
TEST_F(CliTest, ArgumentsAreResolvedFirstSoOneFileOrDescriptorIsNeverRaced) {
  std::string jar = Copy(tallwick::testing::kCanvasGameJar, "game.jar");
  Copy(tallwick::testing::kCanvasGameJad, "game.jad");
  std::string zip = Copy(tallwick::testing::kCanvasGameJar, "game.zip");
  std::string zip_before = ReadFile(zip);
  fs::create_directories(dir_ / "sub");
  // A relative symlink target, so the link resolves inside the test folder.
  fs::create_symlink("game.jar", dir_ / "link.jar");
  // -j 4 would let the duplicates run together if they were not merged first.
  ProgramRun run = Run({"-j", "4", jar, Sub("{d}/./game.jar"), Sub("{d}/sub/../game.jar"), Sub("{d}/link.jar"), zip});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Sub("{d}/game.jar: patched, 2 classes retargeted\n1 patched, 0 unchanged, 1 failed\n"));
  EXPECT_EQ(run.err, Sub("{d}/game.zip: failed: shares the descriptor game.jad with {d}/game.jar; "
                         "patch them one at a time\n"));
  EXPECT_EQ(ReadFile(zip), zip_before);
  // Patching through the link must not replace the link itself with a file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.jar"));
  std::string jad = ReadFile(dir_ / "game.jad");
  // The rewritten descriptor ends with the new size and the jar's own name, each line ending in
  // CRLF.
  EXPECT_TRUE(jad.ends_with("MIDlet-Jar-Size: " + std::to_string(fs::file_size(jar)) + "\r\nMIDlet-Jar-URL: game.jar\r\n"))
      << jad;
}

// With -o the patched suites go to the output folder with their relative paths. The sources,
// including the backup option's effect, stay in lib.
TEST_F(CliTest, OutputFolderGetsThePatchedSuitesAndTheOriginalsStay) {
  Copy(tallwick::testing::kCanvasGameJar, "lib/a.jar");
  Copy(tallwick::testing::kCanvasGameJad, "lib/a.jad");
  Copy(tallwick::testing::kNokiaGameJar, "lib/deep/b.jar");
  Copy(tallwick::testing::kPlainAppJar, "lib/deep/p.jar");
  auto before = Snapshot(dir_ / "lib");
  ProgramRun run = Run({"-r", "-o", Sub("{d}/out"), "--backup", Sub("{d}/lib")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Sub("{d}/lib/a.jar: patched, 2 classes retargeted -> {d}/out/a.jar\n"
                         "{d}/lib/deep/b.jar: patched, 1 class retargeted, Nokia classes added: Sound, SoundListener, "
                         "DirectGraphics, DirectGraphicsImplemented, DirectUtils, FullCanvas -> {d}/out/deep/b.jar\n"
                         "{d}/lib/deep/p.jar: unchanged: no class to retarget (it has no canvas)\n"
                         "2 patched, 1 unchanged, 0 failed\n"));
  // Nothing in lib changes, not even a .bak, although --backup was given.
  EXPECT_EQ(Snapshot(dir_ / "lib"), before);
  // 128x116 is the default canvas size, the same as the first line in the verbose test.
  EXPECT_EQ(CanvasSizeOf(dir_ / "out/a.jar"), "128x116");
  EXPECT_THAT(ReadFile(dir_ / "out/a.jad"),
              HasSubstr("MIDlet-Jar-Size: " + std::to_string(fs::file_size(dir_ / "out/a.jar")) + "\r\n"));
  EXPECT_TRUE(fs::exists(dir_ / "out/deep/b.jar"));
  // An unchanged suite is not copied to the output folder.
  EXPECT_FALSE(fs::exists(dir_ / "out/deep/p.jar"));
  EXPECT_FALSE(fs::exists(dir_ / "out/a.jar.bak"));

  // An output folder inside the folder searched is not searched itself.
  ProgramRun inside = Run({"-r", "-q", "-o", Sub("{d}/lib/out"), Sub("{d}/lib")});
  EXPECT_EQ(inside.status, 0) << inside.err;
  inside = Run({"-r", "-o", Sub("{d}/lib/out"), Sub("{d}/lib")});
  // The totals stay those of the three original suites.
  EXPECT_THAT(inside.out, HasSubstr("2 patched, 1 unchanged, 0 failed\n"));
  EXPECT_FALSE(fs::exists(dir_ / "lib/out/out"));

  // Two folders with the same names: the second is refused, not written over the first.
  Copy(tallwick::testing::kCanvasGameJar, "lib2/a.jar");
  // lib/a.jar and lib2/a.jar would both become out2/a.jar. The first in argument order wins.
  ProgramRun twice = Run({"-q", "-o", Sub("{d}/out2"), Sub("{d}/lib"), Sub("{d}/lib2")});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, Sub("{d}/lib2/a.jar: failed: its output {d}/out2/a.jar would also be written for {d}/lib/a.jar\n"));
}

// --inspect reports on each suite and writes nothing. The snapshot of the whole folder must be
// unchanged.
TEST_F(CliTest, InspectTellsWhatPatchingWouldDoAndChangesNothing) {
  std::string game = Copy(tallwick::testing::kCanvasGameJar, "game.jar");
  Copy(tallwick::testing::kCanvasGameJad, "game.jad");
  std::string patched = Copy(tallwick::testing::kCanvasGameJar, "patched.jar");
  // A jar patched beforehand at 176x220, which inspect must recognise.
  ASSERT_EQ(Run({"-q", "-W", "176", "-H", "220", patched}).status, 0);
  ASSERT_TRUE(tallwick::testing::WriteSuiteJar((dir_ / "siemens.jar").string(), kSiemensCanvas));
  // Starts with "PK" but is not an archive.
  WriteFile(dir_ / "junk.jar", "PK junk");
  {
    auto entries = ReadZipEntries(tallwick::testing::kCanvasGameJar);
    // A signature file under META-INF is enough for inspect to report the suite as signed.
    entries.push_back({"META-INF/GAME.SF", "Signature-Version: 1.0\r\n"});
    ASSERT_TRUE(tallwick::testing::WriteZipEntries((dir_ / "signed.jar").string(), entries));
  }
  // Taken before plain.jar is copied by the call below, so that file is added to the snapshot by
  // hand afterwards.
  auto before = Snapshot(dir_.path());
  ProgramRun run =
      Run({"--inspect", game, patched, Sub("{d}/siemens.jar"), Copy(tallwick::testing::kPlainAppJar, "plain.jar"),
           Sub("{d}/junk.jar"), Sub("{d}/signed.jar")});
  // One suite that cannot be patched makes the inspect run return 1 without printing to stderr.
  EXPECT_EQ(run.status, 1);  // the junk cannot be patched
  EXPECT_EQ(run.err, "");
  const std::string expected =
      "{d}/game.jar:\n"
      "  canvas class samples/canvasgame/GameCanvas extends javax/microedition/lcdui/Canvas: will be retargeted\n"
      "  canvas class samples/canvasgame/SplashCanvas extends javax/microedition/lcdui/Canvas: will be retargeted\n"
      "  vendor APIs: none\n"
      "  signed: no\n"
      "  profile: MIDP-2.0, configuration: CLDC-1.1\n"
      "  class-file versions: 45.3\n"
      "  descriptor: MIDlet-Jar-Size 3172, the jar has 6249 bytes\n"
      "  descriptor: MIDlet-Jar-URL http://games.example.com/dl/maze.jar?build=17 does not name game.jar\n"
      "  patched by this tool: no\n"
      "  verdict: will be patched\n"
      "{d}/patched.jar:\n";
  // The first suite's report is checked in full and in its order, up to the start of the next
  // suite's report.
  EXPECT_TRUE(run.out.starts_with(Sub(expected))) << run.out;
  EXPECT_THAT(run.out, HasSubstr("  patched by this tool: yes, 176x220\n  verdict: already patched at 176x220\n"));
  EXPECT_THAT(run.out, HasSubstr("  canvas class samples/canvasgame/GameCanvas extends com/vavivevad/fullscreen/FullCn: "
                                 "on the full-screen canvas already\n"));
  EXPECT_THAT(run.out, HasSubstr(Sub("{d}/signed.jar:\n")));
  EXPECT_THAT(run.out, HasSubstr("  signed: yes\n"));
  EXPECT_THAT(run.out, HasSubstr(Sub("{d}/siemens.jar:\n"
                                     "  canvas class Game extends com/siemens/mp/color_game/GameCanvas: not retargeted\n"
                                     "  vendor APIs: Siemens\n")));
  EXPECT_THAT(run.out, HasSubstr("  descriptor: none\n  patched by this tool: no\n  verdict: nothing to retarget\n"));
  EXPECT_THAT(run.out, HasSubstr(Sub("{d}/plain.jar:\n  no class extends a canvas\n")));
  EXPECT_THAT(run.out, HasSubstr(Sub("{d}/junk.jar:\n  verdict: cannot be patched: not a zip archive\n")));
  // The Copy inside the Run call added plain.jar after the snapshot was taken.
  before["plain.jar"] = ReadFile(tallwick::testing::kPlainAppJar);
  EXPECT_EQ(Snapshot(dir_.path()), before);

  // The real suites: every fact read from the suite itself.
  struct Case {
    std::string jar;
    std::vector<std::string> lines;
  };
  const Case corpus[] = {
      {"cbomber-n7650/cbomber_n7650.jar", {"  vendor APIs: Nokia\n", "  descriptor: size and URL match the jar\n"}},
      {"kalah-7650/Kalah_7650.jar", {"extends com/nokia/mid/ui/FullCanvas: will be retargeted\n", "  verdict: will be patched\n"}},
      {"tetris-n3410/Tetris_N3410.jar", {"  vendor APIs: Nokia\n", "  verdict: will be patched\n"}},
      {"minitruco/miniTruco.jar", {"  profile: MIDP-1.0, configuration: CLDC-1.0\n", "  verdict: will be patched\n"}},
      {"nextcaltrain/NextCaltrain-1.2.jar", {"47.0\n", "  signed: no\n"}},
      {"cbomber-c380/cbomber_c380.jar",
       {"canvas class m extends javax/microedition/lcdui/game/GameCanvas: will be retargeted\n",
        "  verdict: will be patched\n"}},
  };
  for (const Case& c : corpus) {
    SCOPED_TRACE(c.jar);
    // TALLWICK_SOURCE_DIR is a macro defined outside this file, pointing at the sources with their
    // corpus.
    fs::path jar = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus" / c.jar;
    std::string bytes = ReadFile(jar);
    ProgramRun one = Run({"--inspect", jar.string()});
    EXPECT_EQ(one.status, 0) << one.err;
    for (const std::string& line : c.lines) EXPECT_THAT(one.out, HasSubstr(line));
    EXPECT_EQ(ReadFile(jar), bytes);
  }
}

// Restore must put the .bak back, keep the patched jar as .patched, and rewrite the descriptor for
// the old size.
TEST_F(CliTest, RestorePutsTheBackupBackAndNeverLosesTheCurrentJar) {
  struct Case {
    std::string source;
    std::string jad;
  };
  fs::path corpus = fs::path(TALLWICK_SOURCE_DIR) / "tests/corpus";
  const Case cases[] = {{tallwick::testing::kCanvasGameJar, tallwick::testing::kCanvasGameJad},
                        {(corpus / "tetris-n3410/Tetris_N3410.jar").string(), (corpus / "tetris-n3410/Tetris_N3410.jad").string()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The stem names the copies, so the backup and kept names are known in advance.
    std::string name = fs::path(c.source).stem().string();
    std::string jar = Copy(c.source, name + ".jar");
    std::string jad = Copy(c.jad, name + ".jad");
    std::string original = ReadFile(jar);
    // --backup is needed so there is something to restore.
    ASSERT_EQ(Run({"-q", "--backup", "-W", "176", jar}).status, 0);
    std::string patched = ReadFile(jar);
    ASSERT_NE(patched, original);

    ProgramRun run = Run({"--restore", jar});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, jar + ": restored from " + name + ".jar.bak; the patched jar is kept as " + name + ".jar.patched\n");
    EXPECT_EQ(ReadFile(jar), original);
    EXPECT_EQ(ReadFile(jar + ".patched"), patched);
    EXPECT_FALSE(fs::exists(jar + ".bak"));
    // The descriptor's size line follows the restored jar.
    EXPECT_THAT(ReadFile(jad), HasSubstr("MIDlet-Jar-Size: " + std::to_string(original.size()) + "\r\n"));

    // No backup: refused. A kept name already taken: refused, nothing moves.
    ProgramRun again = Run({"--restore", jar});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, jar + ": failed: no backup " + name + ".jar.bak to restore\n");
    // A new .bak exists, but the .patched from the first restore is still there. The restore is
    // refused before anything moves.
    WriteFile(jar + ".bak", "older");
    ProgramRun taken = Run({"--restore", jar});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err, jar + ": failed: " + jar + ".patched already exists; move it away first\n");
    EXPECT_EQ(ReadFile(jar), original);
    EXPECT_EQ(ReadFile(jar + ".bak"), "older");
  }
}

// --json prints one object per line, in argument order even with two jobs, and nothing on stderr,
// even for a failed file.
TEST_F(CliTest, JsonGivesOneObjectPerFileForScripts) {
  std::string game = Copy(tallwick::testing::kCanvasGameJar, "game.jar");
  Copy(tallwick::testing::kCanvasGameJad, "game.jad");
  std::string nokia = Copy(tallwick::testing::kNokiaGameJar, "nokia.jar");
  std::string plain = Copy(tallwick::testing::kPlainAppJar, "plain.jar");
  // The last path holds an escape byte, which must reach the output only in escaped form.
  ProgramRun run = Run({"--json", "-j", "2", "--phone", "C650", game, nokia, plain, Sub("{d}/gone\x1b.jar")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines = Lines(run.out);
  // Four files give exactly four lines. No totals line is printed in this mode.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  std::vector<nlohmann::json> objects;
  for (const std::string& line : lines) objects.push_back(nlohmann::json::parse(line));
  EXPECT_EQ(objects[0]["path"], game);
  EXPECT_EQ(objects[0]["status"], "patched");
  EXPECT_EQ(objects[0]["classes_retargeted"], 2);
  EXPECT_EQ(objects[0]["descriptor"], "updated");
  EXPECT_EQ(objects[0]["size"], "128x128");
  // The second suite's descriptor did not exist, so it is reported as created.
  EXPECT_EQ(objects[1]["nokia_classes_added"], true);
  EXPECT_EQ(objects[1]["descriptor"], "created");
  EXPECT_EQ(objects[2]["status"], "unchanged");
  EXPECT_EQ(objects[2]["reason"], "it has no canvas");
  EXPECT_EQ(objects[3]["status"], "failed");
  EXPECT_EQ(objects[3]["reason"], "no such file");
  // Parsing undoes the escape, so the name compares equal to what was given.
  EXPECT_EQ(objects[3]["path"], Sub("{d}/gone\x1b.jar"));  // escaped by the library, read back whole
  EXPECT_THAT(run.out, Not(HasSubstr("\x1b")));

  // game.jar was just patched at C650's size, so inspect reports it as already patched.
  ProgramRun inspect = Run({"--inspect", "--json", game});
  nlohmann::json object = nlohmann::json::parse(inspect.out);
  EXPECT_EQ(object["verdict"], "already patched at 128x128");
  EXPECT_EQ(object["canvases"].size(), 2u);
  EXPECT_EQ(object["descriptor"]["size_matches"], true);
}

// The program runs as an unprivileged user, so the permission bits apply even when the tests run
// as root.
TEST_F(CliTest, RefusedPathsAndASharedFailureAreNamedOnce) {
  fs::permissions(dir_.path(), fs::perms::all);  // the unprivileged user gets in
  Copy(tallwick::testing::kCanvasGameJar, "ro/game.jar");
  Copy(tallwick::testing::kCanvasGameJar, "secret.jar");
  // ro can be read and entered but not written, so its jar cannot be replaced.
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // secret.jar has no permissions at all, so it cannot be read.
  fs::permissions(dir_ / "secret.jar", fs::perms::none);
  fs::permissions(dir_ / "settings.ini", fs::perms::all);
  fs::create_directories(dir_ / "cache");
  fs::permissions(dir_ / "cache", fs::perms::all);
  WriteFile(dir_ / "not-a-folder", "");
  // Runs the program inside RunUnprivilegedStatus. The status, stdout and stderr come back through
  // a report file.
  auto run_as_user = [&](const std::vector<std::string>& env, ProgramRun& run) {
    // The child reports through a file: its memory is its own.
    fs::path report = dir_ / "cache" / "report";
    int status = tallwick::testing::RunUnprivilegedStatus([&] {
      ProgramRun r = tallwick::testing::RunProgram(
          {Program(), "--settings", (dir_ / "settings.ini").string(), Sub("{d}/ro/game.jar"), Sub("{d}/secret.jar")},
          env);
      // 0x1f separates stdout from stderr, after the status line.
      WriteFile(report, std::to_string(r.status) + "\n" + r.out + "\x1f" + r.err);
      return 0;
    });
    // A non-zero status here means the child itself failed, not the program.
    ASSERT_EQ(status, 0);
    std::string text = ReadFile(report);
    size_t nl = text.find('\n');
    size_t sep = text.find('\x1f');
    run.status = std::stoi(text.substr(0, nl));
    // stdout lies between the first newline and the separator.
    run.out = text.substr(nl + 1, sep - nl - 1);
    run.err = text.substr(sep + 1);
  };
  ProgramRun refused;
  // The cache variables point the scratch folder at a writable place, so only the two paths are
  // refused.
  run_as_user({"LANG=C", "XDG_CACHE_HOME=" + Sub("{d}/cache"), "HOME=" + Sub("{d}/cache")}, refused);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, Sub("{d}/ro/game.jar: failed: permission denied: {d}/ro\n"
                             "{d}/secret.jar: failed: permission denied: {d}/secret.jar\n"));
  ProgramRun no_scratch;
  // A plain file where the cache folder should be, so the scratch folder cannot be made.
  run_as_user({"LANG=C", "XDG_CACHE_HOME=" + Sub("{d}/not-a-folder"), "HOME=" + Sub("{d}/not-a-folder")}, no_scratch);
  EXPECT_EQ(no_scratch.status, 1);
  EXPECT_EQ(no_scratch.out, "");
  EXPECT_THAT(no_scratch.err, ::testing::StartsWith(Sub("tallwick-cli: the scratch folder {d}/not-a-folder/tallwick/temp cannot be made: ")));
  // Scratch failure is reported once for the run, not once per file.
  EXPECT_EQ(Lines(no_scratch.err).size(), 1u) << no_scratch.err;
}

// Without its engine libraries beside it, the program says so once and touches no file.
TEST_F(CliTest, MissingEnginesAreNamedOnceBeforeAnyFile) {
  // The program alone in a folder of its own, with its English texts.
  fs::create_directories(dir_ / "prog");
  fs::copy_file(Program(), dir_ / "prog/tallwick-cli");
  // The language file is copied so the message is the English text, not a missing-text fallback.
  fs::copy_file(std::string(TALLWICK_BIN_DIR) + "/english.lng", dir_ / "prog/english.lng");
  std::string a = Copy(tallwick::testing::kCanvasGameJar, "a.jar");
  std::string b = Copy(tallwick::testing::kCanvasGameJar, "b.jar");
  ProgramRun run = tallwick::testing::RunProgram(
      {(dir_ / "prog/tallwick-cli").string(), "--settings", (dir_ / "settings.ini").string(), a, b}, {"LANG=C"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, Sub("tallwick-cli: the engine libraries UnzEngine.so and ZipEngine.so were not found beside "
                         "{d}/prog\n"));
  // The first jar is still byte for byte the original.
  EXPECT_EQ(ReadFile(a), ReadFile(tallwick::testing::kCanvasGameJar));
}

// A run killed at each step of the replacement leaves the pair either old or
// finishable; the next run in that folder finishes it and leaves nothing.
TEST_F(CliTest, ARunKilledAtEachReplacementStepIsFinishedByTheNextRun) {
  // `point` names a step of the replacement. The two flags say which of jar and descriptor have
  // already been replaced when the run is killed there.
  struct Case {
    std::string point;
    bool jar_replaced;         // when killed
    bool descriptor_replaced;  // when killed
  };
  const Case cases[] = {
      {"bak-copy", false, false},       {"new-copy", false, false},        {"jar-rename", false, false},
      {"descriptor-rename", true, false}, {"journal-removal", true, true},
  };
  // Every case starts from this descriptor, so a replaced one is told apart by comparison.
  const std::string original_jad = ReadFile(tallwick::testing::kCanvasGameJad);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    // Each step gets its own folder, since leftovers are looked for per folder.
    fs::path folder = dir_ / c.point;
    fs::create_directory(folder);
    std::string jar = Copy(tallwick::testing::kCanvasGameJar, c.point + "/game.jar");
    // The marker holds the temporary folder's name and the step, so scratch folders of other tests
    // and cases do not match.
    const std::string marker = "META-INF/marker/" + dir_.path().filename().string() + "-" + c.point;
    AddMarker(jar, marker);
    const std::string original_jar = ReadFile(jar);
    std::string jad = Copy(tallwick::testing::kCanvasGameJad, c.point + "/game.jad");
    std::string other = Copy(tallwick::testing::kPlainAppJar, c.point + "/other.jar");
    // TALLWICK_TEST_STOP_AT asks the program to stop at that step. The test then expects it to end
    // by SIGKILL.
    pid_t pid = Start({"--backup", jar}, {"TALLWICK_TEST_STOP_AT=" + c.point});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    EXPECT_EQ(ReadFile(jar) != original_jar, c.jar_replaced);
    EXPECT_EQ(ReadFile(jad) != original_jad, c.descriptor_replaced);
    // A killed run must leave something beside the files, from which the next run finishes or
    // undoes it.
    EXPECT_FALSE(Leftovers(folder).empty());
    // Only a kill during the backup copy leaves no backup.
    EXPECT_EQ(fs::exists(jar + ".bak"), c.point != "bak-copy");

    // Patching another file in the same folder must first settle what the killed run left.
    ProgramRun next = Run({"-q", other});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Leftovers(folder), std::set<std::string>{});
    std::string descriptor = ReadFile(jad);
    // A replaced jar means the run is carried forward, so the descriptor must follow the new jar.
    // Otherwise both must be back to the original.
    if (c.jar_replaced) {
      EXPECT_EQ(SizeLine(descriptor), static_cast<int64_t>(fs::file_size(jar)));
      EXPECT_TRUE(descriptor.ends_with("MIDlet-Jar-URL: game.jar\r\n"));
    } else {
      EXPECT_EQ(ReadFile(jar), original_jar);
      EXPECT_EQ(descriptor, original_jad);
    }
    // A backup, whenever one exists, must be the original jar.
    if (fs::exists(jar + ".bak")) {
      EXPECT_EQ(ReadFile(jar + ".bak"), original_jar);
    }
    // The killed run's scratch folder is gone too.
    EXPECT_EQ(ScratchFoldersHolding(marker), std::set<fs::path>{});
  }
}

// Ctrl-C or SIGTERM: the running job puts everything back and the program
// ends with the shell's status for the signal.
TEST_F(CliTest, AStopSignalPutsEverythingBackAndEndsWithItsStatus) {
  // The large jar keeps the job busy long enough to signal it mid-run.
  fs::path big = dir_ / "big.jar";
  // Marker named after the temporary folder, so only this test's jobs match.
  const std::string marker = "META-INF/marker/" + dir_.path().filename().string();
  WriteLargeJar(big, marker);
  const std::string original = ReadWhole(big);
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    // -j 1 runs one job at a time. The second path must never be started once the signal has
    // arrived.
    pid_t pid = Start({"-j", "1", big.string(), big.string() + "-never-started.jar"});
    ASSERT_GT(pid, 0);
    // Wait until the job works in its scratch folder.
    std::optional<fs::path> scratch;
    // Polls for up to 6000 × 5 ms = 30 s until the job has unpacked the marker into its scratch
    // folder.
    for (int i = 0; i < 6000 && !scratch; ++i) {
      for (const fs::path& folder : ScratchFoldersHolding(marker)) scratch = folder;
      if (!scratch) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(scratch.has_value());
    // Sent only once the job works in its scratch folder, so the test sees the running job
    // stopped, not a run that had not started.
    ASSERT_EQ(::kill(pid, signal_number), 0);
    EXPECT_EQ(Wait(pid), 128 + signal_number);
    std::string output = ReadFile(dir_ / "output.txt");
    // Start sends both streams to output.txt, so this one file holds the report.
    EXPECT_THAT(output, HasSubstr(big.string() + ": failed: stopped\n"));
    EXPECT_THAT(output, Not(HasSubstr("never-started")));
    // The jar must be back to its original bytes after the stop.
    EXPECT_EQ(ReadWhole(big), original);
    EXPECT_EQ(Leftovers(dir_.path()), std::set<std::string>{});
    // The scratch folder the job used is removed by the stopped run itself.
    EXPECT_FALSE(fs::exists(*scratch));
  }
}

// SIGKILL cannot be caught: what the run leaves is at most one partial file
// beside the jar and its scratch folder, and the next run removes both.
TEST_F(CliTest, WhatAKilledRunLeavesTheNextRunRemoves) {
  fs::path big = dir_ / "big.jar";
  const std::string marker = "META-INF/marker/" + dir_.path().filename().string();
  WriteLargeJar(big, marker);
  const std::string original = ReadWhole(big);
  std::string other = Copy(tallwick::testing::kPlainAppJar, "other.jar");
  // --backup adds a copy step, so a partial file may exist beside the jar when the kill comes.
  pid_t pid = Start({"--backup", big.string()});
  ASSERT_GT(pid, 0);
  // Killed while the backup is copied, when a partial file exists beside the
  // jar, or at the latest once the job works in its scratch folder.
  for (int i = 0; i < 30000 && Leftovers(dir_.path()).empty() && ScratchFoldersHolding(marker).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  EXPECT_EQ(Wait(pid), 128 + SIGKILL);
  // At most one partial file, and the jar itself is untouched.
  EXPECT_LE(Leftovers(dir_.path()).size(), 1u);
  EXPECT_EQ(ReadWhole(big), original);

  // A run on another file in the same folder must remove both the partial file and the scratch
  // folder.
  ProgramRun next = Run({"-q", other});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Leftovers(dir_.path()), std::set<std::string>{});
  EXPECT_EQ(ReadWhole(big), original);
  // The killed run's scratch folder, found by its marker, is gone.
  EXPECT_EQ(ScratchFoldersHolding(marker), std::set<fs::path>{});
}

}  // namespace
}  // namespace tallwick
