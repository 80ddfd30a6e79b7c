// Reads a zip archive's central directory (List): the entries, the archive
// comment, and the warnings and errors of a damaged or foreign file. Nothing
// is decompressed. Message boxes, progress and events go through ZipDirHost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/code_page.h"
#include "archive/messages.h"
#include "archive/zip_dir_entry.h"

namespace tallwick::archive {

// Kinds of progress report.
enum class ProgressType {
  NewFile,
  ProgressUpdate,
  EndOfBatch,
  TotalFiles2Process,
  TotalSize2Process,
  NewExtra,
  ExtraUpdate,
};

// Message box kinds (each with its standard icon).
enum class ZipBoxKind { kWarning, kError, kInformation, kQuestion, kPassword };

// Buttons of a message box; a set is a bit mask. Captions are catalogue
// numbers 10220 (Yes) to 10229 (YesToAll) in this order.
enum ZipButton : unsigned {
  kZipButtonYes = 1u << 0,
  kZipButtonNo = 1u << 1,
  kZipButtonOk = 1u << 2,
  kZipButtonCancel = 1u << 3,
  kZipButtonAbort = 1u << 4,
  kZipButtonRetry = 1u << 5,
  kZipButtonIgnore = 1u << 6,
  kZipButtonCancelAll = 1u << 7,
  kZipButtonNoToAll = 1u << 8,
  kZipButtonYesToAll = 1u << 9,
};

// Context numbers passed with a box (a verbose title shows them).
inline constexpr int kBoxContextReported = 10000;  // a message reported by number
inline constexpr int kBoxContextCaught = 10001;    // a caught EZipArchiver

// What the reader needs from the component around it. Only the message box
// must be provided; the rest does nothing by default.
class ZipDirHost {
 public:
  virtual ~ZipDirHost() = default;

  // Shows a modal box and returns the button chosen (one ZipButton bit).
  virtual unsigned ShowMessageBox(ZipBoxKind kind, int context, std::string_view text,
                                  unsigned buttons) = 0;
  // Text of message `number`; empty when the host has none, and the
  // built-in catalogue is used. A host may override texts here.
  virtual std::string MessageText(int number) { return std::string(ZipCatalogueText(number)); }
  // A progress report: for NewExtra `item` is its text and `size` its
  // total; for ExtraUpdate `size` is the amount done since the last one.
  virtual void Progress(ProgressType /*type*/, std::string_view /*item*/, int64_t /*size*/) {}
  // Polled after each entry; true stops the listing with 11007.
  virtual bool CancelRequested() { return false; }
  virtual void SetBusyCursor(bool /*busy*/) {}
  // OnMessage: every reported message and caught error, and verbose notes
  // with code 0.
  virtual void OnMessage(int /*err_code*/, std::string_view /*text*/) {}
  // OnNewName: an entry was kept; its 1-based position in the directory.
  virtual void OnNewName(int /*position*/) {}
  // OnDirUpdate: the directory has been read again (or emptied).
  virtual void OnDirUpdate() {}
};

// Random access to an archive's bytes.
class ZipSource {
 public:
  virtual ~ZipSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies up to `length` bytes at `offset` into `out`; returns how many
  // were copied (fewer at the end of the data or on a read failure).
  virtual size_t ReadAt(uint64_t offset, size_t length, char* out) = 0;
};

// An archive already in memory; `bytes` must outlive the source.
class MemoryZipSource : public ZipSource {
 public:
  explicit MemoryZipSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  size_t ReadAt(uint64_t offset, size_t length, char* out) override;

 private:
  std::string_view bytes_;
};

// Opens a regular file for reading; null when that is not possible.
std::unique_ptr<ZipSource> OpenZipFile(const std::filesystem::path& path);

// Everything one List leaves.
struct ZipDirectory {
  std::vector<ZipDirEntry> entries;  // central-directory order
  std::string comment;               // the archive comment, as stored
  int64_t end_record_offset = -1;    // -1: no end record found
  int64_t physical_size = 0;         // bytes in the file
  int64_t logical_size = 0;          // end of the archive comment
  int64_t central_dir_start = 0;     // where the directory was read from
  int dir_only_count = 0;            // folder entries left out
  bool damaged = false;              // stored directory offset was wrong
  bool spanned = false;              // the end record names a disk other than 0
  bool zip64 = false;                // counts and offsets came from ZIP64 end records
  // Two central headers whose local header and data overlap (or data that
  // runs into the directory), named for a message; empty when none do. Such
  // an archive is never extracted: one stored stream would be inflated again
  // for every entry that points at it.
  std::string overlapping_entries;
};

// What the end records say about the central directory, with ZIP64 values
// where the archive has them.
struct ZipDirEnd {
  uint32_t this_disk = 0;
  uint32_t central_dir_disk = 0;
  uint64_t total_entries = 0;
  uint64_t central_dir_size = 0;
  uint64_t central_dir_offset = 0;
  int64_t central_dir_end = 0;  // where the directory ends in the file
  bool zip64 = false;
};

struct ZipDirOptions {
  CodePage code_page = CodePage::cpAuto;
  bool use_dir_only_entries = false;  // keep folder entries ("dir/")
  bool unattended = false;            // no message boxes
  bool verbose = false;               // extra notes through OnMessage
};

// One reader per component; instances share nothing, so several may run on
// different threads.
class ZipDirReader {
 public:
  explicit ZipDirReader(ZipDirHost& host, ZipDirOptions options = {})
      : host_(host), options_(options) {}

  void set_options(const ZipDirOptions& options) { options_ = options; }
  const ZipDirOptions& options() const { return options_; }

  // Reads the directory of the archive file. A missing file gives an empty
  // directory silently; a file that cannot be opened or is no zip archive is
  // reported. Returns ErrCode: 0, or the number of the last message.
  int List(const std::filesystem::path& zip_file_name);
  // The same on an open source (the file-opening steps left out).
  int List(ZipSource& source);

  const ZipDirectory& directory() const { return directory_; }
  ZipDirectory& directory() { return directory_; }
  int err_code() const { return err_code_; }
  const std::string& last_message() const { return last_message_; }

 private:
  void Reset();
  bool FindEndRecord(ZipSource& source, EndOfCentralDirectory* eocd);
  // The directory's place and size: from the end record, or from the ZIP64
  // end record its locator points at.
  ZipDirEnd ReadDirEnd(ZipSource& source, const EndOfCentralDirectory& eocd);
  // Where one central header says its local header and data lie.
  struct HeaderPlace {
    uint64_t local_offset;
    uint64_t compressed_size;
    uint16_t name_length;
    std::string name;
  };
  void ReadEntries(ZipSource& source, const ZipDirEnd& end);
  // Fills overlapping_entries from every header's place (folder entries
  // included).
  void FindOverlap(ZipSource& source, const ZipDirEnd& end, std::vector<HeaderPlace>& places);
  // Reports a message by number (an information box unless unattended),
  // with `extra` appended to its text.
  void Report(int number, std::string_view extra = {});
  // Reports a caught error (an error box when it asks for one).
  void ReportCaught(const EZipArchiver& error);
  // Raised errors take the host's text, or the catalogue's.
  [[noreturn]] void Raise(int number, bool display = true);

  ZipDirHost& host_;
  ZipDirOptions options_;
  ZipDirectory directory_;
  int err_code_ = -1;  // -1 until the first List
  std::string last_message_;
};

}  // namespace tallwick::archive
