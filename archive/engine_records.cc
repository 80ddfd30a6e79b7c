/*
 * Builds the command records handed to the zip and unzip engines from the component's properties,
 * and reads and answers the callback records the engines send back. Each ZipCommand or UnzCommand
 * copies every text it needs into storage it owns and points the record's fields and arrays at
 * that storage, so the record is usable only while the command object lives. Small helpers turn
 * option sets into the engines' flag values, suffix lists and date text. ParseZipSpecLine reads
 * the recursion and password markers on each line.
 */
#include "archive/engine_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tallwick {
namespace {

constexpr const char* kSuffixes[] = {"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                     "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar", "exe"};
constexpr size_t kZipPasswordMax = 81;

// Engine flags are -1 for true and 0 for false.
int32_t Flag(bool value) { return value ? -1 : 0; }

// Masks as one ':'-separated text.
std::string JoinMasks(const std::vector<std::string>& masks) {
  // Example: {"a*", "b*"} gives "a*:b*"; an empty vector gives an empty text.
  std::string joined;
  for (const std::string& mask : masks) {
    if (!joined.empty()) joined += ':';
    joined += mask;
  }
  return joined;
}

// Blanks and control characters go from both ends.
std::string_view Trim(std::string_view text) {
  // Comparing as unsigned char keeps bytes above 127 from counting as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Copies a text into owned, zero-terminated storage.
const char* Keep(std::vector<std::unique_ptr<char[]>>& texts, std::string_view text) {
  // Each text gets its own heap block held by unique_ptr, so returned pointers stay valid when the
  // vector grows and reallocates.
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  texts.push_back(std::move(copy));
  return texts.back().get();
}

// Days since 1899-12-30 to year, month, day (proleptic Gregorian).
void CivilFromDays(int64_t days_since_1899_12_30, int& year, int& month, int& day) {
  // Shift to days since 1970-01-01, then the usual era-based conversion.
  int64_t z = days_since_1899_12_30 - 25569 + 719468;
  // The branch makes the division round down for negative z. Worked example: day 0 gives z 693899,
  // era 4, doe 109511, yoe 299, doy 304, mp 9, so day 30, month 12, year 1899.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void NormaliseExtAddStoreSuffixes(std::string& text, AddStoreExts& suffixes) {
  // An empty text clears only assEXT and stays empty.
  if (text.empty()) {
    suffixes.Exclude(assEXT);
    return;
  }
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    // Each entry gets a leading '.' unless it already has one; "dat,.Bin;x" ends as
    // ".dat:.bin:.x:" after the final separator and lowercasing below.
    if (text[i] != '.') result.push_back('.');
    // Copy up to and including the next separator.
    while (i < text.size()) {
      char c = text[i++];
      bool separator = c == ':' || c == ',' || c == ';';
      result.push_back(separator ? ':' : c);
      if (separator) break;
    }
  }
  // The list always ends in ':', which StoreSuffixText counts on when it drops the last character.
  if (result.back() != ':') result.push_back(':');
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  text = std::move(result);
  suffixes.Include(assEXT);
}

std::string StoreSuffixText(AddStoreExts suffixes, std::string_view ext_text) {
  std::string text;
  // Bit positions follow the kSuffixes order, so assGIF and assZIP give ".gif:.zip:", trimmed to
  // ".gif:.zip"; assEXT lies past the table and is handled next.
  for (size_t bit = 0; bit < std::size(kSuffixes); ++bit) {
    if (suffixes.Has(static_cast<AddStoreSuffixEnum>(bit))) {
      text += '.';
      text += kSuffixes[bit];
      text += ':';
    }
  }
  if (suffixes.Has(assEXT)) text.append(ext_text);
  if (!text.empty()) text.pop_back();
  return text;
}

std::string FromDateText(double date_time) {
  int year = 0, month = 0, day = 0;
  // Flooring drops the time of day, and for negative values still moves to the earlier day.
  CivilFromDays(static_cast<int64_t>(std::floor(date_time)), year, month, day);
  char text[16];
  // Example: 0.75 falls on day 0, 1899-12-30, giving "12 30 99"; the double modulo keeps the
  // two-digit year non-negative.
  std::snprintf(text, sizeof text, "%02d %02d %02d", month, day, ((year % 100) + 100) % 100);
  return text;
}

ZipSpecLine ParseZipSpecLine(std::string_view line, uint16_t record_recurse,
                             int32_t record_encrypt, std::string_view record_password) {
  ZipSpecLine parsed;
  parsed.recurse = record_recurse;
  size_t start = 0;
  if (!line.empty() && (line[0] == '>' || line[0] == '|')) {
    // A leading marker overrides the record's recursion and is left out of the pattern.
    parsed.recurse = line[0] == '>' ? 0xFFFF : 0;
    start = 1;
  }
  parsed.encrypt = record_encrypt;
  parsed.password = record_password;
  size_t end = line.size();
  // Only the first '<' after any leading marker counts; everything after it, blanks included,
  // becomes the password.
  size_t marker = line.find('<', start);
  if (marker != std::string_view::npos) {
    parsed.encrypt = 0xFFFF;
    parsed.password.clear();
    // Example: "*.c<pw" encrypts with "pw", while "*.c<" or "*.c< x" turns encryption off and
    // drops the inherited password.
    if (marker + 1 >= line.size() || line[marker + 1] == ' ') {
      parsed.encrypt = 0;
    } else {
      parsed.password = line.substr(marker + 1);
    }
    // The pattern is what stands before the marker in both cases.
    end = marker;
  }
  // Trimming follows the marker cuts, so ">  *.txt <pw" yields "*.txt" with recursion on and
  // password "pw".
  parsed.spec = Trim(line.substr(start, end - start));
  return parsed;
}

// ---------------------------------------------------------------------------

ZipCommand::ZipCommand(const EngineProperties& p, const EngineCallContext& context) {
  const AddOpts& o = p.add_options;
  ZipCommandRecord& r = record_;
  r.window = context.window;
  r.caller = context.caller;
  r.version = ENGINE_INTERFACE_VERSION;
  r.callback = context.callback;
  r.trace = Flag(p.trace);
  // The password is cut to 81 characters; an empty one leaves the field null.
  if (!p.password.empty()) r.password = Text(std::string_view(p.password).substr(0, kZipPasswordMax));
  std::string suffixes = StoreSuffixText(p.add_store_suffixes, p.ext_add_store_suffixes);
  if (!suffixes.empty()) r.store_suffixes = Text(suffixes);
  r.encrypt = Flag(o.Has(AddEncrypt));
  r.hidden_files = Flag(o.Has(AddHiddenFiles));
  r.volume_label = Flag(o.Has(AddVolume));
  // Several flags are negations: a clear AddSeparateDirs, AddDirNames or AddSafe sets
  // no_dir_entries, no_dir_names or not_safe.
  r.no_dir_entries = Flag(!o.Has(AddSeparateDirs));
  r.date_filter = Flag(o.Has(AddFromDate));
  r.verbose = Flag(p.verbose || p.trace);
  r.always_minus_one = -1;
  r.level = p.add_comp_level;
  r.no_dir_names = Flag(!o.Has(AddDirNames));
  r.recurse = o.Has(AddRecurseDirs) ? 0xFFFF : 0;
  r.not_safe = Flag(!o.Has(AddSafe));
  r.force_dos = Flag(o.Has(AddForceDOS));
  r.move = Flag(o.Has(AddMove));
  r.update = Flag(o.Has(AddUpdate));
  // Update wins over freshen when both are chosen.
  r.freshen = Flag(o.Has(AddFreshen) && !o.Has(AddUpdate));
  r.archive_time = Flag(o.Has(AddZipTime));
  std::string date = FromDateText(p.add_from);
  std::memcpy(r.from_date, date.data(), sizeof r.from_date);
  r.archive_name = Text(p.zip_file_name);
  if (!p.temp_dir.empty()) r.temp_dir = Text(p.temp_dir);
  r.archive_only = o.Has(AddArchiveOnly) ? 1 : 0;
  r.reset_archive = o.Has(AddResetArchive) ? 1 : 0;

  // The record's possibly shortened password becomes the default for spec lines without their own
  // marker.
  std::string record_password(r.password != nullptr ? r.password : "");
  // specs_ is sized once and never resized after r.specs takes its data pointer, which keeps that
  // pointer valid.
  specs_.resize(p.fspec_args.size());
  for (size_t i = 0; i < p.fspec_args.size(); ++i) {
    ZipSpecLine line = ParseZipSpecLine(p.fspec_args[i], r.recurse, r.encrypt, record_password);
    ZipFileSpecEntry& entry = specs_[i];
    if (!line.spec.empty()) entry.spec = Text(line.spec);
    if (!line.password.empty()) entry.password = Text(line.password);
    entry.encrypt = line.encrypt;
    entry.recurse = line.recurse;
  }
  r.spec_count = static_cast<int32_t>(specs_.size());
  r.specs = specs_.empty() ? nullptr : specs_.data();
  // excludes_ holds pointers into texts_, and its data pointer is taken only after the last
  // push_back.
  for (const std::string& exclude : p.fspec_args_excl) excludes_.push_back(Text(exclude));
  r.exclude_count = static_cast<int32_t>(excludes_.size());
  r.excludes = excludes_.empty() ? nullptr : excludes_.data();

  r.allow_undo = Flag(p.how_to_delete == htdAllowUndo);
  // Only the OEM code page maps to 2; every other setting sends 0.
  r.code_page = p.code_page == archive::CodePage::cpOEM ? 2 : 0;
  r.version2 = ENGINE_INTERFACE_VERSION;
  if (!p.root_dir.empty()) {
    std::error_code ec;
    // If absolute() fails, the given text is only normalised.
    std::filesystem::path full = std::filesystem::absolute(p.root_dir, ec);
    r.root_dir = Text((ec ? std::filesystem::path(p.root_dir) : full).lexically_normal().string());
  }
  if (!p.copy_from.empty()) r.copy_from = Text(p.copy_from);
  // The copy masks go out only with a source archive, and the checked masks only alongside
  // copy_all_but.
  if (!p.copy_from.empty() && !p.copy_all_but.empty()) {
    r.copy_all_but = Text(JoinMasks(p.copy_all_but));
    if (!p.copy_checked.empty()) r.copy_checked = Text(JoinMasks(p.copy_checked));
  }
  r.check = ENGINE_CHECK_VALUE;
}

ZipCommand::~ZipCommand() = default;

const char* ZipCommand::Text(std::string_view text) { return Keep(texts_, text); }

UnzCommand::UnzCommand(const EngineProperties& p, const EngineCallContext& context) {
  const ExtrOpts& o = p.extr_options;
  UnzCommandRecord& r = record_;
  // An unattended extract passes no window, so the engine gets no parent for windows it opens.
  r.window = p.unattended ? nullptr : context.window;
  r.caller = context.caller;
  r.version = context.unzip_version;
  r.callback = context.callback;
  r.trace = Flag(p.trace);
  r.password = Text(p.password);  // an empty text, never null
  r.test_only = Flag(o.Has(ExtrTest));
  r.always_minus_one = -1;
  r.verbose = Flag(p.verbose || p.trace);
  r.update = Flag(o.Has(ExtrUpdate));
  r.freshen = Flag(o.Has(ExtrFreshen) && !o.Has(ExtrUpdate));
  r.dir_names = Flag(o.Has(ExtrDirNames));
  r.overwrite = Flag(o.Has(ExtrOverWrite));
  r.archive_name = Text(p.zip_file_name);
  // One entry per line; a first line of "*.*" means every entry, sent as an
  // empty array with a count of 0.
  specs_.resize(p.fspec_args.size());
  // When the first line matches, specs_ is still sized, so r.specs points at blank entries while
  // the count sent is 0.
  bool everything = !p.fspec_args.empty() && p.fspec_args.front() == "*.*";
  if (!everything) {
    for (size_t i = 0; i < p.fspec_args.size(); ++i) specs_[i].spec = Text(p.fspec_args[i]);
  }
  r.spec_count = everything ? 0 : static_cast<int32_t>(specs_.size());
  r.specs = specs_.empty() ? nullptr : specs_.data();
  // Out-of-range counts are pulled to the nearer bound, so 20 becomes 15 and -3 becomes 0.
  r.password_requests = std::clamp(p.password_req_count, 0, 15);
  r.to_memory = Flag(p.extract_to_memory);
  // A base folder is sent only when files are written: not for a test and not for extraction to
  // memory.
  if (!p.extr_base_dir.empty() && !o.Has(ExtrTest) && !p.extract_to_memory) {
    r.extract_dir = Text(p.extr_base_dir);
  }
  r.check = ENGINE_CHECK_VALUE;
}

UnzCommand::~UnzCommand() = default;

const char* UnzCommand::Text(std::string_view text) { return Keep(texts_, text); }

// ---------------------------------------------------------------------------

EngineCallbackEvent DecodeCallbackRecord(const EngineCallbackRecord& record) {
  EngineCallbackEvent event;
  event.caller = record.caller;
  event.from_zip_engine = record.is_zip_engine != 0;
  // Message number and position are read only when the action word carries a message; otherwise
  // they stay 0.
  event.action = static_cast<int>(EngineActionCode(record.action_word));
  if (EngineActionHasMessage(record.action_word)) {
    event.message_number = static_cast<int>(EngineActionMessage(record.action_word));
    event.position = static_cast<int>(EngineActionPosition(record.action_word));
  }
  event.arg1 = record.arg1;
  event.arg2 = record.arg2;
  const char* text = EngineCallbackText(&record);
  // The inline form is bounded by the record, even without a terminator.
  event.text = text == record.text ? std::string(text, strnlen(text, sizeof record.text))
                                   : std::string(text);
  return event;
}

std::string CallbackMessageText(const EngineCallbackEvent& event, std::string_view catalogue_text) {
  // Example: catalogue text "Extracting" with event text "xx a.txt" and position 3 gives
  // "Extracting a.txt".
  if (event.message_number == 0 || catalogue_text.empty()) return event.text;
  std::string text(catalogue_text);
  text.push_back(' ');
  // A position past the end, or a negative one that becomes huge as size_t, leaves only the
  // catalogue text and the blank.
  if (static_cast<size_t>(event.position) < event.text.size()) text.append(event.text, event.position);
  return text;
}

void ReplyPassword(EngineCallbackRecord& record, std::string_view password, uint32_t repeat_count) {
  // Zeroing first leaves no bytes of an earlier, longer password after a shorter or empty reply.
  std::memset(record.text, 0, sizeof record.text);
  if (password.empty()) {
    record.arg1 = 0;
    record.arg2 = 0;
    return;
  }
  password = password.substr(0, 80);
  std::memcpy(record.text, password.data(), password.size());
  record.arg1 = 1;
  // A repeat count of 40, for example, is sent as 15.
  record.arg2 = std::min<uint32_t>(repeat_count, 15);
}

// Only arg1 is set; the text and arg2 keep whatever the record held.
void ReplyCrcError(EngineCallbackRecord& record) { record.arg1 = 2; }

}  // namespace tallwick
