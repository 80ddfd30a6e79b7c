#include "store/same_text.h"

#include <gtest/gtest.h>

namespace tallwick {
namespace {

TEST(SameTextTest, FoldsLetterCaseOfTheSupportedScripts) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Nokia.zip", "NOKIA.ZIP", true},
      {"Nokia.zip", "nOkIa.ZiP", true},
      {"Nokia.zip", "Nokia.zi", false},
      {"Nokia.zip", "Nokia.zip ", false},
      {"", "", true},
      {"a", "", false},
      {"ÀÉÎÕÜ", "àéîõü", true},
      {"×", "÷", false},                  // not a letter pair
      {"ŁÓDŹ", "łódź", true},             // Latin Extended-A, both parities
      {"ΑΒΓΩ", "αβγω", true},
      {"ЁЛКА", "ёлка", true},
      {"Привет", "пРИВЕТ", true},
      {"Ґ", "ґ", true},
      {"Ā", "ā", true},
      {"İ", "i", false},                  // language-dependent: left alone
      {"\xC3", "\xC3", true},             // cut sequence compared as bytes
      {"\xC3", "\xC3\xA0", false},
      {"\xFF" "A", "\xFF" "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(SameText(c.a, c.b), c.same);
    EXPECT_EQ(SameText(c.b, c.a), c.same);
  }
}

TEST(SameTextTest, RawBytesNeverMatchTheCodePointTheyLookLike) {
  // Latin-1 byte 0xC0 alone is not "À" (U+00C0) in UTF-8.
  EXPECT_FALSE(SameText("\xC0", "À"));
  EXPECT_FALSE(SameText("\xE0", "à"));
}

}  // namespace
}  // namespace tallwick
