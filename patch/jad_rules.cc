/*
 * Rewrites descriptor and manifest text line by line, with pure text functions and thin file
 * wrappers that read a whole file and replace it atomically. FilterLines splits on LF, drops every
 * CR, removes lines matching a prefix and ends each kept line with CR LF. NormalizeLineBreaks then
 * folds the empty lines that result. The attribute filter and the size-and-URL update chain these
 * passes in memory, so each file is read once and written once.
 */
#include "patch/jad_rules.h"

#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tallwick::patch {

namespace {

constexpr std::string_view kCrLf = "\r\n";

}  // namespace

bool LineMatchesPrefix(std::string_view line, std::string_view prefix) {
  return platform::StartsWithIgnoreCase(line, prefix);
}

std::string FilterLines(std::string_view bytes, std::string_view prefix) {
  std::string result;
  result.reserve(bytes.size() + bytes.size() / 16 + 2);
  std::string line;
  size_t pos = 0;
  // Text after the last LF still forms a line, and a final LF adds no empty line: "A\r\nB" gives
  // "A\r\nB\r\n".
  while (pos < bytes.size()) {
    line.clear();
    while (pos < bytes.size() && bytes[pos] != '\n') {
      // A CR before LF belongs to the break; a lone CR is dropped and the line goes on.
      if (bytes[pos] != '\r') line += bytes[pos];
      ++pos;
    }
    if (pos < bytes.size()) ++pos;  // the LF
    // The empty-prefix guard lets a caller such as RemoveSignature use this pass only to re-break
    // lines.
    if (!prefix.empty() && LineMatchesPrefix(line, prefix)) continue;
    result += line;
    result += kCrLf;
  }
  return result;
}

std::optional<std::string> TryReadFilteredLines(const std::filesystem::path& path,
                                                std::string_view prefix) {
  std::optional<std::string> bytes = platform::TryReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return FilterLines(*bytes, prefix);
}

std::string ReadFilteredLines(const std::filesystem::path& path, std::string_view prefix) {
  return TryReadFilteredLines(path, prefix).value_or(std::string());
}

std::string NormalizeLineBreaks(std::string_view text) {
  // CR becomes LF, one LF is appended, runs of LF fold into one, LF becomes CR LF.
  std::string result;
  result.reserve(text.size() + text.size() / 16 + 2);
  // Starting false makes leading breaks collapse to one CR LF rather than vanish: "\r\nA\n\nB"
  // becomes "\r\nA\r\nB\r\n".
  bool last_was_break = false;
  auto add_break = [&] {
    if (!last_was_break) result += kCrLf;
    last_was_break = true;
  };
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      add_break();
    } else {
      result += c;
      last_was_break = false;
    }
  }
  add_break();
  return result;
}

bool WriteTextFile(const std::filesystem::path& path, std::string_view text) {
  return platform::WriteFileAtomically(path, text);
}

int64_t GetFileSize(const std::filesystem::path& path) { return platform::FileSize(path); }

bool CreateDescriptorFromManifest(const std::filesystem::path& manifest,
                                  const std::filesystem::path& descriptor) {
  // Both checks come before the copy, so an existing descriptor is refused without trying to write
  // it.
  if (platform::FileExists(descriptor) || !platform::FileExists(manifest)) return false;
  return platform::CopyFileNoOverwrite(manifest, descriptor);
}

std::string FilterAttributesText(std::string_view bytes) {
  // Both passes in memory: the first pass's output is what the second reads.
  std::string first = FilterLines(bytes, kFilterPrefixFirst);
  return NormalizeLineBreaks(FilterLines(first, kFilterPrefixSecond));
}

bool FilterAttributes(const std::filesystem::path& file) {
  std::optional<std::string> bytes = platform::TryReadWholeFile(file);
  if (!bytes) return false;
  return WriteTextFile(file, FilterAttributesText(*bytes));
}

std::string UpdateJarSizeAndUrlText(std::string_view bytes, int64_t jar_size,
                                    std::string_view jar_name) {
  // Each filter's output is normalized, so the appended CR LF only makes an empty line, which the
  // final pass folds. For example, "A: 1\r\nMIDlet-Jar-Size: 5\r\n" with size 9 and name g.jar
  // ends as "A: 1\r\nMIDlet-Jar-Size: 9\r\nMIDlet-Jar-URL: g.jar\r\n".
  std::string without_size = NormalizeLineBreaks(FilterLines(bytes, kJarSizePrefix));
  std::string text = NormalizeLineBreaks(FilterLines(without_size, kJarUrlPrefix));
  text += kCrLf;
  text += kJarSizeLineStart;
  text += std::to_string(jar_size);
  text += kCrLf;
  text += kJarUrlLineStart;
  text += jar_name;
  return NormalizeLineBreaks(text);
}

bool UpdateJarSizeAndUrl(const std::filesystem::path& descriptor,
                         const std::filesystem::path& jar_path) {
  int64_t size = GetFileSize(jar_path);
  if (size < 0) return false;
  std::optional<std::string> bytes = platform::TryReadWholeFile(descriptor);
  if (!bytes) return false;
  // Only the archive's file name becomes the URL, never its folder.
  return WriteTextFile(descriptor,
                       UpdateJarSizeAndUrlText(*bytes, size, jar_path.filename().string()));
}

}  // namespace tallwick::patch
