// Private-profile (INI) files: section header lines "[Name]", key lines
// "Key=Value", everything else kept as it is. Section and key names match
// without regard to ASCII letter case. Settings, language files and the
// language dialog all read and write through this one layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallwick::platform {

// A value read by key is cut to this many bytes.
inline constexpr size_t kIniMaxValueBytes = 2047;

// Reads an integer the way settings files hold them: decimal with an optional
// sign, hexadecimal after "$", or after "0x"/"0X" when the text is longer
// than two characters. Hexadecimal takes up to 32 bits (so "$FFFFFFFF" is -1).
// nullopt for anything else, including values outside 32 bits.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// One INI file in memory. Parsing keeps every byte: Serialize() of an
// unedited document gives back the bytes it was parsed from.
class IniDocument {
 public:
  IniDocument() = default;
  // Lines end at LF or CR LF; a UTF-8 byte-order mark at the start is kept
  // aside, so the first section is still found.
  static IniDocument Parse(std::string_view bytes);

  // The value of `key` in the first section named `section`, or nullopt when
  // either is missing. Surrounding blanks are removed, then one pair of
  // double or single quotation marks enclosing the whole value, then the
  // value is cut to kIniMaxValueBytes.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // ParseIniInteger of the value; `default_value` when missing or unreadable.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t default_value) const;
  // Any non-zero integer is true.
  bool ReadBool(std::string_view section, std::string_view key, bool default_value) const;
  bool HasSection(std::string_view section) const;

  // Sets `key` to `value` (written as it is): replaces that key's line in the
  // section, or adds the line after the section's last non-blank line, or
  // adds the section at the end of the document. New lines take the line end
  // the document already uses (LF for a new document). False, with nothing
  // changed, when a name or the value cannot be stored on one line.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  std::string Serialize() const;

 private:
  struct Line {
    std::string text;    // without its line end
    std::string ending;  // "\n", "\r\n", or "" for a last line without one
  };

  // Index of the header line of the first section named `section`.
  std::optional<size_t> FindSection(std::string_view section) const;
  // Index of the first line of that section holding `key`.
  std::optional<size_t> FindKey(size_t section_line, std::string_view key) const;
  size_t SectionEnd(size_t section_line) const;
  std::string NewLineEnding() const;

  std::string bom_;
  std::vector<Line> lines_;
};

// Reads a file into a document; a missing or unreadable file reads as an
// empty document, so every key takes its default.
IniDocument ReadIniFile(const std::filesystem::path& path);

// One key write into a file: reads it, sets the key as IniDocument::WriteString
// does, and replaces the file atomically. A missing file is created. False
// when the file exists but cannot be read, when the names or value cannot be
// stored, or when the file cannot be replaced; the file then stays untouched.
bool WriteIniString(const std::filesystem::path& path, std::string_view section,
                    std::string_view key, std::string_view value);

}  // namespace tallwick::platform
