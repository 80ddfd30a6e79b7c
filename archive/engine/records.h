/* Call records shared by the archive component and the two engine libraries.
 *
 * Both sides of the library boundary include this one header, from C or C++.
 * Fields follow the record layouts in order and keep their integer widths;
 * every address is a pointer, and every unnamed byte range is a reserved
 * field that stays zero. On a 32-bit build the offsets and sizes are the
 * published ones (asserted below); on 64-bit the pointers widen and later
 * fields move, which both sides agree on because they share this header.
 *
 * Conventions: a flag is an int32_t holding -1 (true) or 0 (false) unless
 * its comment says otherwise; a text is a zero-terminated 8-bit string or
 * null. The caller allocates every record zero-filled and owns every text.
 */
#ifndef TALLWICK_ARCHIVE_ENGINE_RECORDS_H_
#define TALLWICK_ARCHIVE_ENGINE_RECORDS_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Interface version of the records, and the version both libraries report. */
#define ENGINE_INTERFACE_VERSION 178
/* Value of the check field that closes each command record. */
#define ENGINE_CHECK_VALUE 7

/* Callback action codes (bits 0-5 of the action word). */
enum EngineAction {
  kEngineActionTick = 0,
  kEngineActionNewFile = 1,         /* text = name, arg2 = size */
  kEngineActionProgress = 2,        /* arg2 = bytes since the last report */
  kEngineActionEndOfBatch = 3,
  kEngineActionMessage = 4,         /* arg1 = error code (0 none), text = message */
  kEngineActionTotalFiles = 5,      /* arg2 = files to process */
  kEngineActionTotalSize = 6,       /* arg1 = high 32 bits, arg2 = low 32 bits */
  kEngineActionSetAddName = 7,
  kEngineActionPassword = 8,        /* arg1 bit 0 = new password for adding, arg2 = repeats */
  kEngineActionCrcError = 9,
  kEngineActionOverwrite = 10,
  kEngineActionSkipped = 11,        /* arg1 = error, low byte of arg2 = reason + 1 */
  kEngineActionFileComment = 12,
  kEngineActionStreamSize = 13,
  kEngineActionFileExtra = 14,
  kEngineActionExtraBegin = 15,     /* arg1 = kind, arg2 = size */
  kEngineActionExtraProgress = 16,  /* arg2 = amount */
  kEngineActionSetExtName = 17,
  /* Extraction to memory: text = entry name, arg2 = size, extra.extra_data =
   * the entry's bytes, inflated and checked against its CRC and size; they
   * stay valid until the callback returns. */
  kEngineActionMemoryEntry = 18
};

/* Callback answers. */
#define ENGINE_CALLBACK_CONTINUE 0
#define ENGINE_CALLBACK_CANCEL 1
#define ENGINE_CALLBACK_HANDLER_FAILED 10106

/* Negative Execute results. */
#define ENGINE_RESULT_ABORT (-1)
#define ENGINE_RESULT_ABORT2 (-2)
#define ENGINE_RESULT_BUSY (-3)
#define ENGINE_RESULT_CANCELLED (-4)
#define ENGINE_RESULT_NO_MEMORY (-5)
#define ENGINE_RESULT_INVALID_STRUCTURE (-6)
#define ENGINE_RESULT_HANDLER_EXCEPTION (-8)

/* Reasons of a skipped-file report (arg2 of action 11 holds reason + 1). */
enum EngineSkipReason {
  kEngineSkipOnFreshen = 0,
  kEngineSkipNoOverwrite = 1,
  kEngineSkipFileExists = 2,
  kEngineSkipBadPassword = 3,
  kEngineSkipNoEncryption = 4,
  kEngineSkipCompressionUnknown = 5,
  kEngineSkipUnknownZipHost = 6,
  kEngineSkipFormatWrong = 7,
  kEngineSkipGeneralError = 8
};

/* Error codes the engines put in arg1 of messages and skip reports. */
enum EngineError {
  kEngineErrorNone = 0,
  kEngineErrorOpen = 1,         /* the archive or a file cannot be opened or read */
  kEngineErrorFormat = 2,       /* not a zip archive, or a damaged one */
  kEngineErrorUnsafeName = 3,   /* the name would leave the extract folder */
  kEngineErrorSpecialFile = 4,  /* a link or device entry; never created */
  kEngineErrorTooLarge = 5,     /* more than the size limits allow */
  kEngineErrorWrite = 6,        /* a file or folder cannot be written */
  kEngineErrorData = 7,         /* CRC mismatch or damaged data */
  kEngineErrorPassword = 8,     /* no password or a wrong one */
  kEngineErrorMethod = 9,       /* compression or encryption not supported */
  kEngineErrorNoMemory = 10,
  kEngineErrorRecord = 11       /* the command record is not acceptable */
};

/* Limits on inflated bytes; archives of phone applications stay far below. */
#define ENGINE_MAX_ENTRY_BYTES (256ull * 1024 * 1024)
#define ENGINE_MAX_ARCHIVE_BYTES (1024ull * 1024 * 1024)
/* Entry names no application archive comes near: longer or deeper ones are
   refused before any folder is made for them. */
#define ENGINE_MAX_NAME_BYTES 1024
#define ENGINE_MAX_NAME_FOLDERS 64

/* Bytes of text held inline in a callback record, terminator included. */
#define ENGINE_CALLBACK_TEXT_SIZE 504

/* Filled by an engine and handed to the component's callback. */
typedef struct EngineCallbackRecord {
  int32_t reserved0;
  void* caller;            /* the command record's caller token */
  int32_t reserved8;
  int32_t is_zip_engine;   /* non-zero when the zip library calls */
  uint32_t action_word;    /* see EngineActionWord below */
  int32_t arg1;            /* for questions also the reply flag */
  uint32_t arg2;           /* for questions also the reply value */
  /* A zero-terminated name or message; replies are written here. When its
   * first four bytes are zero, the pointer stored from byte 4 on holds the
   * address of the text instead (see EngineCallbackText). */
  char text[ENGINE_CALLBACK_TEXT_SIZE];
  union {
    uint32_t bytes_written;  /* actions 1 to 3 */
    void* extra_data;        /* action 14 */
  } extra;
} EngineCallbackRecord;

/* The component's callback: 0 go on, 1 cancelled, 10106 a handler failed. */
typedef int32_t (*EngineCallback)(EngineCallbackRecord* record);

/* Zip file-specification entry, one per specification line. */
typedef struct ZipFileSpecEntry {
  const char* spec;        /* 0 when empty */
  int32_t reserved4[2];
  const char* password;    /* 0 for none */
  int32_t encrypt;         /* the record's encrypt flag, or 0xFFFF / 0 */
  uint16_t recurse;        /* 0xFFFF or 0 */
  uint16_t reserved22;
  int32_t reserved24[3];
  int32_t reserved36;      /* always 0 */
  uint8_t reserved40[64];
} ZipFileSpecEntry;

/* Zip command record, one per Add. */
typedef struct ZipCommandRecord {
  void* window;                   /* parent for any window the engine opens */
  void* caller;                   /* returned in every callback record */
  int32_t version;                /* always 178 */
  EngineCallback callback;
  int32_t trace;
  const char* password;           /* at most 81 characters; 0 when none */
  const char* store_suffixes;     /* ".gif:.png:..." ; 0 when none */
  int32_t encrypt;
  int32_t hidden_files;
  int32_t volume_label;
  int32_t reserved40;
  int32_t no_dir_entries;         /* true unless separate folder entries */
  int32_t date_filter;
  int32_t verbose;
  int32_t always_minus_one;       /* -1 */
  int32_t level;                  /* compression level 0..9 */
  int32_t reserved64[2];
  int32_t no_dir_names;           /* true: store base names only */
  uint16_t recurse;               /* 0xFFFF or 0 */
  uint16_t reserved78;
  int32_t not_safe;               /* true unless safe mode */
  int32_t force_dos;
  int32_t move;
  int32_t reserved92;
  int32_t update;
  int32_t freshen;
  int32_t reserved104;
  int32_t archive_time;
  char from_date[8];              /* "mm dd yy", no terminator */
  int32_t spec_count;
  const char* archive_name;
  const char* temp_dir;           /* 0 when empty */
  const char* comment;            /* 0 here */
  uint16_t archive_only;          /* 1 or 0 */
  uint16_t reset_archive;         /* 1 or 0 */
  ZipFileSpecEntry* specs;
  int32_t reserved144;
  int32_t exclude_count;
  const char* const* excludes;    /* exclude_count texts */
  uint8_t stream_fields[32];      /* memory streams; zero for files */
  int32_t allow_undo;             /* deleting goes through the trash */
  uint16_t code_page;             /* 2 for OEM, else 0 */
  uint16_t reserved194;
  int32_t version2;               /* 178 again */
  const char* root_dir;           /* full path; 0 when none */
  /* An archive to copy from: a file whose bytes equal the entry of the same
   * name there goes in as that entry's compressed data, unchanged; 0 when
   * every file is compressed. */
  const char* copy_from;
  /* With copy_from: masks, separated by ':', of the entries that come only
   * from files. Every other entry of copy_from goes in as it is unless a
   * file gives its name, its data checked against its CRC as they are
   * copied; 0 when only the files' entries are written. */
  const char* copy_all_but;
  /* With copy_all_but: masks, separated by ':', of the entries of copy_from
   * that the caller has read whole and checked against their CRCs and sizes
   * from that same file; they are copied without being inflated a second
   * time. 0 when every copied entry is checked as it passes. */
  const char* copy_checked;
  int32_t check;                  /* 7 */
} ZipCommandRecord;

/* Unzip file-specification entry. */
typedef struct UnzFileSpecEntry {
  const char* spec;
  uint8_t reserved4[68];
} UnzFileSpecEntry;

/* Unzip command record, one per Extract. */
typedef struct UnzCommandRecord {
  void* window;                   /* 0 when unattended */
  void* caller;
  int32_t version;                /* version of the loaded unzip library */
  EngineCallback callback;
  int32_t trace;
  int32_t reserved20;
  const char* password;           /* never 0: an empty text when none */
  int32_t test_only;
  int32_t reserved32[2];
  int32_t always_minus_one;       /* -1 */
  int32_t verbose;
  int32_t update;
  int32_t freshen;
  int32_t dir_names;              /* keep stored folder names */
  int32_t overwrite;
  int32_t spec_count;             /* 0: every entry */
  const char* archive_name;
  UnzFileSpecEntry* specs;
  int32_t reserved76;
  /* Non-zero: each selected file entry is handed to the callback (action 18)
   * instead of being written; no folder is made or written. */
  int32_t to_memory;
  uint8_t stream_fields[20];      /* memory streams; zero for files */
  int32_t password_requests;      /* 0..15 */
  const char* extract_dir;        /* 0 when none or test only */
  int32_t reserved112[8];
  int32_t check;                  /* 7 */
} UnzCommandRecord;

/* Action word: bits 0-5 the action; when any bit above bit 7 is set, bits
 * 8-15 hold a character position in the text and bits 16-31 a message
 * number whose text stands in front of the text from that position. */
static inline uint32_t EngineActionWord(uint32_t action, uint32_t message_number,
                                        uint32_t position) {
  if (message_number == 0) return action & 0x3Fu;
  return (action & 0x3Fu) | ((position & 0xFFu) << 8) | (message_number << 16);
}
static inline uint32_t EngineActionCode(uint32_t word) { return word & 0x3Fu; }
static inline int EngineActionHasMessage(uint32_t word) { return (word & ~0xFFu) != 0; }
static inline uint32_t EngineActionPosition(uint32_t word) { return (word >> 8) & 0xFFu; }
static inline uint32_t EngineActionMessage(uint32_t word) { return word >> 16; }

/* The text of a callback record, inline or through its address. */
static inline const char* EngineCallbackText(const EngineCallbackRecord* record) {
  const char* indirect = 0;
  if (record->text[0] != 0 || record->text[1] != 0 || record->text[2] != 0 ||
      record->text[3] != 0) {
    return record->text;
  }
  memcpy(&indirect, record->text + 4, sizeof indirect);
  return indirect != 0 ? indirect : record->text;
}

/* Entry points, found by name. Execute returns the files done, or a negative
 * ENGINE_RESULT_*; a null record asks the library to stop. */
typedef int32_t (*UnzEngineExecFn)(const UnzCommandRecord* record);
typedef int32_t (*ZipEngineExecFn)(const ZipCommandRecord* record);
typedef int32_t (*EngineVersionFn)(void);

#if defined(_WIN32)
#define ENGINE_EXPORT __declspec(dllexport)
#else
#define ENGINE_EXPORT __attribute__((visibility("default")))
#endif

ENGINE_EXPORT int32_t UnzEngineExec(const UnzCommandRecord* record);
ENGINE_EXPORT int32_t GetUnzEngineVersion(void);
ENGINE_EXPORT int32_t GetUnzEnginePrivVersion(void);
ENGINE_EXPORT int32_t ZipEngineExec(const ZipCommandRecord* record);
ENGINE_EXPORT int32_t GetZipEngineVersion(void);
ENGINE_EXPORT int32_t GetZipEnginePrivVersion(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The published layout holds exactly where pointers are 32 bits wide. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
#define ENGINE_STATIC_ASSERT static_assert
#else
#define ENGINE_STATIC_ASSERT _Static_assert
#endif
ENGINE_STATIC_ASSERT(sizeof(EngineCallbackRecord) == 536, "callback record size");
ENGINE_STATIC_ASSERT(offsetof(EngineCallbackRecord, caller) == 4, "callback caller");
ENGINE_STATIC_ASSERT(offsetof(EngineCallbackRecord, is_zip_engine) == 12, "callback is_zip");
ENGINE_STATIC_ASSERT(offsetof(EngineCallbackRecord, action_word) == 16, "callback action");
ENGINE_STATIC_ASSERT(offsetof(EngineCallbackRecord, arg1) == 20, "callback arg1");
ENGINE_STATIC_ASSERT(offsetof(EngineCallbackRecord, arg2) == 24, "callback arg2");
ENGINE_STATIC_ASSERT(offsetof(EngineCallbackRecord, text) == 28, "callback text");
ENGINE_STATIC_ASSERT(offsetof(EngineCallbackRecord, extra) == 532, "callback extra");

ENGINE_STATIC_ASSERT(sizeof(ZipFileSpecEntry) == 104, "zip spec size");
ENGINE_STATIC_ASSERT(offsetof(ZipFileSpecEntry, password) == 12, "zip spec password");
ENGINE_STATIC_ASSERT(offsetof(ZipFileSpecEntry, encrypt) == 16, "zip spec encrypt");
ENGINE_STATIC_ASSERT(offsetof(ZipFileSpecEntry, recurse) == 20, "zip spec recurse");
ENGINE_STATIC_ASSERT(offsetof(ZipFileSpecEntry, reserved36) == 36, "zip spec 36");

ENGINE_STATIC_ASSERT(sizeof(ZipCommandRecord) == 216, "zip record size");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, caller) == 4, "zip caller");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, version) == 8, "zip version");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, callback) == 12, "zip callback");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, trace) == 16, "zip trace");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, password) == 20, "zip password");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, store_suffixes) == 24, "zip suffixes");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, encrypt) == 28, "zip encrypt");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, hidden_files) == 32, "zip hidden");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, volume_label) == 36, "zip volume");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, no_dir_entries) == 44, "zip no dir entries");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, date_filter) == 48, "zip date filter");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, verbose) == 52, "zip verbose");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, always_minus_one) == 56, "zip -1");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, level) == 60, "zip level");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, no_dir_names) == 72, "zip no dir names");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, recurse) == 76, "zip recurse");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, not_safe) == 80, "zip not safe");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, force_dos) == 84, "zip force dos");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, move) == 88, "zip move");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, update) == 96, "zip update");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, freshen) == 100, "zip freshen");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, archive_time) == 108, "zip archive time");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, from_date) == 112, "zip from date");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, spec_count) == 120, "zip spec count");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, archive_name) == 124, "zip archive name");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, temp_dir) == 128, "zip temp dir");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, comment) == 132, "zip comment");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, archive_only) == 136, "zip archive only");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, reset_archive) == 138, "zip reset archive");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, specs) == 140, "zip specs");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, exclude_count) == 148, "zip exclude count");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, excludes) == 152, "zip excludes");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, stream_fields) == 156, "zip streams");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, allow_undo) == 188, "zip allow undo");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, code_page) == 192, "zip code page");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, version2) == 196, "zip version 2");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, root_dir) == 200, "zip root dir");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, copy_from) == 204, "zip copy from");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, copy_all_but) == 208, "zip copy all but");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, copy_checked) == 212, "zip copy checked");
ENGINE_STATIC_ASSERT(offsetof(ZipCommandRecord, check) == 216, "zip check");

ENGINE_STATIC_ASSERT(sizeof(UnzFileSpecEntry) == 72, "unzip spec size");

ENGINE_STATIC_ASSERT(sizeof(UnzCommandRecord) == 148, "unzip record size");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, caller) == 4, "unzip caller");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, version) == 8, "unzip version");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, callback) == 12, "unzip callback");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, trace) == 16, "unzip trace");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, password) == 24, "unzip password");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, test_only) == 28, "unzip test");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, always_minus_one) == 40, "unzip -1");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, verbose) == 44, "unzip verbose");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, update) == 48, "unzip update");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, freshen) == 52, "unzip freshen");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, dir_names) == 56, "unzip dir names");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, overwrite) == 60, "unzip overwrite");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, spec_count) == 64, "unzip spec count");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, archive_name) == 68, "unzip archive name");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, specs) == 72, "unzip specs");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, to_memory) == 80, "unzip streams");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, password_requests) == 104, "unzip requests");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, extract_dir) == 108, "unzip extract dir");
ENGINE_STATIC_ASSERT(offsetof(UnzCommandRecord, check) == 144, "unzip check");
#undef ENGINE_STATIC_ASSERT
#endif

#endif /* TALLWICK_ARCHIVE_ENGINE_RECORDS_H_ */
