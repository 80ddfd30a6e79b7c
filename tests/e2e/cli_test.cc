// tallwick-cli as a user runs it: result lines, the summary, exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "midlet_fixtures.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_files.h"

namespace tallwick {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using tallwick::testing::ReadFile;
using tallwick::testing::RunCommand;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// Leftovers of a run beside the user's files: temporaries and journals.
std::set<std::string> Leftovers(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.find(".tallwick-") != std::string::npos) names.insert(name);
  }
  return names;
}

// A whole file, read in one go (large files in these tests).
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The scratch folders of tallwick-cli in this build whose job unpacked an
// archive holding `marker`. Other tests' jobs share the scratch root, so a
// test knows its own jobs by an entry only its archives have, below
// META-INF/ so that the job unpacks it.
std::set<fs::path> ScratchFoldersHolding(const std::string& marker) {
  std::set<fs::path> folders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(TALLWICK_BIN_DIR) / "temp", ec)) {
    std::error_code exists_ec;
    if (entry.path().filename().string().starts_with("job-") &&
        fs::exists(entry.path() / "temp" / marker, exists_ec)) {
      folders.insert(entry.path());
    }
  }
  return folders;
}

// Adds the entry `marker` to the archive at `path`.
void AddMarker(const fs::path& path, const std::string& marker) {
  std::vector<tallwick::testing::ZipEntry> entries = tallwick::testing::ReadZipEntries(path.string());
  entries.push_back({marker, "marker"});
  ASSERT_TRUE(tallwick::testing::WriteZipEntries(path.string(), entries));
}

// The value of the descriptor's size line, or -1.
int64_t SizeLine(const std::string& descriptor) {
  size_t at = descriptor.rfind("MIDlet-Jar-Size: ");
  return at == std::string::npos ? -1 : std::stoll(descriptor.substr(at + 17));
}

// A suite big enough that a job on it runs for a while: incompressible
// entries the packing must copy and check, plus a real game's classes.
void WriteLargeJar(const fs::path& path, const std::string& marker) {
  std::vector<tallwick::testing::ZipEntry> entries =
      tallwick::testing::ReadZipEntries(tallwick::testing::kCanvasGameJar);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string block(128 * 1024, '\0');
  for (size_t i = 0; i + 8 <= block.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(&block[i], &state, 8);
  }
  for (int i = 0; i < 48; ++i) {
    // Each entry is deflated on its own, so one random block serves them all.
    block[0] = static_cast<char>(i);
    entries.push_back({"data/blob" + std::to_string(i) + ".bin", block});
  }
  entries.push_back({marker, "marker"});
  ASSERT_TRUE(tallwick::testing::WriteZipEntries(path.string(), entries));
}

class CliTest : public ::testing::Test {
 protected:
  // Starts the program without waiting; its output goes to a file.
  pid_t Start(std::vector<std::string> args, const std::vector<std::string>& environment = {}) {
    WriteFile(dir_ / "settings.ini", "");
    args.insert(args.begin(), {std::string(TALLWICK_BIN_DIR) + "/tallwick-cli", "--settings",
                               (dir_ / "settings.ini").string()});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = (dir_ / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = environment;
    for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // Waits for the program; its exit status, or 128 + the signal that ended it.
  static int Wait(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Runs the program with an empty settings file of the test's own.
  int Run(std::vector<std::string> args, std::string* output) {
    WriteFile(dir_ / "settings.ini", "");
    args.insert(args.begin(), {std::string(TALLWICK_BIN_DIR) + "/tallwick-cli", "--settings",
                               (dir_ / "settings.ini").string()});
    return RunCommand(args, output);
  }
  std::string Copy(const std::string& from, const std::string& name) {
    fs::path to = dir_ / name;
    fs::copy_file(from, to);
    return to.string();
  }
  TempDir dir_;
};

TEST_F(CliTest, PatchesEveryFileAndReportsEachWithASummary) {
  std::vector<std::string> jars;
  for (int i = 0; i < 4; ++i) jars.push_back(Copy(tallwick::testing::kCanvasGameJar, "game" + std::to_string(i) + ".jar"));
  jars.push_back(Copy(tallwick::testing::kNokiaGameJar, "nokia.jar"));
  std::vector<std::string> args = {"-W", "176", "-H", "208", "-j", "2"};
  args.insert(args.end(), jars.begin(), jars.end());
  args.push_back(jars[0]);  // named twice, patched once
  std::string output;
  EXPECT_EQ(Run(args, &output), 0) << output;
  for (int i = 0; i < 4; ++i) {
    EXPECT_THAT(output, HasSubstr(jars[i] + ": patched, 2 classes retargeted\n"));
  }
  EXPECT_THAT(output, HasSubstr(jars[4] + ": patched, 1 class retargeted, Nokia classes added: Sound, SoundListener, "
                                          "DirectGraphics, DirectGraphicsImplemented, DirectUtils, FullCanvas\n"));
  EXPECT_TRUE(output.ends_with("5 patched, 0 failed\n")) << output;
  auto canvas = tallwick::testing::ReadZipEntries(jars[0]);
  const auto* fullcn = tallwick::testing::FindZipEntry(canvas, "com/vavivevad/fullscreen/FullCn.class");
  ASSERT_NE(fullcn, nullptr);
  EXPECT_EQ(static_cast<uint8_t>(fullcn->bytes[263]), 176);
  EXPECT_EQ(static_cast<uint8_t>(fullcn->bytes[305]), 208);
}

TEST_F(CliTest, AFailureGivesItsReasonAndExitStatusOne) {
  std::string good = Copy(tallwick::testing::kPlainAppJar, "plain.jar");
  WriteFile(dir_ / "junk.jar", "not a zip");
  std::string output;
  EXPECT_EQ(Run({"-q", good, (dir_ / "junk.jar").string(), (dir_ / "missing.jar").string()}, &output), 1);
  // Quiet: only the failures and the summary.
  EXPECT_THAT(output, Not(HasSubstr("plain.jar: patched")));
  EXPECT_THAT(output, HasSubstr((dir_ / "junk.jar").string() + ": failed: This archive is not a valid Zip archive\n"));
  EXPECT_THAT(output, HasSubstr((dir_ / "missing.jar").string() + ": failed: "));
  EXPECT_THAT(output, HasSubstr("1 patched, 2 failed\n"));
  EXPECT_EQ(ReadFile(dir_ / "junk.jar"), "not a zip");
}

TEST_F(CliTest, VerboseShowsTheJobsLinesAndOptionsOverrideTheSettings) {
  std::string jar = Copy(tallwick::testing::kPlainAppJar, "plain.jar");
  std::string jad = Copy(tallwick::testing::kPlainAppJad, "plain.jad");
  std::string before = ReadFile(jad);
  std::string output;
  EXPECT_EQ(Run({"-v", "--no-jad", "--no-filter", "--backup", jar}, &output), 0) << output;
  EXPECT_THAT(output, HasSubstr(jar + ": "));
  EXPECT_GT(std::count(output.begin(), output.end(), '\n'), 8) << output;
  EXPECT_EQ(ReadFile(jad), before);  // neither filtered nor updated
  EXPECT_TRUE(fs::exists(jar + ".bak"));
}

TEST_F(CliTest, UsageErrorsHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {{}, 2, "tallwick-cli: no FILE given\n"},
      {{"-W", "300", "a.jar"}, 2, "option '-W' needs a number from 1 to 255, not '300'"},
      {{"--bogus", "a.jar"}, 2, "unknown option '--bogus'"},
      {{"--help"}, 0, "usage: tallwick-cli [options] FILE..."},
      {{"--version"}, 0, "tallwick-cli "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string output;
    EXPECT_EQ(Run(c.args, &output), c.status);
    EXPECT_THAT(output, HasSubstr(c.text));
  }
  std::string output;
  EXPECT_EQ(RunCommand({std::string(TALLWICK_BIN_DIR) + "/tallwick-cli", "--settings", "/nonexistent.ini", "a.jar"},
                       &output),
            2);
  EXPECT_THAT(output, HasSubstr("settings file '/nonexistent.ini' not found"));
}

// A run killed at each step of the replacement leaves the pair either old or
// finishable; the next run in that folder finishes it and leaves nothing.
TEST_F(CliTest, ARunKilledAtEachReplacementStepIsFinishedByTheNextRun) {
  struct Case {
    std::string point;
    bool jar_replaced;         // when killed
    bool descriptor_replaced;  // when killed
  };
  const Case cases[] = {
      {"bak-copy", false, false},       {"new-copy", false, false},        {"jar-rename", false, false},
      {"descriptor-rename", true, false}, {"journal-removal", true, true},
  };
  const std::string original_jad = ReadFile(tallwick::testing::kCanvasGameJad);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    fs::path folder = dir_ / c.point;
    fs::create_directory(folder);
    std::string jar = Copy(tallwick::testing::kCanvasGameJar, c.point + "/game.jar");
    const std::string marker = "META-INF/marker/" + dir_.path().filename().string() + "-" + c.point;
    AddMarker(jar, marker);
    const std::string original_jar = ReadFile(jar);
    std::string jad = Copy(tallwick::testing::kCanvasGameJad, c.point + "/game.jad");
    std::string other = Copy(tallwick::testing::kPlainAppJar, c.point + "/other.jar");
    pid_t pid = Start({"--backup", jar}, {"TALLWICK_TEST_STOP_AT=" + c.point});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    EXPECT_EQ(ReadFile(jar) != original_jar, c.jar_replaced);
    EXPECT_EQ(ReadFile(jad) != original_jad, c.descriptor_replaced);
    EXPECT_FALSE(Leftovers(folder).empty());
    EXPECT_EQ(fs::exists(jar + ".bak"), c.point != "bak-copy");

    std::string output;
    EXPECT_EQ(Run({"-q", other}, &output), 0) << output;
    EXPECT_EQ(Leftovers(folder), std::set<std::string>{});
    std::string descriptor = ReadFile(jad);
    if (c.jar_replaced) {
      EXPECT_EQ(SizeLine(descriptor), static_cast<int64_t>(fs::file_size(jar)));
      EXPECT_TRUE(descriptor.ends_with("MIDlet-Jar-URL: game.jar\r\n"));
    } else {
      EXPECT_EQ(ReadFile(jar), original_jar);
      EXPECT_EQ(descriptor, original_jad);
    }
    if (fs::exists(jar + ".bak")) {
      EXPECT_EQ(ReadFile(jar + ".bak"), original_jar);
    }
    EXPECT_EQ(ScratchFoldersHolding(marker), std::set<fs::path>{});
  }
}

// Ctrl-C or SIGTERM: the running job puts everything back and the program
// ends with the shell's status for the signal.
TEST_F(CliTest, AStopSignalPutsEverythingBackAndEndsWithItsStatus) {
  fs::path big = dir_ / "big.jar";
  const std::string marker = "META-INF/marker/" + dir_.path().filename().string();
  WriteLargeJar(big, marker);
  const std::string original = ReadWhole(big);
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    pid_t pid = Start({"-j", "1", big.string(), big.string() + "-never-started.jar"});
    ASSERT_GT(pid, 0);
    // Wait until the job works in its scratch folder.
    std::optional<fs::path> scratch;
    for (int i = 0; i < 6000 && !scratch; ++i) {
      for (const fs::path& folder : ScratchFoldersHolding(marker)) scratch = folder;
      if (!scratch) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(scratch.has_value());
    ASSERT_EQ(::kill(pid, signal_number), 0);
    EXPECT_EQ(Wait(pid), 128 + signal_number);
    std::string output = ReadFile(dir_ / "output.txt");
    EXPECT_THAT(output, HasSubstr(big.string() + ": failed: stopped\n"));
    EXPECT_THAT(output, Not(HasSubstr("never-started")));
    EXPECT_EQ(ReadWhole(big), original);
    EXPECT_EQ(Leftovers(dir_.path()), std::set<std::string>{});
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
  pid_t pid = Start({"--backup", big.string()});
  ASSERT_GT(pid, 0);
  // Killed while the backup is copied, when a partial file exists beside the
  // jar, or at the latest once the job works in its scratch folder.
  for (int i = 0; i < 30000 && Leftovers(dir_.path()).empty() && ScratchFoldersHolding(marker).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  EXPECT_EQ(Wait(pid), 128 + SIGKILL);
  EXPECT_LE(Leftovers(dir_.path()).size(), 1u);
  EXPECT_EQ(ReadWhole(big), original);

  std::string output;
  EXPECT_EQ(Run({"-q", other}, &output), 0) << output;
  EXPECT_EQ(Leftovers(dir_.path()), std::set<std::string>{});
  EXPECT_EQ(ReadWhole(big), original);
  EXPECT_EQ(ScratchFoldersHolding(marker), std::set<fs::path>{});
}

}  // namespace
}  // namespace tallwick
