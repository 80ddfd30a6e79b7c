// Names from archives as messages show them.
#include "archive/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tallwick::archive {
namespace {

// Each row pairs raw archive bytes with their display. Control characters, including one encoded
// in UTF-8, and malformed, stray or overlong bytes become \xNN escapes, while well-formed
// multibyte characters pass unchanged.
TEST(ShownName, EscapesControlCharactersAndCutsLongNames) {
  struct Case {
    const char* row;
    std::string text;
    // The shown column is the result at kShownNameLimit. A cut never splits a unit: limit−2 n's
    // plus one escape (four shown characters, limit+2 in all) keep only the n's, followed by
    // "...".
    std::string shown;
  } cases[] = {
      {"plain", "a/Game.class", "a/Game.class"},
      {"empty", "", ""},
      {"escape sequence", "\x1b[2J", "\\x1b[2J"},
      {"bell, tab, line breaks", "a\a\t\r\nb", "a\\x07\\x09\\x0d\\x0ab"},
      {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"UTF-8 kept", "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"C1 control in UTF-8", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
      {"stray bytes", "\xe9t\xc3", "\\xe9t\\xc3"},
      {"overlong encoding", "\xc0\xaf", "\\xc0\\xaf"},
      {"cut at the limit", std::string(kShownNameLimit + 1, 'n'), std::string(kShownNameLimit, 'n') + "..."},
      {"exactly the limit", std::string(kShownNameLimit, 'n'), std::string(kShownNameLimit, 'n')},
      {"never inside an escape", std::string(kShownNameLimit - 2, 'n') + "\x1b", std::string(kShownNameLimit - 2, 'n') + "..."},
      {"never inside a character", std::string(kShownNameLimit - 1, 'n') + "\xc3\xbc",
       std::string(kShownNameLimit - 1, 'n') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(ShownText(c.text, kShownNameLimit), c.shown);
    // ShownName takes no limit, yet on every row it equals the limited ShownText output wrapped in
    // single quotes.
    EXPECT_EQ(ShownName(c.text), "'" + c.shown + "'");
    // Shown twice is shown once: a message may pass through more than one layer.
    EXPECT_EQ(ShownText(ShownText(c.text, kShownNameLimit), kShownNameLimit + 3), c.shown);
  }
}

}  // namespace
}  // namespace tallwick::archive
