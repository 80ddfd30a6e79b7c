// The rules that keep the options dialog's two resolution edits to a whole
// number from 1 to 255. Plain text in, plain text out, so the dialog and its
// tests share them without a screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallwick::app {

inline constexpr int32_t kResMin = 1;
inline constexpr int32_t kResMax = 255;

// Reads an edit's integer: leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X". At least one
// digit and nothing after the digits. Values past the 64-bit range saturate,
// so a huge number still reads as "above 255".
std::optional<int64_t> ReadEditInteger(std::string_view text);

// The text an edit holds after a change to `text`: empty stays empty, above
// 255 gives "255", below 1 or not an integer gives "1". A replaced text is
// validated once more, which leaves it as it is.
std::string ValidateResEdit(std::string_view text);

// The text an edit holds when the dialog is closed with OK: empty or not an
// integer gives the default, below 1 gives "1", above 255 gives "255".
std::string ValidateResOnOk(std::string_view text, int32_t default_value);

// The setting an edit stands for after ValidateResOnOk.
int32_t ResValueOnOk(std::string_view text, int32_t default_value);

}  // namespace tallwick::app
