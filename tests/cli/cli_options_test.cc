/*
 * Checks ParseCommandLine, which turns an argument list into a ParseResult holding either
 * CliOptions or a usage error. Errors are rendered through UsageErrorText with default TLangTexts,
 * so the expected messages are the built-in texts. The tests cover long and short spellings,
 * attached and separate values, unset defaults, mode switches and each kind of rejected usage.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "cli/texts.h"

namespace tallwick::cli {
namespace {

TEST(CliOptions, ReadsEveryOptionInBothForms) {
  // Mixes every spelling: separate values (-W 176), --name=value, values glued to a short flag
  // (-j2, -oout), bundled flags (-rv), a repeated --include that appends, and -- after which
  // -b.jar counts as a file.
  ParseResult r = ParseCommandLine({"-W", "176", "--height=32767", "--no-backup", "--nokia", "--no-jad", "--filter",
                                    "--settings", "my.ini", "-j2", "-rv", "--include", "*.jar", "--include=*.zip",
                                    "--exclude", "old*", "-oout", "--lang", "en", "a.jar", "--", "-b.jar"});
  // On failure the error is printed in its built-in wording, so the broken argument shows in the
  // test log.
  ASSERT_TRUE(r.ok()) << UsageErrorText(config::TLangTexts(), r.error);
  const CliOptions& o = r.options;
  EXPECT_EQ(o.width, 176);
  EXPECT_EQ(o.height, 32767);
  EXPECT_EQ(o.backup, false);
  EXPECT_EQ(o.nokia, true);
  EXPECT_EQ(o.jad, false);
  EXPECT_EQ(o.filter, true);
  EXPECT_EQ(o.settings_file, "my.ini");
  EXPECT_EQ(o.jobs, 2);
  EXPECT_TRUE(o.recursive);
  EXPECT_EQ(o.verbosity, Verbosity::kVerbose);
  EXPECT_EQ(o.include, (std::vector<std::string>{"*.jar", "*.zip"}));
  EXPECT_EQ(o.exclude, (std::vector<std::string>{"old*"}));
  EXPECT_EQ(o.output_dir, "out");
  EXPECT_EQ(o.lang, "en");
  EXPECT_EQ(o.files, (std::vector<std::string>{"a.jar", "-b.jar"}));
}

TEST(CliOptions, ModesAndUnsetOptions) {
  ParseResult r = ParseCommandLine({"game.jar"});
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.options.width.has_value());
  EXPECT_FALSE(r.options.backup.has_value());
  // Zero is what an unset jobs count reads as; an explicit -j 0 is rejected in the next test.
  EXPECT_EQ(r.options.jobs, 0);
  EXPECT_EQ(r.options.verbosity, Verbosity::kNormal);
  EXPECT_EQ(r.options.mode, Mode::kPatch);
  EXPECT_EQ(ParseCommandLine({"--inspect", "a.jar"}).options.mode, Mode::kInspect);
  EXPECT_EQ(ParseCommandLine({"--restore", "a.jar"}).options.mode, Mode::kRestore);
  // These pass without any file, whereas an empty list fails with the missing-file error.
  EXPECT_TRUE(ParseCommandLine({"--list-phones"}).ok());
  EXPECT_TRUE(ParseCommandLine({"--help"}).options.help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).ok());
  // A lone dash is kept as a file name rather than read as an option.
  EXPECT_EQ(ParseCommandLine({"-"}).options.files, std::vector<std::string>{"-"});
}

TEST(CliOptions, RejectsBadUsageWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Ranges are inclusive (1 to 32767 for sizes, 1 to 256 for jobs), a bundled -vx reports only the
  // unknown letter, and each clashing pair names both options.
  const Case cases[] = {
      {{}, "не указан ФАЙЛ"},
      {{"-W", "0", "a.jar"}, "параметру '-W' нужно число от 1 до 32767, а не '0'"},
      {{"--width=32768", "a.jar"}, "параметру '--width' нужно число от 1 до 32767, а не '32768'"},
      {{"-H", "12x", "a.jar"}, "параметру '-H' нужно число от 1 до 32767, а не '12x'"},
      {{"a.jar", "--height"}, "параметру '--height' нужно значение"},
      {{"-j", "0", "a.jar"}, "параметру '-j' нужно число от 1 до 256, а не '0'"},
      {{"--frobnicate", "a.jar"}, "неизвестный параметр '--frobnicate'"},
      {{"-vx", "a.jar"}, "неизвестный параметр '-x'"},
      {{"--backup=yes", "a.jar"}, "параметр '--backup' не принимает значения"},
      {{"-qv", "a.jar"}, "параметры '-q' и '-v' несовместимы"},
      {{"--inspect", "--restore", "a.jar"}, "параметры '--inspect' и '--restore' несовместимы"},
      {{"--json", "--verbose", "a.jar"}, "параметры '--json' и '--verbose' несовместимы"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(UsageErrorText(config::TLangTexts(), ParseCommandLine(c.args).error), c.error);
  }
}

}  // namespace
}  // namespace tallwick::cli
