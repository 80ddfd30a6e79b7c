#include "store/mask.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace tallwick {
namespace {

struct MatchCase {
  const char* mask;
  const char* name;
  bool matches;
};

TEST(Mask, MatchesTable) {
  const MatchCase cases[] = {
      {"*.*", "README", false},
      {"*.*", "README.txt", true},
      {"*.*", ".hidden", true},
      {"*.lng", "Russian.LNG", true},
      {"*.lng", "Russian.lngx", false},
      {"*.class", "Game.CLASS", true},
      {"*.class", "Game.class.bak", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"**", "x", true},
      {"", "", true},
      {"", "a", false},
      {"a*?", "a", true},
      {"a*?", "abc", true},
      {"a*?", "b", false},
      {"*?", "", true},
      {"*??", "", false},
      {"*??", "x", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"ABC", "abc", true},
      {"abc", "ABD", false},
      {"[abc]x", "Bx", true},
      {"[abc]x", "dx", false},
      {"[!abc]x", "dx", true},
      {"[!abc]x", "Ax", false},
      {"[!abc]", "", false},
      {"[a-c]*", "C.txt", true},
      {"[a-c]*", "d.txt", false},
      {"[A-C]", "b", true},
      {"[z-a]", "m", false},
      {"[*?]", "?", true},
      {"[*?]", "x", false},
      {"*a*b", "xxaxxb", true},
      {"*a*b", "xxbxxa", false},
      {"*ab", "aab", true},
      {"*ab", "abab", true},
      {"a*b*c", "abbbc", true},
      {"a*b*c", "acb", false},
      {"*.tar.gz", "x.tar.tar.gz", true},
      {"*x", "", false},
      // UTF-8: each byte is its own element, and only ASCII letters fold case.
      {"\xC3\xA4*", "\xC3\xA4" "b", true},
      {"\xC3\xA4", "\xC3\x84", false},
      {"?.txt", "\xC3\xA4.txt", false},
      {"??.txt", "\xC3\xA4.txt", true},
      {"*\xC3\xA9.class", "Caf\xC3\xA9.CLASS", true},
      {"[\xC3]*", "\xC3\xA4", true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string("mask '") + c.mask + "' name '" + c.name + "'");
    EXPECT_EQ(TMask(c.mask).Matches(c.name), c.matches);
  }
}

struct InvalidCase {
  std::string mask;
  int position;
};

TEST(Mask, InvalidMasksRaiseWithPosition) {
  const InvalidCase cases[] = {
      {"[", 2},        // not closed: found at the end
      {"[a", 3},
      {"x[ab", 5},
      {"[]", 2},       // empty
      {"[!]", 3},
      {"[-a]", 2},     // hyphen with nothing before it
      {"[a-c-e]", 5},  // a range is over, so this hyphen has nothing before it
      {"[a-]", 4},     // a range without its last character
      {"a[b-", 5},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(c.mask);
    try {
      TMask mask(c.mask);
      ADD_FAILURE() << "no error";
    } catch (const EMaskException& e) {
      EXPECT_EQ(e.position(), c.position);
      EXPECT_EQ(std::string(e.what()), "'" + c.mask + "' is an invalid mask at (" + std::to_string(c.position) + ")");
    }
  }
}

TEST(Mask, ThirtySkipElementsAtMost) {
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "*a";
  EXPECT_NO_THROW(TMask{thirty});
  EXPECT_TRUE(TMask(thirty).Matches(std::string(30, 'a')));
  EXPECT_TRUE(TMask(thirty + "x").Matches(std::string(30, 'a') + "x"));

  // The 31st may be a character element or the end of the mask.
  try {
    TMask mask(thirty + "*a");
    ADD_FAILURE() << "no error";
  } catch (const EMaskException& e) {
    EXPECT_EQ(e.position(), 62);  // the 31st `a`
  }
  EXPECT_THROW(TMask{thirty + "*"}, EMaskException);
  // Stars in a row count once.
  EXPECT_NO_THROW(TMask{"**a**a" + thirty.substr(4)});
}

// A mask written as a regular expression over the same small alphabet, as an
// independent reference for the matcher's backtracking.
std::string ToRegex(const std::string& mask) {
  std::string re;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '*') {
      re += ".*";
    } else if (c == '?') {
      if (i == 0 || mask[i - 1] != '*') re += ".";
    } else if (c == '[') {
      const size_t close = mask.find(']', i);
      std::string body = mask.substr(i + 1, close - i - 1);
      if (!body.empty() && body[0] == '!') body[0] = '^';
      re += "[" + body + "]";
      i = close;
    } else {
      re += c;
    }
  }
  return re;
}

TEST(Mask, AgreesWithAReferenceOnRandomMasks) {
  const char* pieces[] = {"a", "b", "B", "*", "?", "[ab]", "[!a]", "[a-b]", "."};
  const char name_chars[] = {'a', 'b', 'A', 'B', '.'};
  std::mt19937 rng(12345);
  for (int round = 0; round < 1000; ++round) {
    std::string mask;
    const int mask_len = static_cast<int>(rng() % 7);
    for (int i = 0; i < mask_len; ++i) mask += pieces[rng() % std::size(pieces)];
    std::string name;
    const int name_len = static_cast<int>(rng() % 8);
    for (int i = 0; i < name_len; ++i) name += name_chars[rng() % std::size(name_chars)];

    SCOPED_TRACE("mask '" + mask + "' name '" + name + "'");
    // The reference reads a literal dot as "[.]" so that it stays literal.
    std::string literal_dots;
    for (char c : mask) literal_dots += c == '.' ? std::string("[.]") : std::string(1, c);
    const std::regex reference(ToRegex(literal_dots), std::regex::icase);
    EXPECT_EQ(TMask(mask).Matches(name), std::regex_match(name, reference));
  }
}

}  // namespace
}  // namespace tallwick
