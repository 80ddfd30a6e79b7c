// The archive component's side of the engine call records: the option sets
// it publishes, building a command record from its properties (with every
// text and array it points to, owned for the length of one Execute), and
// decoding the callback records the engines send back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/code_page.h"
#include "archive/engine/records.h"
#include "platform/enum_set.h"

namespace tallwick {

enum AddOptsEnum {
  AddDirNames, AddRecurseDirs, AddMove, AddFreshen, AddUpdate, AddZipTime, AddForceDOS,
  AddHiddenFiles, AddArchiveOnly, AddResetArchive, AddEncrypt, AddSeparateDirs, AddVolume,
  AddFromDate, AddSafe, AddForceDest, AddDiskSpan, AddDiskSpanErase
};
using AddOpts = EnumSet<AddOptsEnum>;

enum AddStoreSuffixEnum {
  assGIF, assPNG, assZ, assZIP, assZOO, assARC, assLZH, assARJ, assTAZ, assTGZ, assLHA, assRAR,
  assACE, assCAB, assGZ, assGZIP, assJAR, assEXE, assEXT
};
using AddStoreExts = EnumSet<AddStoreSuffixEnum>;

enum ExtrOptsEnum { ExtrDirNames, ExtrOverWrite, ExtrFreshen, ExtrUpdate, ExtrTest, ExtrForceDirs };
using ExtrOpts = EnumSet<ExtrOptsEnum>;

enum DeleteOpts { htdFinal, htdAllowUndo };

// Reasons of a skipped-file report.
enum UnZipSkipTypes {
  stOnFreshen, stNoOverwrite, stFileExists, stBadPassword, stNoEncryptionDLL,
  stCompressionUnknown, stUnknownZipHost, stZipFileFormatWrong, stGeneralExtractError
};

// `assGIF` to `assJAR`: the default store suffixes.
inline constexpr AddStoreExts kDefaultStoreSuffixes = AddStoreExts::FromBits(0x1FFFF);

// The archive component's properties that the command records are built
// from, with the component's defaults.
struct EngineProperties {
  AddOpts add_options;
  ExtrOpts extr_options;
  int32_t add_comp_level = 9;
  // Date-time as days since 1899-12-30 (fraction = time of day).
  double add_from = 0;
  AddStoreExts add_store_suffixes = kDefaultStoreSuffixes;
  std::string ext_add_store_suffixes;  // normalised (NormaliseExtAddStoreSuffixes)
  archive::CodePage code_page = archive::CodePage::cpAuto;
  DeleteOpts how_to_delete = htdAllowUndo;
  int32_t password_req_count = 1;  // 0 to 15
  std::string password;
  std::string zip_file_name;
  std::string root_dir;
  std::string extr_base_dir;
  std::string temp_dir;
  std::string copy_from;  // archive whose unchanged entries Add copies
  // Masks of the entries of `copy_from` that come only from files; with
  // any, Add copies every other entry of it as it is.
  std::vector<std::string> copy_all_but;
  // Masks of the entries of `copy_from` the caller has read and checked:
  // copied without a second check.
  std::vector<std::string> copy_checked;
  bool extract_to_memory = false;  // Extract hands entries to the callback
  std::vector<std::string> fspec_args;
  std::vector<std::string> fspec_args_excl;
  bool trace = false;
  bool verbose = false;
  bool unattended = false;
};

// What the component hands to an engine besides its properties.
struct EngineCallContext {
  void* window = nullptr;      // parent for windows the engine opens
  void* caller = nullptr;      // comes back in every callback record
  EngineCallback callback = nullptr;
  int32_t unzip_version = ENGINE_INTERFACE_VERSION;  // reported by the loaded unzip library
};

// Normalises ExtAddStoreSuffixes as it is copied in: "dat, .Bin;x" becomes
// ".dat:.bin:.x:" and sets assEXT; an empty text clears assEXT.
void NormaliseExtAddStoreSuffixes(std::string& text, AddStoreExts& suffixes);

// The store-suffix list sent to the zip engine: ".gif:.png:..." (empty when
// no suffix is chosen). `ext_text` is the normalised extra list.
std::string StoreSuffixText(AddStoreExts suffixes, std::string_view ext_text);

// "mm dd yy" of a date-time (days since 1899-12-30).
std::string FromDateText(double date_time);

// One FSpecArgs line parsed for the zip engine.
struct ZipSpecLine {
  std::string spec;      // trimmed; may be empty
  uint16_t recurse = 0;  // 0xFFFF or 0
  int32_t encrypt = 0;   // the record's flag, or 0xFFFF / 0 from a "<" marker
  std::string password;  // empty for none
};

// ">" forces recursion, "|" turns it off; "<password" after the
// pattern encrypts with that password, a bare "<" turns encryption off.
ZipSpecLine ParseZipSpecLine(std::string_view line, uint16_t record_recurse,
                             int32_t record_encrypt, std::string_view record_password);

// Owns one zip command record with every text and array it points to. Build
// it just before Execute and let it go right after, whatever the result.
class ZipCommand {
 public:
  ZipCommand(const EngineProperties& properties, const EngineCallContext& context);
  ZipCommand(const ZipCommand&) = delete;
  ZipCommand& operator=(const ZipCommand&) = delete;
  ~ZipCommand();

  const ZipCommandRecord* record() const { return &record_; }

 private:
  const char* Text(std::string_view text);

  ZipCommandRecord record_{};
  std::vector<std::unique_ptr<char[]>> texts_;
  std::vector<ZipFileSpecEntry> specs_;
  std::vector<const char*> excludes_;
};

// Owns one unzip command record with its texts and pattern array.
class UnzCommand {
 public:
  UnzCommand(const EngineProperties& properties, const EngineCallContext& context);
  UnzCommand(const UnzCommand&) = delete;
  UnzCommand& operator=(const UnzCommand&) = delete;
  ~UnzCommand();

  const UnzCommandRecord* record() const { return &record_; }

 private:
  const char* Text(std::string_view text);

  UnzCommandRecord record_{};
  std::vector<std::unique_ptr<char[]>> texts_;
  std::vector<UnzFileSpecEntry> specs_;
};

// A callback record as the component reads it.
struct EngineCallbackEvent {
  void* caller = nullptr;
  bool from_zip_engine = false;
  int action = 0;          // kEngineAction*
  int message_number = 0;  // 0 when the action word carries none
  int position = 0;        // where the name starts in the text
  int32_t arg1 = 0;
  uint32_t arg2 = 0;
  // The text as the engine sent it. Names keep '/' as their separator, which
  // is this platform's own.
  std::string text;
};

EngineCallbackEvent DecodeCallbackRecord(const EngineCallbackRecord& record);

// The text to report: when the event carries a message number whose
// catalogue text is not empty, that text, a blank and the name from the
// event's position on; otherwise the event's text.
std::string CallbackMessageText(const EngineCallbackEvent& event, std::string_view catalogue_text);

// ErrCode after a message (action 4): the low byte of arg1 as a signed value.
inline int MessageErrCode(const EngineCallbackEvent& event) {
  return static_cast<int8_t>(static_cast<uint8_t>(event.arg1 & 0xFF));
}
// ErrCode after a skipped-file report (action 11): the low byte of arg1.
inline int SkippedErrCode(const EngineCallbackEvent& event) { return event.arg1 & 0xFF; }
// Reason of a skipped-file report.
inline UnZipSkipTypes SkipReason(const EngineCallbackEvent& event) {
  return static_cast<UnZipSkipTypes>(static_cast<int>(event.arg2 & 0xFF) - 1);
}
// Size of a total-size report (action 6).
inline uint64_t TotalSize(const EngineCallbackEvent& event) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(event.arg1)) << 32) | event.arg2;
}

// Answers a password question (action 8): the password (at most 80
// characters) with reply flag 1 and the repeat count capped at 15, or reply
// flag 0 and value 0 when `password` is empty.
void ReplyPassword(EngineCallbackRecord& record, std::string_view password, uint32_t repeat_count);
// Answers a CRC mismatch (action 9).
void ReplyCrcError(EngineCallbackRecord& record);

}  // namespace tallwick
