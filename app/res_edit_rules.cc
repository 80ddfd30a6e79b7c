/*
 * Parses the text of a resolution edit into a saturating 64-bit integer and clamps it to
 * kResMin..kResMax in two ways. ValidateResEdit applies while the user types, and ValidateResOnOk
 * applies when the dialog is accepted. ResValueOnOk reads the text validated on OK back as the
 * setting.
 */
#include "app/res_edit_rules.h"

#include <limits>

namespace tallwick::app {
namespace {

// Returns -1 for any character that is not a digit of the base; for example, 'a' in base 10 has
// the value 10, which is not below 10, so it gives -1.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

std::optional<int64_t> ReadEditInteger(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int base = 10;
  std::string_view rest = text.substr(pos);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    pos += 2;
  } else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    base = 16;
    pos += 1;
  }
  if (pos == text.size()) return std::nullopt;
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    int digit = DigitValue(text[pos], base);
    if (digit < 0) return std::nullopt;
    // Pins to kLimit exactly when magnitude * base + digit would pass it, and once pinned, every
    // later digit keeps it there, so nothing overflows.
    magnitude = magnitude > (kLimit - digit) / base ? kLimit : magnitude * base + digit;
  }
  int64_t value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

std::string ValidateResEdit(std::string_view text) {
  if (text.empty()) return std::string(text);
  std::string result(text);
  std::optional<int64_t> value = ReadEditInteger(result);
  if (value && *value > kResMax) {
    result = std::to_string(kResMax);
    value = kResMax;
  }
  // For example, "0" and "abc" both become "1", while "300" has already become "255" above and
  // passes this check unchanged.
  if (!value || *value < kResMin) result = std::to_string(kResMin);
  return result;
}

std::string ValidateResOnOk(std::string_view text, int32_t default_value) {
  if (text.empty()) return std::to_string(default_value);
  std::optional<int64_t> value = ReadEditInteger(text);
  if (!value) return std::to_string(default_value);
  if (*value < kResMin) return std::to_string(kResMin);
  if (*value > kResMax) return std::to_string(kResMax);
  return std::string(text);
}

int32_t ResValueOnOk(std::string_view text, int32_t default_value) {
  // Every text ValidateResOnOk returns reads as an integer in range.
  return static_cast<int32_t>(*ReadEditInteger(ValidateResOnOk(text, default_value)));
}

}  // namespace tallwick::app
