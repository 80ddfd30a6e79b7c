// Wildcard masks for file names: `*`, `?` and bracketed sets.
//
// Names are compared byte by byte. Only the ASCII letters a to z fold case;
// every other byte, including each byte of a UTF-8 sequence, is a literal
// element of its own and must be equal. A `?` or a set therefore matches one
// byte, not one UTF-8 character.
#pragma once

#include <bitset>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tallwick {

// Raised when a mask breaks the mask rules; the text is
// "'<mask>' is an invalid mask at (<1-based position>)".
class EMaskException : public std::runtime_error {
 public:
  EMaskException(std::string_view mask, int position);
  int position() const { return position_; }

 private:
  int position_;
};

class TMask {
 public:
  // More skip elements than this make a mask invalid.
  static constexpr int kMaxSkipElements = 30;

  // Parses `mask`; raises EMaskException when it is invalid.
  explicit TMask(std::string_view mask);

  bool Matches(std::string_view name) const;

  const std::string& text() const { return text_; }

 private:
  enum class Kind { kLiteral, kAnyChar, kSet, kEnd };
  struct Element {
    Kind kind = Kind::kLiteral;
    bool skip = false;          // preceded by one or more `*`
    unsigned char literal = 0;  // upper-cased, for kLiteral
    std::bitset<256> set;       // upper-cased members, negation already applied
  };

  static Element MakeElement(Kind kind);
  // Whether `element` matches at `pos` of `name` (the end element only at the end).
  static bool MatchesAt(const Element& element, std::string_view name, size_t pos);

  std::string text_;
  std::vector<Element> elements_;
};

}  // namespace tallwick
