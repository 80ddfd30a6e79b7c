/*
 * Tests ZipDirReader, which lists a ZIP central directory from a ZipSource or a file path and
 * reports through a ZipDirHost. RecordingHost keeps every box, message, progress step, busy change
 * and callback, so each test can check both the resulting ZipDirectory and the traffic to the
 * host. Archives are built with LayOutZip or BuildZip and then damaged one field at a time, using
 * the record offsets and the little-endian put helpers. After a listing, the tests expect an
 * EndOfBatch step, a busy count back at zero and one directory update, even when the listing
 * failed. Later tests cover ZIP64 records, overlap detection, parallel readers and the message
 * catalogue.
 */
#include "archive/zip_dir_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace tallwick::archive {
namespace {

using tallwick::testing::BuildZip;
using tallwick::testing::kMadeByDos20;
using tallwick::testing::kMadeByUnix20;
using tallwick::testing::LayOutZip;
using tallwick::testing::RawZip;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

// Field offsets inside the records, for damaging one field at a time.
constexpr size_t kEocdTotalEntries = 10;
// The offsets count from each record's start, as in the ZIP format. In the end record: total
// entries at 10, directory size at 12, directory offset at 16, comment length at 20. In a central
// header: name length at 28, extra length at 30, comment length at 32.
constexpr size_t kEocdDirSize = 12;
constexpr size_t kEocdDirOffset = 16;
constexpr size_t kEocdCommentLength = 20;
constexpr size_t kCentralNameLength = 28;
constexpr size_t kCentralExtraLength = 30;
constexpr size_t kCentralCommentLength = 32;

// Writes v little-endian, low byte first. PutLe32At writes two such halves, so 0x12345678 becomes
// the bytes 78 56 34 12.
void PutLe16At(std::string* s, size_t offset, uint16_t v) {
  (*s)[offset] = static_cast<char>(v & 0xFF);
  (*s)[offset + 1] = static_cast<char>(v >> 8);
}
void PutLe32At(std::string* s, size_t offset, uint32_t v) {
  PutLe16At(s, offset, static_cast<uint16_t>(v));
  PutLe16At(s, offset + 2, static_cast<uint16_t>(v >> 16));
}
// Reads through the reader's own DecodeLe32, so test and reader agree on byte order.
uint32_t GetLe32At(const std::string& s, size_t offset) {
  return DecodeLe32(s.data() + offset);
}
// Adds delta to a single byte, wrapping within char. It is used to spoil one signature or offset
// byte without touching its neighbours.
void IncrementByte(std::string* s, size_t offset, int delta) {
  (*s)[offset] = static_cast<char>((*s)[offset] + delta);
}

// ---------------------------------------------------------------------------
// A host that records everything the reader tells it.

class RecordingHost : public ZipDirHost {
 public:
  // One box as the reader asked for it: its kind, its context, its text and its button mask.
  struct Box {
    ZipBoxKind kind;
    int context;
    std::string text;
    unsigned buttons;
  };

  // Every box is answered with OK, so the reader carries on as if the user had confirmed.
  unsigned ShowMessageBox(ZipBoxKind kind, int context, std::string_view text,
                          unsigned buttons) override {
    boxes.push_back({kind, context, std::string(text), buttons});
    return kZipButtonOk;
  }
  // An entry in texts wins over the catalogue; any other number falls back to the base host's
  // lookup.
  std::string MessageText(int number) override {
    auto it = texts.find(number);
    if (it != texts.end()) return it->second;
    return ZipDirHost::MessageText(number);
  }
  void Progress(ProgressType type, std::string_view item, int64_t size) override {
    // The names are indexed by the enum's numeric value, so this table must follow ProgressType's
    // order. Each step is recorded as "Name:item:size".
    static constexpr const char* kNames[] = {"NewFile",          "ProgressUpdate",
                                             "EndOfBatch",       "TotalFiles2Process",
                                             "TotalSize2Process", "NewExtra",
                                             "ExtraUpdate"};
    progress.push_back(std::string(kNames[static_cast<int>(type)]) + ":" + std::string(item) +
                       ":" + std::to_string(size));
  }
  // The count is incremented before the comparison, so the first poll is 1 and cancel_on_poll = 2
  // answers yes on the second poll. The default of -1 is never reached.
  bool CancelRequested() override { return ++cancel_polls == cancel_on_poll; }
  // Depth goes back to 0 when every busy-on has its busy-off. busy_changes counts both directions.
  void SetBusyCursor(bool busy) override {
    busy_depth += busy ? 1 : -1;
    ++busy_changes;
  }
  void OnMessage(int err_code, std::string_view text) override {
    messages.emplace_back(err_code, std::string(text));
  }
  void OnNewName(int position) override {
    // Throwing here lets HostTextsAndHostFailures check how the reader handles a failing handler.
    if (fail_on_new_name) throw std::runtime_error("handler failed");
    new_names.push_back(position);
  }
  void OnDirUpdate() override { ++dir_updates; }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const Box& b : boxes) out.push_back(b.text);
    return out;
  }

  std::map<int, std::string> texts;  // overrides of catalogue texts
  std::vector<Box> boxes;
  std::vector<std::string> progress;
  std::vector<std::pair<int, std::string>> messages;
  std::vector<int> new_names;
  int cancel_on_poll = -1;
  int cancel_polls = 0;
  int busy_depth = 0;
  int busy_changes = 0;
  int dir_updates = 0;
  bool fail_on_new_name = false;
};

// Wraps the bytes in a MemoryZipSource, so tests need no file on disk.
int ListBytes(ZipDirReader& reader, const std::string& bytes) {
  MemoryZipSource source(bytes);
  return reader.List(source);
}

std::vector<std::string> Names(const ZipDirectory& dir) {
  std::vector<std::string> out;
  for (const ZipDirEntry& e : dir.entries) out.push_back(e.file_name);
  return out;
}

using Strings = std::vector<std::string>;

// These texts pair with 10203, 10204 and 11036 in the expectations below.
const char kStructureWarning[] = "Warning - Error in zip structure!";
const char kGarbageWarning[] = "Warning - Garbage at the end of the zipfile!";
const char kNotAZip[] = "This archive is not a valid Zip archive";

// ---------------------------------------------------------------------------

TEST(ZipDirRecords, EndRecordAndCentralHeaderRoundTrip) {
  // Each field gets a distinct value, so a swapped or truncated field would show up after
  // decoding.
  EndOfCentralDirectory eocd;
  eocd.this_disk = 1;
  eocd.central_dir_disk = 2;
  eocd.entries_on_disk = 3;
  eocd.total_entries = 0xFEDC;
  eocd.central_dir_size = 0x12345678;
  eocd.central_dir_offset = 0x9ABCDEF0;
  eocd.comment_length = 0xBEEF;
  std::string bytes;
  eocd.EncodeTo(&bytes);
  ASSERT_EQ(bytes.size(), EndOfCentralDirectory::kSize);
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06", 4));
  // Total entries sit at offset 10, little-endian, so 0xFEDC is stored as DC FE.
  EXPECT_EQ(bytes.substr(10, 2), "\xDC\xFE");
  EndOfCentralDirectory back = EndOfCentralDirectory::DecodeFrom(bytes);
  EXPECT_EQ(back.total_entries, 0xFEDC);
  EXPECT_EQ(back.central_dir_size, 0x12345678u);
  EXPECT_EQ(back.central_dir_offset, 0x9ABCDEF0u);
  EXPECT_EQ(back.comment_length, 0xBEEF);
  EXPECT_EQ(back.this_disk, 1);
  EXPECT_EQ(back.central_dir_disk, 2);
  EXPECT_EQ(back.entries_on_disk, 3);

  // Flags 0x0809 set bits 0, 3 and 11. Bit 0 alone is what makes the entry encrypted.
  RawZip zip = LayOutZip({{.name = "a.txt", .flags = 0x0809, .extra = "XYZW"}});
  std::string_view header = std::string_view(zip.bytes).substr(zip.central_headers[0]);
  ZipDirEntry entry = ZipDirEntry::DecodeFrom(header);
  EXPECT_EQ(entry.flags, 0x0809);
  EXPECT_TRUE(entry.encrypted);
  EXPECT_EQ(entry.file_name_length, 5);
  EXPECT_EQ(entry.extra_field_length, 4);
  std::string encoded;
  entry.EncodeTo(&encoded);
  // EncodeTo writes only the fixed header, so it is compared with the first kCentralHeaderSize
  // bytes; the name and extra data that follow are left out.
  EXPECT_EQ(encoded, header.substr(0, ZipDirEntry::kCentralHeaderSize));
}

TEST(ZipDirReader, EndRecordOnlyListsNothingQuietly) {
  RawZip zip = LayOutZip({});
  // With no entries the archive is just the fixed 22-byte end record, at offset 0.
  ASSERT_EQ(zip.bytes.size(), 22u);
  RecordingHost host;
  ZipDirReader reader(host);
  EXPECT_EQ(ListBytes(reader, zip.bytes), 0);
  EXPECT_TRUE(reader.directory().entries.empty());
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(reader.directory().end_record_offset, 0);
  EXPECT_EQ(reader.directory().logical_size, 22);
  EXPECT_FALSE(reader.directory().damaged);
  // NewExtra carries the catalogue text and the entry count, here 0. EndOfBatch closes the listing
  // even when it is empty.
  EXPECT_EQ(host.progress, (Strings{"NewExtra:*Loading Directory:0", "EndOfBatch::0"}));
  EXPECT_EQ(host.dir_updates, 1);
}

TEST(ZipDirReader, ReadsEveryFieldAndReportsProgress) {
  RawZip zip = LayOutZip({
      {.name = "META-INF/MANIFEST.MF", .data = "Manifest-Version: 1.0\r\n"},
      {.name = "a/B.class",
       .data = "\xCA\xFE\xBA\xBE",
       .flags = 0x0001,
       .comment = "note",
       .extra = std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9),
       .mod_time = 0x1234,
       .mod_date = 0x5678,
       .external_attributes = 0x20},
  });
  RecordingHost host;
  ZipDirReader reader(host);
  EXPECT_EQ(ListBytes(reader, zip.bytes), 0);
  EXPECT_EQ(reader.err_code(), 0);
  const ZipDirectory& dir = reader.directory();
  ASSERT_EQ(Names(dir), (Strings{"META-INF/MANIFEST.MF", "a/B.class"}));
  const ZipDirEntry& e = dir.entries[1];
  EXPECT_EQ(e.made_by, kMadeByUnix20);
  EXPECT_EQ(e.version_needed, 20);
  EXPECT_EQ(e.flags, 1);
  EXPECT_TRUE(e.encrypted);
  EXPECT_FALSE(dir.entries[0].encrypted);
  EXPECT_EQ(e.compression_method, 0);
  EXPECT_EQ(e.mod_time, 0x1234);
  EXPECT_EQ(e.mod_date, 0x5678);
  EXPECT_EQ(e.crc32, crc32(0, reinterpret_cast<const Bytef*>("\xCA\xFE\xBA\xBE"), 4));
  EXPECT_EQ(e.compressed_size, 4u);
  EXPECT_EQ(e.uncompressed_size, 4u);
  EXPECT_EQ(e.file_name_length, 9);
  EXPECT_EQ(e.extra_field_length, 9);
  EXPECT_EQ(e.file_comment_length, 4);
  EXPECT_EQ(e.external_attributes, 0x20u);
  // The expected offset is read from bytes 42 to 45 of that entry's central header.
  EXPECT_EQ(e.local_header_offset, GetLe32At(zip.bytes, zip.central_headers[1] + 42));
  EXPECT_EQ(e.file_comment, "note");
  EXPECT_EQ(e.extra_data, std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9));
  EXPECT_EQ(dir.central_dir_start, static_cast<int64_t>(zip.central_dir_offset));
  EXPECT_EQ(dir.end_record_offset, static_cast<int64_t>(zip.eocd_offset));
  EXPECT_EQ(dir.physical_size, static_cast<int64_t>(zip.bytes.size()));

  // Positions are 1-based.
  EXPECT_EQ(host.new_names, (std::vector<int>{1, 2}));
  // The progress shows one ExtraUpdate step of 1 for each entry.
  EXPECT_EQ(host.progress, (Strings{"NewExtra:*Loading Directory:2", "ExtraUpdate::1",
                                    "ExtraUpdate::1", "EndOfBatch::0"}));
  EXPECT_EQ(host.busy_depth, 0);
  // Busy is switched on once and off once.
  EXPECT_EQ(host.busy_changes, 2);
  EXPECT_EQ(host.dir_updates, 1);
  EXPECT_TRUE(host.boxes.empty());
}

TEST(ZipDirReader, CommentIsFoundByBackwardSearch) {
  // 65535 is the largest length the comment field can hold, so the end record has to be found by
  // searching back across the whole comment.
  for (size_t length : {size_t{1}, size_t{40}, size_t{65535}}) {
    SCOPED_TRACE(length);
    std::string comment(length, 'c');
    comment[0] = 'A';
    RawZip zip = LayOutZip({{.name = "x.txt"}}, comment);
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(ListBytes(reader, zip.bytes), 0);
    EXPECT_EQ(reader.directory().comment, comment);
    EXPECT_EQ(Names(reader.directory()), (Strings{"x.txt"}));
    EXPECT_EQ(reader.directory().end_record_offset, static_cast<int64_t>(zip.eocd_offset));
    EXPECT_EQ(reader.directory().logical_size, static_cast<int64_t>(zip.bytes.size()));
    EXPECT_TRUE(host.boxes.empty());
  }
}

TEST(ZipDirReader, PrefixedArchiveIsListedWithStructureWarning) {
  RawZip zip = LayOutZip({{.name = "a.txt"}, {.name = "b/c.txt"}});
  // 1000 foreign bytes in front make every stored offset 1000 too low.
  std::string bytes = std::string(1000, 'P') + zip.bytes;
  RecordingHost host;
  ZipDirReader reader(host);
  // Returns 10203, yet every entry is listed, and the directory start reflects the 1000-byte
  // shift.
  EXPECT_EQ(ListBytes(reader, bytes), 10203);
  EXPECT_EQ(Names(reader.directory()), (Strings{"a.txt", "b/c.txt"}));
  EXPECT_TRUE(reader.directory().damaged);
  EXPECT_EQ(reader.directory().central_dir_start,
            static_cast<int64_t>(zip.central_dir_offset + 1000));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, kStructureWarning);
  EXPECT_EQ(host.boxes[0].kind, ZipBoxKind::kInformation);
  EXPECT_EQ(host.boxes[0].context, kBoxContextReported);
  EXPECT_EQ(host.boxes[0].buttons, kZipButtonOk);
  EXPECT_EQ(host.messages, (std::vector<std::pair<int, std::string>>{{10203, kStructureWarning}}));
  EXPECT_EQ(reader.last_message(), kStructureWarning);
}

TEST(ZipDirReader, TrailingBytesAreGarbageUnlessLowPadding) {
  struct Case {
    const char* label;
    std::string trailing;
    uint16_t comment_length_bump;  // added to the stored comment length
    bool garbage;
  };
  // The cases pin the boundary: 10 zero bytes and 511 full stops pass, while 512 zero bytes, one
  // '/' or one 0xFF byte count as garbage. The comment length decides where the expected end lies.
  const Case cases[] = {
      {"ten zero bytes", std::string(10, '\0'), 0, false},
      {"ten letters", "abcdefghij", 0, true},
      {"511 full stops", std::string(511, '.'), 0, false},
      {"512 zero bytes", std::string(512, '\0'), 0, true},
      {"one slash", "/", 0, true},
      {"one byte 0xFF", "\xFF", 0, true},
      {"comment length past the end", "", 5, true},
      {"comment length covers the trailing bytes", "ABCDE", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawZip zip = LayOutZip({{.name = "f.txt"}}, "cmt");
    zip.bytes += c.trailing;
    // The stored length is 3 plus the bump. With a bump of 5 but no trailing bytes, 8 claimed
    // bytes run past the 3 present. With "ABCDE" appended, 8 bytes exactly cover "cmt" and the
    // appended bytes.
    PutLe16At(&zip.bytes, zip.eocd_offset + kEocdCommentLength,
              static_cast<uint16_t>(3 + c.comment_length_bump));
    RecordingHost host;
    ZipDirReader reader(host);
    int result = ListBytes(reader, zip.bytes);
    EXPECT_EQ(Names(reader.directory()), (Strings{"f.txt"}));
    if (c.garbage) {
      EXPECT_EQ(result, 10204);
      EXPECT_EQ(host.BoxTexts(), (Strings{kGarbageWarning}));
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(host.boxes.empty());
    }
  }
}

TEST(ZipDirReader, FolderEntriesDroppedUnlessAsked) {
  RawZip zip = LayOutZip({{.name = "META-INF/", .data = ""},
                         {.name = "META-INF/MANIFEST.MF"},
                         {.name = "img/", .data = ""},
                         {.name = "img/a/b.png"}});
  {
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(ListBytes(reader, zip.bytes), 0);
    EXPECT_EQ(Names(reader.directory()), (Strings{"META-INF/MANIFEST.MF", "img/a/b.png"}));
    // Both folder entries are counted as dropped. Their names are not in the directory.
    EXPECT_EQ(reader.directory().dir_only_count, 2);
    // Positions refer to the stored directory, not the kept list. That is why the files are
    // reported as 2 and 4, and why progress still counts all four entries.
    EXPECT_EQ(host.new_names, (std::vector<int>{2, 4}));
    EXPECT_EQ(std::count(host.progress.begin(), host.progress.end(), "ExtraUpdate::1"), 4);
  }
  {
    RecordingHost host;
    ZipDirReader reader(host, {.use_dir_only_entries = true});
    EXPECT_EQ(ListBytes(reader, zip.bytes), 0);
    EXPECT_EQ(Names(reader.directory()),
              (Strings{"META-INF/", "META-INF/MANIFEST.MF", "img/", "img/a/b.png"}));
    EXPECT_EQ(reader.directory().dir_only_count, 0);
    EXPECT_EQ(host.new_names, (std::vector<int>{1, 2, 3, 4}));
  }
}

TEST(ZipDirReader, NamesAndCommentsFromOemHostsBecomeUtf8) {
  struct Case {
    const char* label;
    uint16_t made_by;
    uint16_t flags;
    CodePage code_page;
    bool converted;
  };
  // The high byte of made_by is the host and the low byte the version, so 0x0B32 is NTFS version
  // 50 and 0x0B14 is NTFS version 20. For NTFS only the version differs, and only the 5.0 case
  // converts.
  const Case cases[] = {
      {"MS-DOS host, auto", kMadeByDos20, 0, CodePage::cpAuto, true},
      {"MS-DOS host, none", kMadeByDos20, 0, CodePage::cpNone, false},
      {"MS-DOS host, OEM", kMadeByDos20, 0, CodePage::cpOEM, true},
      {"Unix host, auto", kMadeByUnix20, 0, CodePage::cpAuto, false},
      {"Unix host, OEM", kMadeByUnix20, 0, CodePage::cpOEM, true},
      {"OS/2 HPFS host, auto", 0x0614, 0, CodePage::cpAuto, true},
      {"NTFS host made by 5.0, auto", 0x0B32, 0, CodePage::cpAuto, true},
      {"NTFS host made by 2.0, auto", 0x0B14, 0, CodePage::cpAuto, false},
      {"UTF-8 flag on an MS-DOS host", kMadeByDos20, 0x0800, CodePage::cpAuto, false},
      {"UTF-8 flag with OEM chosen", kMadeByDos20, 0x0800, CodePage::cpOEM, false},
  };
  // CP437: 0x80 is C-cedilla, 0x82 e-acute, 0xE1 sharp s.
  const std::string raw_name = "dir/\x80\x82\xE1.txt";
  const std::string utf8_name = "dir/\xC3\x87\xC3\xA9\xC3\x9F.txt";
  const std::string raw_comment = "\x9B";  // cent sign
  const std::string utf8_comment = "\xC2\xA2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawZip zip = LayOutZip(
        {{.name = raw_name, .made_by = c.made_by, .flags = c.flags, .comment = raw_comment}});
    RecordingHost host;
    ZipDirReader reader(host, {.code_page = c.code_page});
    EXPECT_EQ(ListBytes(reader, zip.bytes), 0);
    ASSERT_EQ(reader.directory().entries.size(), 1u);
    const ZipDirEntry& e = reader.directory().entries[0];
    EXPECT_EQ(e.file_name, c.converted ? utf8_name : raw_name);
    EXPECT_EQ(e.file_comment, c.converted ? utf8_comment : raw_comment);
    // The length stays the raw byte count: 11 bytes raw against 14 bytes once the name is UTF-8.
    EXPECT_EQ(e.file_name_length, raw_name.size());
  }
  // A name flagged UTF-8 is kept exactly.
  RawZip zip = LayOutZip({{.name = "\xD0\x96.txt", .made_by = kMadeByDos20, .flags = 0x0800}});
  RecordingHost host;
  ZipDirReader reader(host);
  ListBytes(reader, zip.bytes);
  EXPECT_EQ(Names(reader.directory()), (Strings{"\xD0\x96.txt"}));
}

TEST(ZipDirReader, DamagedDirectoryReportsAndKeepsEntriesRead) {
  using Damage = std::function<void(RawZip*)>;
  struct Case {
    const char* label;
    Damage damage;
    int err_code;
    Strings names;  // entries kept
    Strings boxes;
  };
  const Case cases[] = {
      {"second central signature wrong",
       [](RawZip* z) { IncrementByte(&z->bytes, z->central_headers[1], 1); }, 11015,
       {"one.txt"}, {"A central header signature is wrong"}},
      {"one more entry counted than stored",
       [](RawZip* z) { PutLe16At(&z->bytes, z->eocd_offset + kEocdTotalEntries, 4); }, 11013,
       {"one.txt", "two.txt", "three.txt"}, {"Error while reading a central header"}},
      {"one more entry counted, end record in its place",
       [](RawZip* z) {
         // A fourth header is read from the end record's position. 22 bytes of end record plus 30
         // of comment give 52 bytes, enough for a 46-byte header, so its signature check fails
         // (11015). Without the comment only 22 bytes remain, so the read itself fails (11013).
         PutLe16At(&z->bytes, z->eocd_offset + kEocdTotalEntries, 4);
         PutLe16At(&z->bytes, z->eocd_offset + kEocdCommentLength, 30);
         z->bytes += std::string(30, 'c');
       },
       11015, {"one.txt", "two.txt", "three.txt"}, {"A central header signature is wrong"}},
      {"fewer entries counted than stored",
       [](RawZip* z) { PutLe16At(&z->bytes, z->eocd_offset + kEocdTotalEntries, 2); }, 0,
       {"one.txt", "two.txt"}, {}},
      {"last name runs past the end",
       [](RawZip* z) {
         // 0xFFFF bytes of name cannot fit in what is left of the file, so only the first two
         // entries survive.
         PutLe16At(&z->bytes, z->central_headers[2] + kCentralNameLength, 0xFFFF);
       },
       11017, {"one.txt", "two.txt"}, {"Error while reading a central file name"}},
      {"last extra field runs past the end",
       [](RawZip* z) {
         PutLe16At(&z->bytes, z->central_headers[2] + kCentralExtraLength, 0xFFFF);
       },
       10201, {"one.txt", "two.txt"}, {"Seek error reading Zip archive!"}},
      {"last comment runs past the end",
       [](RawZip* z) {
         PutLe16At(&z->bytes, z->central_headers[2] + kCentralCommentLength, 0xFFFF);
       },
       11022, {"one.txt", "two.txt"}, {"Error while reading a file comment"}},
      {"directory size larger than the file",
       [](RawZip* z) { PutLe32At(&z->bytes, z->eocd_offset + kEocdDirSize, 0x7FFFFFFF); }, 10201,
       {}, {kStructureWarning, "Seek error reading Zip archive!"}},
      {"directory size ten bytes short",
       [](RawZip* z) {
         uint32_t size = GetLe32At(z->bytes, z->eocd_offset + kEocdDirSize);
         // Ten bytes less than the true size makes the reader start ten bytes into the first
         // header, so the first signature check fails.
         PutLe32At(&z->bytes, z->eocd_offset + kEocdDirSize, size - 10);
       },
       11015, {}, {kStructureWarning, "A central header signature is wrong"}},
      {"stored directory offset wrong",
       [](RawZip* z) { IncrementByte(&z->bytes, z->eocd_offset + kEocdDirOffset, 3); }, 10203,
       {"one.txt", "two.txt", "three.txt"}, {kStructureWarning}},
      {"central directory truncated inside the last header",
       [](RawZip* z) {
         // Keep 20 bytes of the last header; the end record follows them.
         size_t cut = z->central_headers[2] + 20;
         // This removes everything after the first 20 bytes of the third header. The end record
         // then follows directly, and the stored size is corrected to match.
         z->bytes.erase(cut, z->eocd_offset - cut);
         uint32_t size = static_cast<uint32_t>(cut - z->central_dir_offset);
         PutLe32At(&z->bytes, cut + kEocdDirSize, size);
       },
       11013, {"one.txt", "two.txt"}, {"Error while reading a central header"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawZip zip = LayOutZip({{.name = "one.txt"}, {.name = "two.txt"}, {.name = "three.txt"}});
    c.damage(&zip);
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(ListBytes(reader, zip.bytes), c.err_code);
    EXPECT_EQ(reader.err_code(), c.err_code);
    EXPECT_EQ(Names(reader.directory()), c.names);
    EXPECT_EQ(host.BoxTexts(), c.boxes);
    if (!c.boxes.empty()) {
      EXPECT_EQ(reader.last_message(), c.boxes.back());
      EXPECT_EQ(host.messages.back(), std::make_pair(c.err_code, c.boxes.back()));
    }
    // 10203 is a warning shown as information. Every other nonzero result is an error box raised
    // from the caught context.
    if (c.err_code != 0 && c.err_code != 10203) {
      EXPECT_EQ(host.boxes.back().kind, ZipBoxKind::kError);
      EXPECT_EQ(host.boxes.back().context, kBoxContextCaught);
    }
    // The listing is always closed properly.
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), "EndOfBatch::0");
    EXPECT_EQ(host.busy_depth, 0);
    EXPECT_EQ(host.dir_updates, 1);
  }
}

TEST(ZipDirReader, EndRecordOfALaterDiskUsesTheStoredOffset) {
  constexpr size_t kEocdThisDisk = 4;
  {
    SCOPED_TRACE("stored offset right");
    RawZip zip = LayOutZip({{.name = "a.txt"}});
    // Byte 4 of the end record is its disk number. A value of 1 marks the archive as spanned.
    PutLe16At(&zip.bytes, zip.eocd_offset + kEocdThisDisk, 1);
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(ListBytes(reader, zip.bytes), 0);
    EXPECT_EQ(Names(reader.directory()), (Strings{"a.txt"}));
    EXPECT_TRUE(reader.directory().spanned);
    EXPECT_FALSE(reader.directory().damaged);
  }
  {
    SCOPED_TRACE("stored offset not adjusted for a prefix: no guessing");
    RawZip zip = LayOutZip({{.name = "a.txt"}});
    PutLe16At(&zip.bytes, zip.eocd_offset + kEocdThisDisk, 1);
    // For a later disk the stored offset is used as it is, so 1000 bytes in front send the reader
    // to the wrong place.
    std::string bytes = std::string(1000, 'P') + zip.bytes;
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(ListBytes(reader, bytes), 11015);
    EXPECT_EQ(host.BoxTexts(), (Strings{"A central header signature is wrong"}));
  }
}

TEST(ZipDirReader, ForeignBytesAreNotAZipArchive) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  // A signature with no record bytes after it is not accepted as an end record.
  std::string signature_at_end = std::string(100, 'x') + "PK\x05\x06";
  const Case cases[] = {
      {"text", "This is a plain text file and nothing else.\n"},
      {"empty", ""},
      {"21 bytes", std::string(21, 'z')},
      {"22 zero bytes", std::string(22, '\0')},
      {"100 KB of letters", std::string(100 * 1024, 'q')},
      {"signature too close to the end", signature_at_end},
      {"local header only", BuildZip({{.name = "a"}}).substr(0, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingHost host;
    ZipDirReader reader(host);
    // Not-a-zip ends the listing before it starts: no progress, no busy change, but still one
    // directory update.
    EXPECT_EQ(ListBytes(reader, c.bytes), 11036);
    EXPECT_TRUE(reader.directory().entries.empty());
    ASSERT_EQ(host.BoxTexts(), (Strings{kNotAZip}));
    EXPECT_EQ(host.boxes[0].kind, ZipBoxKind::kError);
    EXPECT_EQ(reader.last_message(), kNotAZip);
    EXPECT_TRUE(host.progress.empty());
    EXPECT_EQ(host.busy_changes, 0);
    EXPECT_EQ(host.dir_updates, 1);
  }
}

TEST(ZipDirReader, FilesMissingUnreadableOrReal) {
  TempDir dir;
  {
    SCOPED_TRACE("missing file: nothing shown");
    RecordingHost host;
    ZipDirReader reader(host);
    // A path that does not exist lists as empty with result 0 and shows nothing.
    EXPECT_EQ(reader.List(dir / "absent.jar"), 0);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.dir_updates, 1);
  }
  std::filesystem::create_directory(dir / "folder.jar");
  // A folder and a named pipe exist but cannot be read as a file. Each gets the information box
  // about opening, then the not-a-zip error.
  ASSERT_EQ(mkfifo((dir / "pipe.jar").c_str(), 0600), 0);
  for (const char* name : {"folder.jar", "pipe.jar"}) {
    SCOPED_TRACE(name);
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(reader.List(dir / name), 11036);
    EXPECT_EQ(host.BoxTexts(), (Strings{"Zip file could not be opened", kNotAZip}));
    EXPECT_EQ(host.boxes[0].kind, ZipBoxKind::kInformation);
    EXPECT_EQ(host.boxes[1].kind, ZipBoxKind::kError);
  }
  {
    SCOPED_TRACE("a real file");
    RawZip zip = LayOutZip({{.name = "a/b.txt"}, {.name = "c.txt"}}, "hello");
    WriteFile(dir / "good.jar", zip.bytes);
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(reader.List(dir / "good.jar"), 0);
    EXPECT_EQ(Names(reader.directory()), (Strings{"a/b.txt", "c.txt"}));
    EXPECT_EQ(reader.directory().comment, "hello");
    WriteFile(dir / "bad.jar", "not a zip at all, but long enough to be searched");
    // The same reader, reused: a failed listing leaves no entries from the previous one.
    EXPECT_EQ(reader.List(dir / "bad.jar"), 11036);
    EXPECT_TRUE(reader.directory().entries.empty());  // nothing left from before
    EXPECT_EQ(reader.List(dir / "good.jar"), 0);
    // A clean listing clears the message left by the failed one.
    EXPECT_EQ(reader.last_message(), "");
  }
}

TEST(ZipDirReader, CancelStopsQuietlyKeepingEntriesRead) {
  RawZip zip = LayOutZip({{.name = "1"}, {.name = "2"}, {.name = "3"}});
  RecordingHost host;
  host.cancel_on_poll = 2;
  ZipDirReader reader(host);
  EXPECT_EQ(ListBytes(reader, zip.bytes), 11007);
  EXPECT_EQ(Names(reader.directory()), (Strings{"1", "2"}));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.messages, (std::vector<std::pair<int, std::string>>{
                               {11007, "User canceled operation"}}));
  EXPECT_EQ(host.progress.back(), "EndOfBatch::0");
  EXPECT_EQ(host.busy_depth, 0);
}

TEST(ZipDirReader, UnattendedShowsNoBoxesButReports) {
  // 1000 zero bytes in front and "garbage!" behind produce both warnings. The garbage warning
  // comes first, and the result is the later 10203.
  std::string bytes = std::string(1000, '\0') + BuildZip({{.name = "a"}}) + "garbage!";
  RecordingHost host;
  ZipDirReader reader(host, {.unattended = true});
  EXPECT_EQ(ListBytes(reader, bytes), 10203);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.messages, (std::vector<std::pair<int, std::string>>{
                               {10204, kGarbageWarning}, {10203, kStructureWarning}}));
  EXPECT_EQ(Names(reader.directory()), (Strings{"a"}));
}

TEST(ZipDirReader, HostTextsAndHostFailures) {
  {
    SCOPED_TRACE("a host text replaces the catalogue's");
    RecordingHost host;
    // Host texts replace catalogue texts both in boxes and in the NewExtra progress label.
    host.texts[10203] = "Structure!";
    host.texts[11409] = "Reading";
    ZipDirReader reader(host);
    ListBytes(reader, std::string(5, 'p') + BuildZip({{.name = "a"}}));
    EXPECT_EQ(host.BoxTexts(), (Strings{"Structure!"}));
    EXPECT_EQ(host.progress.front(), "NewExtra:Reading:1");
  }
  {
    SCOPED_TRACE("a failing event handler");
    RecordingHost host;
    host.fail_on_new_name = true;
    ZipDirReader reader(host);
    // The exception from the handler becomes 10202. Its box joins the catalogue text with the
    // exception's message, and the busy count is still balanced.
    EXPECT_EQ(ListBytes(reader, BuildZip({{.name = "a"}})), 10202);
    EXPECT_EQ(host.BoxTexts(), (Strings{"Unknown error in List() function\nhandler failed"}));
    EXPECT_EQ(host.boxes[0].kind, ZipBoxKind::kInformation);
    EXPECT_EQ(host.busy_depth, 0);
  }
}

// Claims a size without holding the bytes.
class HugeSource : public ZipSource {
 public:
  // Reports any size but holds no data. Every read returns zeros, so no signature is ever found.
  explicit HugeSource(uint64_t size) : size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t, size_t length, char* out) override {
    std::fill(out, out + length, '\0');
    return length;
  }

 private:
  uint64_t size_;
};

TEST(ZipDirReader, VerboseNoteForSizesThatCannotHoldAnEndRecord) {
  struct Case {
    uint64_t size;
    const char* note;
  };
  // The note gives the size in Mb, that is size >> 20: 2^32 gives 4096, 5 · 2^32 + 7 gives 20480,
  // and 21 gives 0.
  const Case cases[] = {
      {uint64_t{1} << 32, "Opening EOC seek/size error 4096Mb"},
      {(uint64_t{5} << 32) + 7, "Opening EOC seek/size error 20480Mb"},
      {21, "Opening EOC seek/size error 0Mb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    HugeSource source(c.size);
    RecordingHost host;
    ZipDirReader reader(host, {.verbose = true});
    EXPECT_EQ(reader.List(source), 11036);
    EXPECT_EQ(host.messages,
              (std::vector<std::pair<int, std::string>>{{0, c.note}, {11036, kNotAZip}}));
  }
  // Without verbose the note is left out.
  HugeSource source(uint64_t{1} << 32);
  RecordingHost host;
  ZipDirReader reader(host);
  EXPECT_EQ(reader.List(source), 11036);
  EXPECT_EQ(host.messages, (std::vector<std::pair<int, std::string>>{{11036, kNotAZip}}));
}

TEST(ZipDirReader, ListsTheRealSuites) {
  const std::filesystem::path corpus = std::filesystem::path(TALLWICK_SOURCE_DIR) / "tests/corpus";
  // Skipped when the corpus folder is missing. Every jar found must list cleanly, contain a
  // manifest and show no damage or overlap.
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int jars = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(corpus)) {
    if (item.path().extension() != ".jar") continue;
    SCOPED_TRACE(item.path().string());
    ++jars;
    RecordingHost host;
    ZipDirReader reader(host);
    EXPECT_EQ(reader.List(item.path()), 0);
    EXPECT_TRUE(host.boxes.empty());
    Strings names = Names(reader.directory());
    EXPECT_NE(std::find(names.begin(), names.end(), "META-INF/MANIFEST.MF"), names.end());
    EXPECT_FALSE(reader.directory().damaged);
    EXPECT_EQ(reader.directory().overlapping_entries, "");
  }
  EXPECT_GT(jars, 0);
}

// ZIP64 end records are read for their counts and offsets, whether the
// plain end record needs them or not.
TEST(ZipDirReader, Zip64EndRecordsGiveCountsAndOffsets) {
  std::vector<tallwick::testing::RawEntry> many;
  // 70,000 entries are more than the 16-bit count fields can hold, so only the ZIP64 record has
  // the real count.
  for (int i = 0; i < 70000; ++i) many.push_back({.name = "f" + std::to_string(i), .data = ""});
  struct Case {
    const char* row;
    std::vector<tallwick::testing::RawEntry> entries;
    bool escape;
    size_t prefix;
    int err_code;
  } cases[] = {
      {"records not needed", {{.name = "a.txt"}, {.name = "b/c.txt"}}, false, 0, 0},
      {"escape values in the end record", {{.name = "a.txt"}, {.name = "b/c.txt"}}, true, 0, 0},
      {"70,000 entries", many, true, 0, 0},
      {"bytes in front", {{.name = "a.txt"}, {.name = "b/c.txt"}}, true, 1000, 10203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    RawZip zip = LayOutZip(c.entries, "comment");
    // escape decides whether the plain end record carries escape values or the real ones; the
    // ZIP64 records are added in both cases.
    tallwick::testing::AddZip64End(zip, c.escape);
    RecordingHost host;
    ZipDirReader reader(host, {.unattended = true});
    // A prefix makes the listing damaged and returns 10203. Entries and the shifted directory
    // start are still read correctly.
    EXPECT_EQ(ListBytes(reader, std::string(c.prefix, 'P') + zip.bytes), c.err_code);
    const ZipDirectory& dir = reader.directory();
    ASSERT_EQ(dir.entries.size(), c.entries.size());
    EXPECT_EQ(dir.entries.back().file_name, c.entries.back().name);
    EXPECT_TRUE(dir.zip64);
    EXPECT_EQ(dir.comment, "comment");
    EXPECT_EQ(dir.central_dir_start, static_cast<int64_t>(zip.central_dir_offset + c.prefix));
    EXPECT_EQ(dir.damaged, c.prefix != 0);
    EXPECT_EQ(dir.overlapping_entries, "");
  }
}

// An archive as a common zip tool writes it when told to use ZIP64 for
// everything: ZIP64 end records and a ZIP64 extra field in its headers.
TEST(ZipDirReader, ListsAToolsForcedZip64Archive) {
  // The length is given explicitly, so the string keeps its embedded zero bytes instead of
  // stopping at the first one.
  const std::string bytes(
      "\x50\x4b\x03\x04\x2d\x00\x00\x00\x00\x00\xab\xa0\x8c\x5d\x10\xc4\x3f\xd0\xff\xff\xff\xff\xff\xff"
      "\xff\xff\x05\x00\x14\x00\x61\x2e\x74\x78\x74\x01\x00\x10\x00\x05\x00\x00\x00\x00\x00\x00\x00\x05"
      "\x00\x00\x00\x00\x00\x00\x00\x74\x69\x6e\x79\x0a\x50\x4b\x01\x02\x1e\x03\x2d\x00\x00\x00\x00\x00"
      "\xab\xa0\x8c\x5d\x10\xc4\x3f\xd0\x05\x00\x00\x00\xff\xff\xff\xff\x05\x00\x0c\x00\x00\x00\x00\x00"
      "\x01\x00\x00\x00\xa4\x81\x00\x00\x00\x00\x61\x2e\x74\x78\x74\x01\x00\x08\x00\x05\x00\x00\x00\x00"
      "\x00\x00\x00\x50\x4b\x06\x06\x2c\x00\x00\x00\x00\x00\x00\x00\x1e\x03\x2d\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x00"
      "\x00\x00\x00\x3c\x00\x00\x00\x00\x00\x00\x00\x50\x4b\x06\x07\x00\x00\x00\x00\x7b\x00\x00\x00\x00"
      "\x00\x00\x00\x01\x00\x00\x00\x50\x4b\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x3f\x00\x00\x00\xff"
      "\xff\xff\xff\x00\x00",
      221);
  RecordingHost host;
  ZipDirReader reader(host, {.unattended = true});
  EXPECT_EQ(ListBytes(reader, bytes), 0);
  EXPECT_EQ(Names(reader.directory()), Strings{"a.txt"});
  EXPECT_TRUE(reader.directory().zip64);
  EXPECT_FALSE(reader.directory().damaged);
  EXPECT_EQ(reader.directory().overlapping_entries, "");
}

// ZIP64 records claim 64-bit counts, sizes and offsets: a claim beyond the
// file ends in the ordinary errors and warnings, never in sizing anything by
// the claim or in arithmetic that overflows.
TEST(ZipDirReader, Zip64ClaimsBeyondTheFileAreDamage) {
  struct Field {
    size_t at;  // within the ZIP64 end record
    uint64_t value;
  };
  struct Case {
    const char* row;
    std::vector<Field> fields;
    int err_code;
    Strings names;
  } cases[] = {
      {"2^40 entries", {{32, uint64_t{1} << 40}}, 11015, {"a.txt", "b.txt"}},
      {"directory of 2^62 bytes on another disk", {{20, 1}, {40, uint64_t{1} << 62}}, 0, {"a.txt", "b.txt"}},
      {"directory offset past 2^63", {{48, (uint64_t{1} << 63) + 40}}, 10203, {"a.txt", "b.txt"}},
  };
  // Each row overwrites fields of the ZIP64 end record: total entries at 32, directory disk at 20,
  // directory size at 40, directory offset at 48. A claim of 2^40 entries still lists the two real
  // headers and then fails on a signature.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    RawZip zip = LayOutZip({{.name = "a.txt"}, {.name = "b.txt"}});
    tallwick::testing::AddZip64End(zip, true);
    // The ZIP64 end record is found by stepping back over the 20-byte locator and the 56-byte
    // fixed record that precede the plain end record.
    const size_t record_at = zip.eocd_offset - 20 - 56;
    for (const Field& f : c.fields) {
      // Each 64-bit value is written as two little-endian halves, the low half first.
      PutLe32At(&zip.bytes, record_at + f.at, static_cast<uint32_t>(f.value));
      PutLe32At(&zip.bytes, record_at + f.at + 4, static_cast<uint32_t>(f.value >> 32));
    }
    RecordingHost host;
    ZipDirReader reader(host, {.unattended = true});
    EXPECT_EQ(ListBytes(reader, zip.bytes), c.err_code);
    EXPECT_EQ(Names(reader.directory()), c.names);
  }
}

// Entries whose local headers and data overlap are found, by name; honest
// archives, with or without bytes in front, have none.
TEST(ZipDirReader, OverlappingEntriesAreNamed) {
  using tallwick::testing::RawEntry;
  using Damage = std::function<void(RawZip*)>;
  // Bytes 42 to 45 of a central header hold the local-header offset.
  const uint32_t kCentralLocalOffset = 42;
  struct Case {
    const char* row;
    Damage damage;
    std::string overlap;
  } cases[] = {
      {"honest", [](RawZip*) {}, ""},
      {"honest behind a prefix", [](RawZip* z) { z->bytes.insert(0, 700, 'P'); }, ""},
      {"two headers share one local header",
       [&](RawZip* z) {
         // Pointing three.txt's central header at offset 0 makes it share one.txt's local header.
         PutLe32At(&z->bytes, z->central_headers[2] + kCentralLocalOffset, 0);
       },
       "'one.txt' and 'three.txt'"},
      {"data runs into the next entry",
       [&](RawZip* z) {
         uint32_t second = GetLe32At(z->bytes, z->central_headers[1] + kCentralLocalOffset);
         // Starting two.txt 5 bytes early puts its header inside one.txt's data.
         PutLe32At(&z->bytes, z->central_headers[1] + kCentralLocalOffset, second - 5);
       },
       "'one.txt' and 'two.txt'"},
      {"data runs into the directory",
       [&](RawZip* z) {
         uint32_t last = GetLe32At(z->bytes, z->central_headers[3] + kCentralLocalOffset);
         // Pointing d/'s header 10 bytes later makes it run into the central directory. d/ is
         // named in the overlap even though the listing drops it as a folder entry.
         PutLe32At(&z->bytes, z->central_headers[3] + kCentralLocalOffset, last + 10);
       },
       "'d/' and the central directory"},
      {"a folder entry shares a file's header",
       [&](RawZip* z) {
         PutLe32At(&z->bytes, z->central_headers[3] + kCentralLocalOffset, 0);
       },
       "'one.txt' and 'd/'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    RawZip zip = LayOutZip({{.name = "one.txt", .data = "first"},
                            {.name = "two.txt", .data = "second"},
                            {.name = "three.txt", .data = "third"},
                            {.name = "d/", .data = ""}});
    c.damage(&zip);
    RecordingHost host;
    ZipDirReader reader(host, {.unattended = true});
    ListBytes(reader, zip.bytes);
    EXPECT_EQ(reader.directory().overlapping_entries, c.overlap);
    // The names never include d/, so overlap detection covers entries that the entry list leaves
    // out.
    EXPECT_EQ(Names(reader.directory()), (Strings{"one.txt", "two.txt", "three.txt"}));
  }
}

TEST(ZipDirReader, ReadersRunInParallel) {
  // The name \x80 from an MS-DOS host converts to \xC3\x87 in UTF-8, and dir/ is dropped. Each
  // listing therefore exercises conversion and the folder filter together.
  RawZip zip = LayOutZip({{.name = "\x80.class", .made_by = kMadeByDos20},
                         {.name = "dir/"},
                         {.name = "dir/x.png"}});
  std::vector<std::thread> threads;
  // Each thread counts its failures in its own slot, so the threads never write to the same
  // element.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        RecordingHost host;
        ZipDirReader reader(host);
        if (ListBytes(reader, zip.bytes) != 0 ||
            Names(reader.directory()) != Strings{"\xC3\x87.class", "dir/x.png"}) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
}

TEST(ZipMessages, CatalogueLookups) {
  // An unknown number gives an empty catalogue text. ZipReportText and ZipErrorText each add their
  // own fallback wording around the number.
  EXPECT_EQ(ZipCatalogueText(10202), "Unknown error in List() function\n");
  EXPECT_EQ(ZipCatalogueText(11409), "*Loading Directory");
  EXPECT_EQ(ZipCatalogueText(10229), "YesToAll");
  EXPECT_EQ(ZipCatalogueText(12345), "");
  EXPECT_EQ(ZipReportText(12345),
            "The message table is probably not linked to the executable\n"
            "Missing String ID is: 12345 ");
  EXPECT_EQ(ZipErrorText(12345), "id = 12345 ");
  EXPECT_EQ(ZipErrorText(11036), kNotAZip);
  // The second argument is the display flag that display() reports back.
  EZipArchiver error(11007, false);
  EXPECT_STREQ(error.what(), "User canceled operation");
  EXPECT_EQ(error.number(), 11007);
  EXPECT_FALSE(error.display());
}

}  // namespace
}  // namespace tallwick::archive
