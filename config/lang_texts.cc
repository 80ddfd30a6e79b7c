/*
 * Loads language files into the table of texts. Each key starts from its built-in text and is
 * replaced only by a value the file gives. A file is parsed as INI; if its body after an optional
 * kUtf8Bom prefix is valid UTF-8 throughout, values are taken as they are, and otherwise every
 * value is converted from Windows-1251. The remaining functions fill placeholders, load a file,
 * push captions to windows, name a language for display and resolve a file's path.
 */
#include "config/lang_texts.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"

namespace tallwick::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
size_t Utf8SequenceLength(std::string_view s) {
  // The range allowed for the second byte narrows for some lead bytes, which rules out overlong
  // forms, surrogates and code points past the maximum. For example, lead 0xE0 needs a second byte
  // of at least 0xA0, so 0xE0 0x80 0x80 gives 0. Lead bytes 0x80 to 0xC1 and those above 0xF4
  // always give 0.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Checked before any byte past the first is read, so a sequence cut short by the end of s gives
  // 0 without reading beyond it.
  if (s.size() < n) return 0;
  if (byte(1) < lo || byte(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return n;
}

// Empty input counts as valid.
bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    size_t n = Utf8SequenceLength(s);
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

// A value cut at a byte limit may end inside a character; that part goes.
std::string DropIncompleteUtf8Tail(std::string value) {
  // Keeps the longest valid prefix: the first malformed sequence ends it, wherever it occurs, and
  // everything from there on is dropped.
  std::string_view rest = value;
  size_t keep = 0;
  while (!rest.empty()) {
    size_t n = Utf8SequenceLength(rest);
    if (n == 0) break;
    keep += n;
    rest.remove_prefix(n);
  }
  value.resize(keep);
  return value;
}

// Windows-1251 to UTF-8. The one byte the code page leaves undefined becomes
// U+FFFD.
std::string Windows1251ToUtf8(std::string_view bytes) {
  // A converter is opened for each call and closed before returning.
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("Windows-1251 conversion is not available");
  }
  std::string out;
  out.reserve(bytes.size() * 2);
  std::string input(bytes);
  char* in_ptr = input.data();
  size_t in_left = input.size();
  char buffer[1024];
  // Output goes through a 1024-byte buffer. E2BIG only means the buffer filled, so the loop
  // appends what was written and goes on. Any other error skips one input byte and puts a
  // replacement character in its place.
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<size_t>(out_ptr - buffer));
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unmapped byte.
      out += kReplacementCharacter;
      ++in_ptr;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

// A language file read by key, with its values turned into UTF-8.
class LangFileReader {
 public:
  explicit LangFileReader(std::string_view bytes) : ini_(platform::IniDocument::Parse(bytes)) {
    std::string_view body = bytes;
    // The prefix is skipped only for this check; the INI parser was given the full bytes.
    if (body.substr(0, kUtf8Bom.size()) == kUtf8Bom) body.remove_prefix(kUtf8Bom.size());
    // One decision covers the whole file: a single invalid sequence anywhere means every value is
    // converted from Windows-1251.
    utf8_ = IsValidUtf8(body);
  }

  std::optional<std::string> Read(std::string_view section, std::string_view key) const {
    std::optional<std::string> raw = ini_.ReadString(section, key);
    if (!raw) return std::nullopt;
    // UTF-8 values keep only their valid prefix.
    return utf8_ ? DropIncompleteUtf8Tail(std::move(*raw)) : Windows1251ToUtf8(*raw);
  }

 private:
  platform::IniDocument ini_;
  bool utf8_ = true;
};

}  // namespace

// A name is "section.key", split at the first dot, and both parts are matched ignoring ASCII case.
// For example, "A.B" matches section "a" with key "b". A name without a dot gives nothing.
std::optional<LangKey> FindLangKey(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view section = name.substr(0, dot);
  std::string_view key = name.substr(dot + 1);
  for (const LangEntry& entry : kLangEntries) {
    if (platform::EqualsIgnoreCase(entry.section, section) &&
        platform::EqualsIgnoreCase(entry.name, key)) {
      return entry.key;
    }
  }
  return std::nullopt;
}

// Every key starts with its built-in text, so a file that leaves keys out still gives a complete
// table.
TLangTexts::TLangTexts() {
  for (const LangEntry& entry : kLangEntries) {
    texts_[static_cast<size_t>(entry.key)] = std::string(entry.builtin);
  }
}

const std::string* TLangTexts::Find(std::string_view name) const {
  std::optional<LangKey> key = FindLangKey(name);
  return key ? &Get(*key) : nullptr;
}

// Only %1 to %9 with an existing argument are replaced. With one argument "x", "%1 of %2" becomes
// "x of %2", and a lone '%' stays as it is.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      size_t n = static_cast<size_t>(text[i + 1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Only a key the file gives a value for replaces its built-in text.
TLangTexts ParseLangTexts(std::string_view file_bytes) {
  LangFileReader reader(file_bytes);
  TLangTexts texts;
  for (const LangEntry& entry : kLangEntries) {
    if (std::optional<std::string> value = reader.Read(entry.section, entry.name)) {
      texts.Set(entry.key, std::move(*value));
    }
  }
  return texts;
}

// An empty path or an unreadable file gives the built-in texts, with no error.
TLangTexts LoadLangTexts(const fs::path& path) {
  if (path.empty()) return TLangTexts();
  std::optional<std::string> bytes = platform::TryReadWholeFile(path);
  return bytes ? ParseLangTexts(*bytes) : TLangTexts();
}

void PushCaptions(const TLangTexts& texts, CaptionSink& sink) {
  for (const CaptionPush& push : kCaptionPushes) {
    std::string text = texts.Get(push.key);
    // The suffix is added after the language text, so a language file cannot change it.
    text += push.suffix;
    sink.SetCaption(push.window, push.control, text);
  }
}

// The captions are pushed from the new texts after those have replaced the old ones.
void ApplyLanguage(TLangTexts& texts, const fs::path& path, CaptionSink& sink) {
  texts = LoadLangTexts(path);
  PushCaptions(texts, sink);
}

std::string LanguageDisplayName(const fs::path& path) {
  if (path.empty()) return std::string(kDefaultLanguageName);
  if (std::optional<std::string> bytes = platform::TryReadWholeFile(path)) {
    std::optional<std::string> name =
        LangFileReader(*bytes).Read(kLanguageFileSection, kLanguageNameKey);
    // An empty name would list the language as an empty row.
    if (name && !name->empty()) return *name;
  }
  // When the file gives no usable name, its file name without the last extension is shown; for
  // example, "ru.lng" gives "ru".
  std::string file_name = path.filename().string();
  size_t dot = file_name.rfind('.');
  // ".lng" (or "..lng") has no base name worth showing; the whole file name
  // keeps its row readable.
  if (dot != std::string::npos && file_name.find_first_not_of('.') < dot) file_name.resize(dot);
  return file_name;
}

// A relative name is taken below the program folder. An empty name gives an empty path, which
// LoadLangTexts treats as the built-in texts.
fs::path ResolveLangFile(std::string_view lang_file, const fs::path& program_folder) {
  if (lang_file.empty()) return {};
  fs::path path(lang_file);
  return path.is_absolute() ? path : program_folder / path;
}

}  // namespace tallwick::config
