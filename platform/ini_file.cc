/*
 * Holds an INI file as a list of lines, each kept as its text plus its own line end, with a UTF-8
 * byte-order mark held apart, so Serialize rebuilds the parsed bytes exactly until an edit is
 * made. Reads find the first matching section header, then scan only the lines up to the next
 * header for the key. WriteString edits the same line list in place. ReadIniFile and
 * WriteIniString join this to the disk: one read, one edit, then a whole-file atomic replace.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/ascii_case.h"
#include "platform/atomic_file.h"

namespace tallwick::platform {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The name of a section header line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  // A header may be indented and may carry text after its closing bracket: "  [ Main ] ;x" gives
  // "Main". Without a closing bracket the rest of the line is the name.
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  size_t close = line.find(']');
  if (close != std::string_view::npos) line = line.substr(0, close);
  return Trim(line);
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

// Splits a key line; comments (";") and lines without "=" are not key lines.
std::optional<KeyLine> SplitKeyLine(std::string_view line) {
  std::string_view trimmed = Trim(line);
  // Headers are excluded even when they hold an equals sign, so "[a=b]" is never a key line.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // Only the key is trimmed here: " Key = v " gives key "Key" and value " v ", which ReadString
  // trims later.
  return KeyLine{Trim(trimmed.substr(0, eq)), trimmed.substr(eq + 1)};
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::optional<uint32_t> ParseDigits(std::string_view digits, unsigned base, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') {
      d = static_cast<unsigned>(AsciiLower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + d;
    // Checking after every digit keeps value at most limit before the next multiply, so at most
    // 0xFFFFFFFF * 16 + 15 is ever computed, which fits in 64 bits.
    if (value > limit) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  bool negative = false;
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  bool hex = false;
  if (!rest.empty() && rest.front() == '$') {
    hex = true;
    rest.remove_prefix(1);
  } else if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    rest.remove_prefix(2);
  }
  if (hex) {
    std::optional<uint32_t> bits = ParseDigits(rest, 16, 0xFFFFFFFFull);
    if (!bits) return std::nullopt;
    // Hexadecimal gives the 32-bit pattern; the sign then applies to it.
    uint32_t pattern = negative ? 0u - *bits : *bits;
    return static_cast<int32_t>(pattern);
  }
  // The negative limit is one larger, so "-2147483648" is accepted while "2147483648" is not.
  uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  std::optional<uint32_t> magnitude = ParseDigits(rest, 10, limit);
  if (!magnitude) return std::nullopt;
  int64_t value = negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
  return static_cast<int32_t>(value);
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    doc.bom_ = std::string(kUtf8Bom);
    bytes.remove_prefix(kUtf8Bom.size());
  }
  while (!bytes.empty()) {
    size_t lf = bytes.find('\n');
    Line line;
    // A last line without LF keeps an empty ending, and text ending in LF adds no empty line after
    // it, so such text serializes back unchanged.
    if (lf == std::string_view::npos) {
      line.text = std::string(bytes);
      bytes = {};
    } else {
      std::string_view text = bytes.substr(0, lf);
      // Only a CR directly before the LF moves into the ending; a CR anywhere else stays in the
      // text.
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        line.ending = "\r\n";
      } else {
        line.ending = "\n";
      }
      line.text = std::string(text);
      bytes.remove_prefix(lf + 1);
    }
    doc.lines_.push_back(std::move(line));
  }
  return doc;
}

std::optional<size_t> IniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::optional<std::string_view> name = SectionName(lines_[i].text);
    if (name && EqualsIgnoreCase(*name, section)) return i;
  }
  return std::nullopt;
}

size_t IniDocument::SectionEnd(size_t section_line) const {
  // Stops at the next header line, or at the end of the document for the last section.
  size_t i = section_line + 1;
  while (i < lines_.size() && !SectionName(lines_[i].text)) ++i;
  return i;
}

std::optional<size_t> IniDocument::FindKey(size_t section_line, std::string_view key) const {
  size_t end = SectionEnd(section_line);
  // The first matching key wins; later duplicates in the same section are never read or replaced.
  for (size_t i = section_line + 1; i < end; ++i) {
    std::optional<KeyLine> kl = SplitKeyLine(lines_[i].text);
    if (kl && EqualsIgnoreCase(kl->key, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::ReadString(std::string_view section,
                                                   std::string_view key) const {
  std::optional<size_t> s = FindSection(section);
  if (!s) return std::nullopt;
  std::optional<size_t> k = FindKey(*s, key);
  if (!k) return std::nullopt;
  // FindKey only returns lines that SplitKeyLine accepts, so the optional dereferenced here is
  // always set.
  std::string_view value = Trim(SplitKeyLine(lines_[*k].text)->value);
  // Both ends must carry the same mark: "'a'" gives a, while a lone quotation mark or mismatched
  // marks stay as written.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (value.size() > kIniMaxValueBytes) value = value.substr(0, kIniMaxValueBytes);
  return std::string(value);
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view default_value) const {
  std::optional<std::string> value = ReadString(section, key);
  return value ? *value : std::string(default_value);
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t default_value) const {
  std::optional<std::string> value = ReadString(section, key);
  if (!value) return default_value;
  std::optional<int32_t> number = ParseIniInteger(*value);
  return number ? *number : default_value;
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key,
                           bool default_value) const {
  // The default becomes 1 or 0 so that a missing or unparsable value falls through ReadInteger to
  // it; a stored "2" or "$FF" reads as true.
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

bool IniDocument::HasSection(std::string_view section) const {
  return FindSection(section).has_value();
}

std::string IniDocument::NewLineEnding() const {
  for (const Line& line : lines_) {
    if (!line.ending.empty()) return line.ending;
  }
  // The first line that has an ending decides for the whole document; an empty document, or one of
  // a single unterminated line, gets LF.
  return "\n";
}

bool IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  std::string_view trimmed_section = Trim(section);
  std::string_view trimmed_key = Trim(key);
  // Each rejected case would change how the line reads back: a ']' ends the header early, '=' in
  // the key splits it in the wrong place, a leading ';' or '[' makes a comment or header, and a
  // line break starts a new line.
  if (trimmed_section.empty() || trimmed_key.empty() || HasLineBreak(section) ||
      HasLineBreak(key) || HasLineBreak(value) || section.find(']') != std::string_view::npos ||
      key.find('=') != std::string_view::npos || trimmed_key.front() == ';' ||
      trimmed_key.front() == '[') {
    return false;
  }
  std::string key_line = std::string(key) + "=" + std::string(value);
  std::string ending = NewLineEnding();

  std::optional<size_t> s = FindSection(section);
  if (!s) {
    if (!lines_.empty()) {
      // The old last line gets an ending first, or the new header would be joined onto it; a blank
      // line separates the sections unless the last line is blank already.
      if (lines_.back().ending.empty()) lines_.back().ending = ending;
      if (!Trim(lines_.back().text).empty()) lines_.push_back({"", ending});
    }
    lines_.push_back({"[" + std::string(section) + "]", ending});
    lines_.push_back({std::move(key_line), ending});
    return true;
  }
  if (std::optional<size_t> k = FindKey(*s, key)) {
    // Only the text is replaced; the line keeps its own ending.
    lines_[*k].text = std::move(key_line);
    return true;
  }
  size_t after = *s;
  // Trailing blank lines of the section stay below the new key: for lines "[A]", "x=1", "", "[B]",
  // the key goes in after "x=1", at index 2. A section holding only blank lines gets the key
  // straight after its header.
  for (size_t i = *s + 1; i < SectionEnd(*s); ++i) {
    if (!Trim(lines_[i].text).empty()) after = i;
  }
  // Only the document's last line can have an empty ending, and it needs one before another line
  // can follow it.
  if (lines_[after].ending.empty()) lines_[after].ending = ending;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                Line{std::move(key_line), ending});
  return true;
}

std::string IniDocument::Serialize() const {
  std::string out = bom_;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.ending;
  }
  return out;
}

IniDocument ReadIniFile(const std::filesystem::path& path) {
  std::optional<std::string> bytes = TryReadWholeFile(path);
  return bytes ? IniDocument::Parse(*bytes) : IniDocument();
}

bool WriteIniString(const std::filesystem::path& path, std::string_view section,
                    std::string_view key, std::string_view value) {
  std::optional<std::string> bytes = TryReadWholeFile(path);
  if (!bytes) {
    // Only a file that is not there may start from nothing; one that cannot be
    // read must not be replaced by a file holding just this key.
    struct stat st {};
    // errno is read only after stat fails, so it is stat's own code; a path that exists but could
    // not be read, or any other stat error, returns false before anything is written.
    if (::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return false;
    bytes.emplace();
  }
  IniDocument doc = IniDocument::Parse(*bytes);
  if (!doc.WriteString(section, key, value)) return false;
  return WriteFileAtomically(path, doc.Serialize());
}

}  // namespace tallwick::platform
