// tallwick-cli as a user runs it: result lines, the summary, exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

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

class CliTest : public ::testing::Test {
 protected:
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
  EXPECT_THAT(output, HasSubstr(jars[4] + ": patched, 1 class retargeted, Nokia classes added\n"));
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
    const std::string jar = (dir_ / "plain.jar").string();
    fs::remove(jar);
    Copy(tallwick::testing::kPlainAppJar, "plain.jar");
    WriteFile(dir_ / "chosen.ini", c.settings);
    setenv("LC_ALL", c.locale, 1);
    std::string output;
    EXPECT_EQ(RunCommand({std::string(TALLWICK_BIN_DIR) + "/tallwick-cli", "--settings",
                          (dir_ / "chosen.ini").string(), "-v", jar},
                         &output),
              0)
        << output;
    unsetenv("LC_ALL");
    EXPECT_THAT(output, HasSubstr(c.line));
  }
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

}  // namespace
}  // namespace tallwick
