/*
 * Lets the archive engines report to their caller and check entry names. CallbackChannel packs
 * each event into an EngineCallbackRecord and passes it to the callback. Call consults stopped()
 * before each callback, and any answer other than continue is stored as a stop answer. The free
 * functions match wildcards, test store suffixes, convert times to DOS format and from a text
 * date, and split entry names into path parts.
 */
#include "archive/engine/engine_support.h"

#include <algorithm>
#include <cstring>

#include "archive/shown_name.h"

namespace tallwick::engine {

bool CallbackChannel::Call(EngineCallbackRecord& record) {
  if (stopped()) return false;
  // Without a callback, every event is taken as an answer to go on.
  if (callback_ == nullptr) return true;
  int32_t answer = callback_(&record);
  // Anything but "go on" stops the run; 10106 keeps its own meaning.
  if (answer != ENGINE_CALLBACK_CONTINUE) {
    answer_ = answer == ENGINE_CALLBACK_HANDLER_FAILED ? ENGINE_CALLBACK_HANDLER_FAILED
                                                        : ENGINE_CALLBACK_CANCEL;
  }
  return !stopped();
}

EngineCallbackRecord CallbackChannel::Record(uint32_t action, int32_t arg1, uint32_t arg2, std::string_view text,
                                             std::string& owned) const {
  EngineCallbackRecord record{};
  record.caller = caller_;
  record.is_zip_engine = is_zip_engine_ ? 1 : 0;
  record.action_word = EngineActionWord(action, 0, 0);
  record.arg1 = arg1;
  record.arg2 = arg2;
  // Texts that do not fit inline (or that start with a zero byte, which
  // would read as the indirect form) go by address.
  if (text.empty()) {
    // Nothing to copy: the record's text stays zero.
  } else if (text.size() < sizeof record.text && text[0] != '\0') {
    std::memcpy(record.text, text.data(), text.size());
  } else {
    // The string lives in the caller's owned, which must outlive Call, and its address is copied
    // from byte 4 of text onward; a text of exactly sizeof record.text bytes goes this way, as it
    // leaves no room for a terminating zero.
    owned.assign(text);
    const char* address = owned.c_str();
    std::memcpy(record.text + 4, &address, sizeof address);
  }
  return record;
}

bool CallbackChannel::Send(uint32_t action, int32_t arg1, uint32_t arg2, std::string_view text,
                           uint32_t bytes_written) {
  std::string owned;
  EngineCallbackRecord record = Record(action, arg1, arg2, text, owned);
  record.extra.bytes_written = bytes_written;
  return Call(record);
}

bool CallbackChannel::MemoryEntry(std::string_view name, const char* data, size_t size) {
  std::string owned;
  EngineCallbackRecord record =
      Record(kEngineActionMemoryEntry, 0, static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)), name, owned);
  // The callback receives data only by pointer, so the buffer must stay valid for the call.
  record.extra.extra_data = const_cast<char*>(data);
  return Call(record);
}

bool CallbackChannel::NewFile(std::string_view name, uint64_t size) {
  return Send(kEngineActionNewFile, 0, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)),
              name, 0);
}

bool CallbackChannel::Progress(uint32_t bytes, uint32_t written_so_far) {
  return Send(kEngineActionProgress, 0, bytes, {}, written_so_far);
}

bool CallbackChannel::EndOfBatch(uint32_t files_done) {
  return Send(kEngineActionEndOfBatch, 0, 0, {}, files_done);
}

bool CallbackChannel::Message(int32_t error, std::string_view text) {
  return Send(kEngineActionMessage, error, 0, text);
}

bool CallbackChannel::Skipped(std::string_view name, int32_t error, EngineSkipReason reason) {
  // The reason is sent one higher, so a reason with value 0 arrives as 1.
  return Send(kEngineActionSkipped, error, static_cast<uint32_t>(reason) + 1, name);
}

bool CallbackChannel::TotalFiles(uint32_t count) {
  return Send(kEngineActionTotalFiles, 0, count, {});
}

bool CallbackChannel::TotalSize(uint64_t size) {
  // The 64-bit size is split across the two fields; for example, 0x140000000 sends arg1 = 1 and
  // arg2 = 0x40000000.
  return Send(kEngineActionTotalSize, static_cast<int32_t>(size >> 32),
              static_cast<uint32_t>(size & 0xFFFFFFFFu), {});
}

std::string CallbackChannel::AskPassword(bool for_adding, uint32_t repeat_count) {
  EngineCallbackRecord record{};
  record.caller = caller_;
  record.is_zip_engine = is_zip_engine_ ? 1 : 0;
  record.action_word = kEngineActionPassword;
  record.arg1 = for_adding ? 1 : 0;
  record.arg2 = repeat_count;
  // A password counts only when the callback went on and set arg1 to 1; in any other case the
  // answer is empty.
  if (!Call(record) || record.arg1 != 1) return {};
  // The reply is at most 80 characters; never read past the inline text.
  return std::string(record.text, strnlen(record.text, 80));
}

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative matcher with one backtrack point: linear for ordinary patterns.
  size_t p = 0, n = 0, star_p = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      // After a mismatch following a star, the star takes one more character and matching restarts
      // just past it; with "a*c" on "abbc", the star grows from empty to "b" to "bb" before c
      // matches.
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "name.*" also matches "name" (the dot-star of old wildcard rules).
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

bool HasStoreSuffix(std::string_view suffix_list, std::string_view name) {
  while (!suffix_list.empty()) {
    size_t colon = suffix_list.find(':');
    std::string_view suffix = suffix_list.substr(0, colon);
    suffix_list = colon == std::string_view::npos ? std::string_view{} : suffix_list.substr(colon + 1);
    // Empty entries, as from "::" or a trailing colon, are skipped, and a suffix longer than the
    // name cannot match.
    if (suffix.empty() || suffix.size() > name.size()) continue;
    std::string_view tail = name.substr(name.size() - suffix.size());
    if (std::equal(tail.begin(), tail.end(), suffix.begin(),
                   [](char a, char b) { return FoldAscii(a) == FoldAscii(b); })) {
      return true;
    }
  }
  return false;
}

void ToDosTime(std::time_t moment, uint16_t& dos_time, uint16_t& dos_date) {
  std::tm local{};
  // Times that DOS dates cannot hold, as well as a failed conversion, become the earliest DOS date
  // at midnight.
  if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80) {
    dos_time = 0;
    dos_date = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  // Years beyond what 7 bits hold are capped at 127, and seconds are stored halved, so 13:45:31
  // packs as (13<<11)|(45<<5)|15.
  int year = std::min(local.tm_year - 80, 127);
  dos_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  dos_date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

std::time_t ParseFromDate(const char (&text)[8]) {
  auto two = [&](int at) -> int {
    char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  // Reads a fixed layout of two digits each for month, day and year at offsets 0, 3 and 6; the
  // characters between them are not checked.
  int month = two(0), day = two(3), year = two(6);
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return -1;
  std::tm local{};
  // A yy of 80 or more maps to 19yy, and a yy below 80 maps to 20yy.
  local.tm_year = (year >= 80 ? 1900 + year : 2000 + year) - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // A tm_isdst of -1 lets mktime decide on daylight saving, and a day past the month's end, such
  // as 02-31, is normalised by mktime rather than refused.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::string Quoted(std::string_view name) { return archive::ShownName(name); }

// Splits an entry name into folder components and a leaf. False (with the
// reason) for names that could leave the extract folder.
bool SplitEntryName(std::string_view name, std::vector<std::string_view>& parts, bool& is_folder,
                    std::string& reason) {
  parts.clear();
  if (name.empty()) {
    reason = "the name is empty";
    return false;
  }
  if (name.front() == '/') {
    reason = "the name is an absolute path";
    return false;
  }
  if (name.size() > ENGINE_MAX_NAME_BYTES) {
    reason = "the name is longer than " + std::to_string(ENGINE_MAX_NAME_BYTES) + " bytes";
    return false;
  }
  is_folder = name.back() == '/';
  // The loop runs once past the last slash, so the text after it is also seen as a part; for a
  // folder entry that text is empty.
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view part = name.substr(start, slash - start);
    if (part == "..") {
      reason = "the name leaves the extract folder";
      return false;
    }
    // Empty parts from doubled slashes and "." parts are dropped; for example, "a//./b/" gives the
    // parts a and b and is a folder.
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  if (parts.empty()) {
    reason = "the name has no file part";
    return false;
  }
  // Folders the name makes: all its parts for a folder entry, all but the
  // leaf for a file.
  size_t folders = is_folder ? parts.size() : parts.size() - 1;
  if (folders > ENGINE_MAX_NAME_FOLDERS) {
    reason = "the name is more than " + std::to_string(ENGINE_MAX_NAME_FOLDERS) + " folders deep";
    return false;
  }
  return true;
}

}  // namespace tallwick::engine
