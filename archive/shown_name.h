// How names and texts that come from an archive appear in messages. Entry
// names are bytes chosen by whoever made the archive: printed raw, ESC, BEL or
// line breaks would drive the user's terminal and could fake result lines,
// and a name of thousands of bytes would bury the message. Header-only so
// that the engine libraries, the archive component and the patch job share
// one rule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallwick::archive {

// Names longer than this many shown bytes are cut and end in "...".
inline constexpr size_t kShownNameLimit = 200;
// Whole message texts from an engine are cut at this many shown bytes.
inline constexpr size_t kShownTextLimit = 2048;

namespace shown_detail {

inline void AppendEscape(std::string& out, uint8_t byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Length of the well-formed UTF-8 sequence at `at`, or 0.
inline size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace shown_detail

// `text` with every control character (C0, DEL, and the C1 range U+0080 to
// U+009F) and every byte that is not part of well-formed UTF-8 written as a
// \xNN escape of its bytes, cut after `limit` shown bytes (never inside an
// escape or a character) with "..." appended.
inline std::string ShownText(std::string_view text, size_t limit = kShownTextLimit) {
  std::string out;
  out.reserve(std::min(text.size(), limit) + 8);
  size_t at = 0;
  while (at < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[at]);
    std::string piece;
    size_t used = 1;
    if (lead < 0x20 || lead == 0x7F) {
      shown_detail::AppendEscape(piece, lead);
    } else if (lead < 0x80) {
      piece.push_back(static_cast<char>(lead));
    } else if (size_t length = shown_detail::Utf8Length(text, at); length == 0) {
      shown_detail::AppendEscape(piece, lead);
    } else {
      used = length;
      const bool c1 = length == 2 && lead == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0;
      if (c1) {
        shown_detail::AppendEscape(piece, lead);
        shown_detail::AppendEscape(piece, static_cast<uint8_t>(text[at + 1]));
      } else {
        piece.assign(text.substr(at, length));
      }
    }
    if (out.size() + piece.size() > limit) {
      out += "...";
      return out;
    }
    out += piece;
    at += used;
  }
  return out;
}

// An entry name for a message: escaped and cut as above, in single quotes.
inline std::string ShownName(std::string_view name) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "'" + text.
  std::string quoted = "'";
  quoted += ShownText(name, kShownNameLimit);
  quoted += '\'';
  return quoted;
}

}  // namespace tallwick::archive
