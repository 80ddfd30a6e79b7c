/*
 * Checks the edit-field rules for res values. ReadEditInteger turns typed text into an optional
 * number. ValidateResEdit rewrites the text after each change. ValidateResOnOk and ResValueOnOk
 * give the final text and value when the dialog is confirmed with a default. All three keep a
 * value inside 1 to 255.
 */
#include "app/res_edit_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tallwick::app {
namespace {

TEST(ReadEditIntegerTest, ReadsDecimalAndHexForms) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // Leading blanks are allowed but trailing ones are not. A sign may come before a hex prefix ($,
  // x, X, 0x or 0X), so "-x10" reads as -16. A sign or prefix with no digits reads as nothing, and
  // a number too large to hold saturates to INT64_MAX.
  const Case cases[] = {
      {"128", 128},   {"  7", 7},      {"+12", 12},  {"-5", -5},    {"$FF", 255},
      {"$ff", 255},   {"x10", 16},     {"X1f", 31},  {"0x1", 1},    {"0XA", 10},
      {"-x10", -16},  {"007", 7},      {"", std::nullopt},          {"-", std::nullopt},
      {"+", std::nullopt},             {"$", std::nullopt},         {"0x", std::nullopt},
      {"a", std::nullopt},             {"12 ", std::nullopt},       {"1a", std::nullopt},
      {"$G", std::nullopt},            {"- 1", std::nullopt},       {"0b1", std::nullopt},
      {"99999999999999999999999", INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadEditInteger(c.text), c.value);
  }
}

TEST(ResEditRulesTest, ValidationOnChange) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Empty text stays empty. Text below 1 or unreadable becomes "1", and text above 255 becomes
  // "255". In-range text is kept exactly as typed, so "$FF" survives, while "$1FF" (511) becomes
  // "255" and "1 " (unreadable because of its trailing blank) becomes "1".
  const Case cases[] = {
      {"", ""},       {"0", "1"},     {"3", "3"},     {"30", "30"},   {"300", "255"},
      {"255", "255"}, {"256", "255"}, {"a", "1"},     {"-", "1"},     {"-1", "1"},
      {"$FF", "$FF"}, {"$1FF", "255"}, {"x0", "1"},   {"1 ", "1"},    {"1000", "255"},
      {"2147483647", "255"}, {"-2147483648", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string once = ValidateResEdit(c.text);
    EXPECT_EQ(once, c.result);
    // The replacement is a change of its own and must leave itself alone.
    EXPECT_EQ(ValidateResEdit(once), once);
  }
}

TEST(ResEditRulesTest, ValidationOnOk) {
  struct Case {
    const char* text;
    int32_t default_value;
    const char* result;
    int32_t value;
  };
  // Empty or unreadable text takes the default as both text and value. Out-of-range text is
  // clamped as on change. Readable hex text is kept as typed while its value is decoded: "x10"
  // stays and yields 16.
  const Case cases[] = {
      {"", 128, "128", 128}, {"", 116, "116", 116}, {"0", 128, "1", 1},     {"-7", 116, "1", 1},
      {"300", 128, "255", 255}, {"q", 128, "128", 128}, {"q", 116, "116", 116},
      {"$FF", 116, "$FF", 255}, {"x10", 128, "x10", 16}, {"200", 116, "200", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " default " + std::to_string(c.default_value));
    EXPECT_EQ(ValidateResOnOk(c.text, c.default_value), c.result);
    EXPECT_EQ(ResValueOnOk(c.text, c.default_value), c.value);
  }
}

}  // namespace
}  // namespace tallwick::app
