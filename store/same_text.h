// Comparison of names without regard to letter case, for UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace tallwick {

// Lower-case form of a code point for the scripts names are written in
// (Latin with its Western and Central European letters, Greek, Cyrillic);
// other code points are returned unchanged. Independent of the process
// locale so that a name matches the same way on every machine.
char32_t FoldCase(char32_t c);

// True when `a` and `b` are equal once letter case is folded. Bytes that are
// not valid UTF-8 are compared as they are.
bool SameText(std::string_view a, std::string_view b);

}  // namespace tallwick
