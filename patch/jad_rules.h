// Line rules for a MIDlet suite's descriptor (.jad) and manifest. Text is
// bytes: nothing is converted. A line ends at LF or CR LF; a CR not followed
// by LF is dropped. Written lines end with CR LF. None of these raise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallwick::patch {

inline constexpr std::string_view kFilterPrefixFirst = "MIDxlet";
inline constexpr std::string_view kFilterPrefixSecond = "MIDlet-Install-Notify";
inline constexpr std::string_view kJarSizePrefix = "MIDlet-Jar-Size";
inline constexpr std::string_view kJarUrlPrefix = "MIDlet-Jar-URL";
inline constexpr std::string_view kJarSizeLineStart = "MIDlet-Jar-Size: ";
inline constexpr std::string_view kJarUrlLineStart = "MIDlet-Jar-URL: ";

// True when `line` begins with `prefix`, ASCII letter case ignored.
bool LineMatchesPrefix(std::string_view line, std::string_view prefix);

// The lines of `bytes`, in order, each followed by CR LF, without the lines
// that match `prefix`. An empty prefix removes nothing.
std::string FilterLines(std::string_view bytes, std::string_view prefix);

// FilterLines of a file's content; the empty string when the file cannot be
// opened or read.
std::string ReadFilteredLines(const std::filesystem::path& path, std::string_view prefix);
// The same, but tells an unreadable file (nullopt) from an empty one.
std::optional<std::string> TryReadFilteredLines(const std::filesystem::path& path,
                                                std::string_view prefix);

// The same lines with CR LF breaks and no empty lines, ending with exactly
// one CR LF. Line breaks at the very start become one CR LF; an empty text
// gives a single CR LF.
std::string NormalizeLineBreaks(std::string_view text);

// Creates the file or replaces its whole content with `text`, adding nothing.
// The replacement goes through a temporary file and a rename, so a failure
// never leaves a half-written file. False on any failure.
bool WriteTextFile(const std::filesystem::path& path, std::string_view text);

// Size of the file in bytes, or -1 when it cannot be opened.
int64_t GetFileSize(const std::filesystem::path& path);

// A missing descriptor is made as a byte-for-byte copy of the manifest. Never
// overwrites: false when the descriptor exists, the manifest is missing or
// the copy fails.
bool CreateDescriptorFromManifest(const std::filesystem::path& manifest,
                                  const std::filesystem::path& descriptor);

// The attribute filter on text: removes every line that begins with
// "MIDxlet" or "MIDlet-Install-Notify" and normalizes the line breaks.
std::string FilterAttributesText(std::string_view bytes);
// The attribute filter on a file. A file that cannot be read is left alone
// (false), as is one that cannot be written.
bool FilterAttributes(const std::filesystem::path& file);

// The size-and-URL update on text: drops every old size and URL line and
// ends the text with "MIDlet-Jar-Size: <size>" and "MIDlet-Jar-URL: <name>".
std::string UpdateJarSizeAndUrlText(std::string_view bytes, int64_t jar_size,
                                    std::string_view jar_name);
// The size-and-URL update on the descriptor, with the size and file name of
// the archive at `jar_path`. The descriptor is left alone (false) when it
// cannot be read or written, or when the archive's size cannot be taken, so
// a descriptor never advertises a size of -1.
bool UpdateJarSizeAndUrl(const std::filesystem::path& descriptor,
                         const std::filesystem::path& jar_path);

}  // namespace tallwick::patch
