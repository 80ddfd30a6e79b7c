#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace tallwick::cli {
namespace {

TEST(CliOptions, ReadsEveryOptionInBothForms) {
  ParseResult r = ParseCommandLine({"-W", "176", "--height=208", "--no-backup", "--nokia", "--no-jad",
                                    "--filter", "--settings", "my.ini", "-j2", "-v", "a.jar", "--", "-b.jar"});
  ASSERT_TRUE(r.ok()) << r.error;
  const CliOptions& o = r.options;
  EXPECT_EQ(o.width, 176);
  EXPECT_EQ(o.height, 208);
  EXPECT_EQ(o.backup, false);
  EXPECT_EQ(o.nokia, true);
  EXPECT_EQ(o.jad, false);
  EXPECT_EQ(o.filter, true);
  EXPECT_EQ(o.settings_file, "my.ini");
  EXPECT_EQ(o.jobs, 2);
  EXPECT_EQ(o.verbosity, Verbosity::kVerbose);
  EXPECT_EQ(o.files, (std::vector<std::string>{"a.jar", "-b.jar"}));
}

TEST(CliOptions, LeavesUnsetOptionsToTheSettings) {
  ParseResult r = ParseCommandLine({"game.jar"});
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.options.width.has_value());
  EXPECT_FALSE(r.options.backup.has_value());
  EXPECT_EQ(r.options.jobs, 0);
  EXPECT_EQ(r.options.verbosity, Verbosity::kNormal);
}

TEST(CliOptions, HelpAndVersionNeedNoFile) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).options.help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).ok());
}

TEST(CliOptions, RejectsBadUsageWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{}, "no FILE given"},
      {{"-W", "0", "a.jar"}, "option '-W' needs a number from 1 to 255, not '0'"},
      {{"--width=256", "a.jar"}, "option '--width' needs a number from 1 to 255, not '256'"},
      {{"-H", "12x", "a.jar"}, "option '-H' needs a number from 1 to 255, not '12x'"},
      {{"a.jar", "--height"}, "option '--height' needs a value"},
      {{"-j", "0", "a.jar"}, "option '-j' needs a number from 1 to 256, not '0'"},
      {{"--frobnicate", "a.jar"}, "unknown option '--frobnicate'"},
      {{"--backup=yes", "a.jar"}, "option '--backup' takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(ParseCommandLine(c.args).error, c.error);
  }
}

}  // namespace
}  // namespace tallwick::cli
