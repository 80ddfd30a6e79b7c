/*
 * Tests TItemStore and its TStoredItem entries, a named collection of byte blobs. Each blob is
 * kept either raw or as one zlib stream of a 4-byte little-endian length followed by the bytes.
 * Local helpers make zlib streams and the persisted binary form by hand, independently of the
 * store, so its output can be compared byte for byte. The tests cover ratio text, round trips and
 * re-encoding at each compression level, file load and save and their errors, unique
 * case-insensitive names, and the events around item life, load and save. They also check that
 * damaged item data raises before anything is written, and that Decode accepts valid persisted
 * forms and rejects cut or malformed ones.
 */
#include "store/item_store.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tallwick {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string Le32(uint32_t v) {
  std::string s;
  // Least significant byte first: 0x01020304 gives the bytes 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) s.push_back(static_cast<char>(v >> shift));
  return s;
}

// zlib stream of `content` at `level`, made here rather than by the store.
std::string Zlib(const std::string& content, int level = 9) {
  // compressBound gives the worst-case size, and compress2 writes back the actual length, to which
  // the buffer is then shrunk.
  uLongf size = compressBound(content.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(content.data()), content.size(), level),
            Z_OK);
  out.resize(size);
  return out;
}

std::string Inflate(const std::string& data) {
  // A fixed 1 MiB output buffer: the largest stream inflated here holds 100004 bytes, so it fits.
  // A bigger result would make uncompress fail the Z_OK check.
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  out.resize(size);
  return out;
}

std::string Sample(size_t n) {
  std::string s;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    // A fixed seed makes the bytes the same on every run, and unsigned arithmetic wraps modulo
    // 2^32. Every seventh byte comes from the generator; the others cycle through 'a' to 'e'.
    x = x * 1103515245 + 12345;
    // Some repetition so that compression levels differ.
    s.push_back(static_cast<char>(i % 7 == 0 ? (x >> 16) : 'a' + i % 5));
  }
  return s;
}

// The persisted form written by hand from its documented layout.
struct FormWriter {
  // Layout: the signature, then properties, each as a one-byte name length, the name, a kind byte
  // and a value. 0x02 is a little-endian int32, 0x06 text and 0x0A a block, both with a 32-bit
  // length, and 0x07 an identifier with a one-byte length. 0x00 ends a property list or the item
  // list, and 0x01 opens an item.
  std::string out = "TWIS";
  FormWriter& Name(const std::string& name) {
    out.push_back(static_cast<char>(name.size()));
    out += name;
    return *this;
  }
  FormWriter& Int(const std::string& name, int32_t v) {
    Name(name).out.push_back(0x02);
    out += Le32(static_cast<uint32_t>(v));
    return *this;
  }
  FormWriter& Text(const std::string& name, const std::string& v) {
    Name(name).out.push_back(0x06);
    out += Le32(static_cast<uint32_t>(v.size())) + v;
    return *this;
  }
  FormWriter& Ident(const std::string& name, const std::string& v) {
    Name(name).out.push_back(0x07);
    out.push_back(static_cast<char>(v.size()));
    out += v;
    return *this;
  }
  FormWriter& Block(const std::string& name, const std::string& v) {
    Name(name).out.push_back(0x0A);
    out += Le32(static_cast<uint32_t>(v.size())) + v;
    return *this;
  }
  // The block holds its own 4-byte length before the data, so "abc" becomes a block of length 7
  // whose inner length is 3.
  FormWriter& StoredItem(const std::string& data) { return Block("StoredItem", Le32(static_cast<uint32_t>(data.size())) + data); }
  FormWriter& End() {
    out.push_back(0x00);
    return *this;
  }
  FormWriter& Item() {
    out.push_back(0x01);
    return *this;
  }
};

// A store with one item holding `data` as it is, in level `level`.
TItemStore StoreWithData(const std::string& level, const std::string& data,
                         int32_t file_size = 0) {
  FormWriter w;
  // The first End closes the store's empty property list. Item opens the one item, whose
  // properties follow, and the last two Ends close the item and then the item list.
  w.End().Item().Ident("Compression", level).Text("Name", "Item").Int("FileSize", file_size);
  // Empty data writes no StoredItem property, as Encode does for items without data.
  if (!data.empty()) w.StoredItem(data);
  return TItemStore::Decode(w.End().End().out);
}

// kLevels and kLevelNames are parallel: the same index gives a level and its printed name.
const TCompressionLevel kLevels[] = {TCompressionLevel::clNone, TCompressionLevel::clFastest,
                                     TCompressionLevel::clDefault, TCompressionLevel::clMax};
const char* const kLevelNames[] = {"clNone", "clFastest", "clDefault", "clMax"};

TEST(FormatRatioTest, TwoDecimalsWithTheGivenSeparator) {
  struct Case {
    int64_t size, original;
    const char* separator;
    const char* text;
  };
  // The value is size / original * 100 to two decimals, rounded half up: 1/20000 is 0.005 and
  // gives "0.01%", while 1/80000 gives "0.00%". Any original of 0 yields a bare "100%" whatever
  // the size, while 389/389 keeps its decimals. There is no upper cap, and the separator may be
  // any string.
  const Case cases[] = {
      {292, 389, ",", "75,06%"},   {4612, 5674, ",", "81,28%"}, {4904, 6063, ",", "80,88%"},
      {292, 389, ".", "75.06%"},   {0, 0, ",", "100%"},          {5, 0, ",", "100%"},
      {389, 389, ".", "100.00%"},  {1, 3, ".", "33.33%"},        {2, 3, ".", "66.67%"},
      {1, 8, ".", "12.50%"},       {1, 80000, ".", "0.00%"},     {1, 20000, ".", "0.01%"},
      {0, 10, ".", "0.00%"},       {1000, 1, ".", "100000.00%"}, {2, 3, "\xD9\xAB", "66\xD9\xAB" "67%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatRatio(c.size, c.original, c.separator), c.text);
  }
}

TEST(FormatRatioTest, LocaleSeparatorOfTheCLocaleIsAFullStop) {
  // The process has not called setlocale, so it is still in the C locale, whose decimal point is a
  // full stop.
  EXPECT_EQ(LocaleDecimalSeparator(), ".");
}

// Covers a single byte, a single NUL byte, mixed samples and a long run at every level. Size
// always tracks the stored Data and FileSize the original length. Save writes the decoded bytes,
// never the stored form.
TEST(StoredItemTest, RoundTripsAtEveryLevel) {
  const std::string contents[] = {std::string("x"), std::string(1, '\0'), Sample(389),
                                  Sample(100000), std::string(70000, 'z')};
  for (size_t l = 0; l < 4; ++l) {
    for (const std::string& content : contents) {
      SCOPED_TRACE(std::string(kLevelNames[l]) + " size " + std::to_string(content.size()));
      TItemStore store;
      TStoredItem& item = store.StoredItems().Add();
      item.SetCompression(kLevels[l]);
      item.LoadFromBytes(content);
      EXPECT_EQ(item.Compression(), kLevels[l]);
      EXPECT_EQ(item.FileSize(), static_cast<int32_t>(content.size()));
      EXPECT_EQ(item.Size(), static_cast<int32_t>(item.Data().size()));
      EXPECT_EQ(item.FileBytes(), content);
      if (kLevels[l] == TCompressionLevel::clNone) {
        EXPECT_EQ(item.Data(), content);
      } else {
        // One zlib stream: size field, then the bytes.
        EXPECT_EQ(Inflate(item.Data()), Le32(static_cast<uint32_t>(content.size())) + content);
      }
      std::ostringstream out;
      item.Save(out);
      EXPECT_EQ(out.str(), content);
    }
  }
}

// Byte equality with compress2 at levels 1, default and 9 shows each level maps to exactly that
// zlib level over the length field plus content. The index l - 1 skips clNone.
TEST(StoredItemTest, EachLevelUsesItsZlibLevel) {
  const std::string content = Sample(5000);
  const std::string framed = Le32(5000) + content;
  const int zlib_levels[] = {1, Z_DEFAULT_COMPRESSION, 9};
  for (size_t l = 1; l < 4; ++l) {
    SCOPED_TRACE(kLevelNames[l]);
    TItemStore store;
    TStoredItem& item = store.StoredItems().Add();
    item.SetCompression(kLevels[l]);
    item.LoadFromBytes(content);
    EXPECT_EQ(item.Data(), Zlib(framed, zlib_levels[l - 1]));
  }
}

TEST(StoredItemTest, NewItemsAreAtTheDefaultLevel) {
  TItemStore store;
  EXPECT_EQ(store.StoredItems().Add().Compression(), TCompressionLevel::clDefault);
}

// Load rewinds the stream first: reading starts at byte 0 although the stream was placed at 6.
TEST(StoredItemTest, LoadReadsTheWholeStreamFromItsStart) {
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  std::istringstream in("whole content");
  in.seekg(6);
  item.Load(in);
  EXPECT_EQ(item.FileBytes(), "whole content");
}

// Loading empty content after a non-empty load at clMax leaves no data at all, not a compressed
// empty stream. The ratio falls back to "100%" because the original size is 0, and SaveToFile
// truncates an existing file to zero bytes.
TEST(StoredItemTest, EmptyLoadLeavesNoDataAndWritesAnEmptyFile) {
  TempDir dir;
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.SetCompression(TCompressionLevel::clMax);
  item.LoadFromBytes("something");
  item.LoadFromBytes("");
  EXPECT_TRUE(item.Data().empty());
  EXPECT_EQ(item.Size(), 0);
  EXPECT_EQ(item.FileSize(), 0);
  EXPECT_EQ(item.Ratio("."), "100%");
  WriteFile(dir / "out", "old content");
  item.SaveToFile(dir / "out");
  EXPECT_TRUE(std::filesystem::exists(dir / "out"));
  EXPECT_EQ(ReadFile(dir / "out"), "");
}

// Save appends at the stream's current position and does not rewind it.
TEST(StoredItemTest, SaveWritesAtTheStreamPosition) {
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.LoadFromBytes("payload");
  std::ostringstream out;
  out << "head:";
  item.Save(out);
  EXPECT_EQ(out.str(), "head:payload");
}

// The 5000-byte file is truncated, so none of its old tail survives after the 389 bytes.
TEST(StoredItemTest, SaveToFileReplacesALongerFile) {
  TempDir dir;
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.SetCompression(TCompressionLevel::clMax);
  const std::string content = Sample(389);
  item.LoadFromBytes(content);
  WriteFile(dir / "FullCn.class", std::string(5000, 'x'));
  item.SaveToFile(dir / "FullCn.class");
  EXPECT_EQ(ReadFile(dir / "FullCn.class"), content);
}

// The message holds the full path and the system reason. The missing parent folder is not created.
TEST(StoredItemTest, SaveToFileThatCannotCreateRaisesWithFullPathAndReason) {
  TempDir dir;
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.LoadFromBytes("abc");
  const auto path = dir / "missing" / "out.bin";
  try {
    item.SaveToFile(path);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + path.string() + "\". No such file or directory");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// FileName keeps only the last path component, and loading from a file leaves Name at its default.
// A failed load raises EFOpenError and keeps the earlier content.
TEST(StoredItemTest, LoadFromFileRecordsTheFileName) {
  TempDir dir;
  WriteFile(dir / "sub" / "Data.bin", "file content");
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.LoadFromFile(dir / "sub" / "Data.bin");
  EXPECT_EQ(item.FileName(), "Data.bin");
  EXPECT_EQ(item.Name(), "StoredItem1");
  EXPECT_EQ(item.FileBytes(), "file content");
  try {
    item.LoadFromFile(dir / "nothing");
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + (dir / "nothing").string() + "\". No such file or directory");
  }
  EXPECT_EQ(item.FileBytes(), "file content");
}

// Each SetCompression decodes the current data and encodes it again at the new level, so content
// and FileSize survive every change. The ternary maps clFastest to 1, clMax to 9 and clDefault to
// -1, zlib's default level.
TEST(StoredItemTest, CompressionSetterReencodesTheData) {
  const std::string content = Sample(3000);
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.SetCompression(TCompressionLevel::clMax);
  item.LoadFromBytes(content);
  const TCompressionLevel path[] = {TCompressionLevel::clNone, TCompressionLevel::clFastest,
                                    TCompressionLevel::clDefault, TCompressionLevel::clMax,
                                    TCompressionLevel::clNone};
  for (TCompressionLevel level : path) {
    item.SetCompression(level);
    EXPECT_EQ(item.Compression(), level);
    EXPECT_EQ(item.FileBytes(), content);
    EXPECT_EQ(item.FileSize(), 3000);
    if (level == TCompressionLevel::clNone) {
      EXPECT_EQ(item.Data(), content);
    } else {
      EXPECT_EQ(item.Data(), Zlib(Le32(3000) + content, level == TCompressionLevel::clFastest ? 1
                                                         : level == TCompressionLevel::clMax ? 9
                                                                                             : -1));
    }
  }
}

// Ratio passes Size and FileSize to FormatRatio; the no-argument form gives the same text as "."
// here.
TEST(StoredItemTest, RatioComparesDataWithFileSize) {
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.SetCompression(TCompressionLevel::clMax);
  item.LoadFromBytes(std::string(1000, 'a'));
  EXPECT_EQ(item.Ratio(","), FormatRatio(item.Size(), 1000, ","));
  EXPECT_EQ(item.Ratio(), FormatRatio(item.Size(), 1000, "."));
}

// A new item takes the smallest n whose "StoredItemN" is unused, compared without case. Renaming
// index 1 frees 2, so the fourth Add gets "StoredItem2". Renaming that item to "STOREDITEM4" frees
// 2 again and takes 4, so the next two Adds get 2 and 5. Deleting index 0 frees 1, so six items
// remain after the last Add.
TEST(ItemStoreTest, DefaultNamesTakeTheSmallestFreeNumber) {
  TItemStore store;
  TStoredItems& items = store.StoredItems();
  EXPECT_EQ(items.Add().Name(), "StoredItem1");
  EXPECT_EQ(items.Add().Name(), "StoredItem2");
  EXPECT_EQ(items.Add().Name(), "StoredItem3");
  items.Items(1).SetName("other");
  EXPECT_EQ(items.Add().Name(), "StoredItem2");
  items.Items(3).SetName("STOREDITEM4");
  EXPECT_EQ(items.Add().Name(), "StoredItem2");
  EXPECT_EQ(items.Add().Name(), "StoredItem5");
  items.Delete(0);
  EXPECT_EQ(items.Add().Name(), "StoredItem1");
  EXPECT_EQ(items.Count(), 6);
}

// A clash in any letter case raises EDuplicatedName and keeps the old name.
TEST(ItemStoreTest, NamesAreUniqueWithoutRegardToCase) {
  TItemStore store;
  TStoredItem& first = store.StoredItems().Add();
  TStoredItem& second = store.StoredItems().Add();
  first.SetName("Nokia.zip");
  second.SetName("Other");
  for (const char* clash : {"Nokia.zip", "NOKIA.ZIP", "nokia.Zip"}) {
    SCOPED_TRACE(clash);
    try {
      second.SetName(clash);
      FAIL() << "no error";
    } catch (const EDuplicatedName& e) {
      EXPECT_STREQ(e.what(), "Duplicated stored item name");
    }
    EXPECT_EQ(second.Name(), "Other");
  }
  // Its own name in another case changes nothing, not even the case.
  first.SetName("NOKIA.ZIP");
  EXPECT_EQ(first.Name(), "Nokia.zip");
  second.SetName("Renamed");
  EXPECT_EQ(second.Name(), "Renamed");
}

// The lookup folds case beyond ASCII, as the Cyrillic entry shows, but still needs the whole name:
// a prefix, a trailing dot or an empty query finds nothing. FindExisting raises for exactly the
// names FindItem misses, and Index agrees with the position in the store.
TEST(ItemStoreTest, FindItemIgnoresLetterCase) {
  TItemStore store;
  store.StoredItems().Add().SetName("FullCn.class");
  store.StoredItems().Add().SetName("Nokia.zip");
  store.StoredItems().Add().SetName("Ёлка");
  struct Case {
    const char* query;
    int index;  // -1: not found
  };
  const Case cases[] = {{"Nokia.zip", 1}, {"NOKIA.ZIP", 1}, {"nOkIa.ZiP", 1}, {"fullcn.CLASS", 0},
                        {"ёЛКА", 2},      {"Nokia", -1},    {"Nokia.zip.", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const TStoredItem* found = store.FindItem(c.query);
    if (c.index < 0) {
      EXPECT_EQ(found, nullptr);
      EXPECT_THROW(store.FindExisting(c.query), EStoredItemNotFound);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found, &store.ItemAt(c.index));
      EXPECT_EQ(found->Index(), c.index);
    }
  }
}

// Both ends are checked: a negative index raises like one past the last item.
TEST(ItemStoreTest, ItemAtOutsideTheRangeRaises) {
  TItemStore store;
  store.StoredItems().Add();
  EXPECT_NO_THROW(store.ItemAt(0));
  EXPECT_THROW(store.ItemAt(1), std::out_of_range);
  EXPECT_THROW(store.ItemAt(-1), std::out_of_range);
}

// The name is looked up before the target file is opened, so a missing item leaves no file behind.
TEST(ItemStoreTest, MissingItemIsNeverWrittenOut) {
  TempDir dir;
  TItemStore store;
  store.StoredItems().Add().SetName("FullCn.class");
  try {
    SaveStoredItem(store, "Nokia.zip", dir / "Nokia.zip");
    FAIL() << "no error";
  } catch (const EStoredItemNotFound& e) {
    EXPECT_STREQ(e.what(), "Stored item \"Nokia.zip\" not found");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "Nokia.zip"));
}

// An empty store has an original size of 0, hence "100%". Size sums the stored data: a's
// compressed length plus b's 5 raw bytes, against an original 4005.
TEST(ItemStoreTest, TotalsSumTheItems) {
  TItemStore store;
  EXPECT_EQ(store.Ratio(","), "100%");
  TStoredItem& a = store.StoredItems().Add();
  a.SetCompression(TCompressionLevel::clMax);
  a.LoadFromBytes(std::string(4000, 'a'));
  TStoredItem& b = store.StoredItems().Add();
  b.SetCompression(TCompressionLevel::clNone);
  b.LoadFromBytes("12345");
  EXPECT_EQ(store.Version(), "1.1");
  EXPECT_EQ(store.Size(), a.Size() + 5);
  EXPECT_EQ(store.OriginalSize(), 4005);
  EXPECT_EQ(store.Ratio(","), FormatRatio(a.Size() + 5, 4005, ","));
}

// OnCreate fires inside Add after the default name is set. OnAfterLoad already sees the new
// FileSize. Save is bracketed by its two events, and Clear fires OnDestroy for each item.
TEST(ItemStoreTest, EventsAreRaisedAroundLoadAndSave) {
  TItemStore store;
  std::vector<std::string> seen;
  store.OnCreate = [&](TStoredItem& i) { seen.push_back("create " + i.Name()); };
  store.OnDestroy = [&](TStoredItem& i) { seen.push_back("destroy " + i.Name()); };
  store.OnBeforeLoad = [&](TStoredItem&, std::istream&) { seen.push_back("before load"); };
  store.OnAfterLoad = [&](TStoredItem& i) { seen.push_back("after load " + std::to_string(i.FileSize())); };
  store.OnBeforeSave = [&](const TStoredItem&, std::ostream&) { seen.push_back("before save"); };
  store.OnAfterSave = [&](const TStoredItem&) { seen.push_back("after save"); };
  TStoredItem& item = store.StoredItems().Add();
  item.LoadFromBytes("abc");
  std::ostringstream out;
  item.Save(out);
  store.StoredItems().Clear();
  EXPECT_EQ(seen, (std::vector<std::string>{"create StoredItem1", "before load", "after load 3",
                                            "before save", "after save",
                                            "destroy StoredItem1"}));
}

// After a move-construct and a move-assign, renames are still checked against the moved store's
// items: "a" and then "A" clash with "A". The second item is StoredItem1 because "A" is not a
// default name.
TEST(ItemStoreTest, MovedStoreKeepsItsItemsWorking) {
  TItemStore first;
  first.StoredItems().Add().SetName("A");
  TItemStore second = std::move(first);
  second.StoredItems().Add();
  EXPECT_EQ(second.StoredItems().Count(), 2);
  EXPECT_THROW(second.ItemAt(1).SetName("a"), EDuplicatedName);
  TItemStore third;
  third = std::move(second);
  EXPECT_EQ(third.ItemAt(1).Name(), "StoredItem1");
  EXPECT_THROW(third.ItemAt(1).SetName("A"), EDuplicatedName);
}

// ---- Damaged item data ----

// The file bytes of the fixture the damages start from.
const std::string kFixtureContent = "stored item fixture, stored item fixture, stored item";
// kFixtureContent is 53 bytes, the FileSize the damage tests pass; the stream is made at level 9.
std::string ValidData() { return Zlib(Le32(static_cast<uint32_t>(kFixtureContent.size())) + kFixtureContent); }

struct Damage {
  const char* what;
  std::function<std::string()> data;
  const char* text;
};

// The first six damages break the zlib stream itself and must yield "Error". The rest either run
// out of input or hold fewer bytes than the length field announces, and must yield "Stream read
// error". 0xFFFFFFFF reads as a negative int32, and the last two streams are too short to hold
// even the 4-byte field.
std::vector<Damage> Damages() {
  return {
      {"bad zlib header", [] { std::string d = ValidData(); d[0] = 0x00; return d; }, "Error"},
      {"preset dictionary flag",
       [] { std::string d = ValidData(); d[1] = static_cast<char>(0xFB); return d; }, "Error"},
      {"damaged Adler-32 trailer",
       [] { std::string d = ValidData(); d.back() ^= 0x01; return d; }, "Error"},
      {"invalid block type",
       [] { std::string d = ValidData(); d[2] = static_cast<char>(0x07); return d; }, "Error"},
      {"trailer cut off", [] { std::string d = ValidData(); d.resize(d.size() - 4); return d; },
       "Error"},
      {"bytes after the stream", [] { return ValidData() + "junk"; }, "Error"},
      {"header only", [] { return ValidData().substr(0, 2); }, "Stream read error"},
      {"stream cut in the middle", [] { std::string d = ValidData(); d.resize(8); return d; },
       "Stream read error"},
      {"size field one larger",
       [] { return Zlib(Le32(static_cast<uint32_t>(kFixtureContent.size() + 1)) + kFixtureContent); },
       "Stream read error"},
      {"size field negative", [] { return Zlib(Le32(0xFFFFFFFFu) + kFixtureContent); },
       "Stream read error"},
      {"content shorter than the size field", [] { return Zlib("ab"); }, "Stream read error"},
      {"empty content", [] { return Zlib(""); }, "Stream read error"},
  };
}

TEST(StoredItemDamageTest, FixtureIsValid) {
  TItemStore store = StoreWithData("clMax", ValidData(), 53);
  EXPECT_EQ(store.ItemAt(0).FileBytes(), kFixtureContent);
}

// Each damage must raise on FileBytes, SaveToFile and Save alike. New files must not be created,
// old ones must keep their content, and the stream must stay empty, so all output comes only after
// decoding succeeds. The catch accepts either exception type and checks only the text.
TEST(StoredItemDamageTest, DamagedDataRaisesAndWritesNothing) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    TempDir dir;
    TItemStore store = StoreWithData("clMax", damage.data(), 53);
    const TStoredItem& item = store.ItemAt(0);
    try {
      item.FileBytes();
      ADD_FAILURE() << "no error";
    } catch (const EDecompressionError& e) {
      EXPECT_STREQ(e.what(), damage.text);
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), damage.text);
    }
    // Nothing new is created, an existing file is left as it was.
    EXPECT_ANY_THROW(item.SaveToFile(dir / "new.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.bin"));
    WriteFile(dir / "old.bin", "previous");
    EXPECT_ANY_THROW(item.SaveToFile(dir / "old.bin"));
    EXPECT_EQ(ReadFile(dir / "old.bin"), "previous");
    std::ostringstream out;
    EXPECT_ANY_THROW(item.Save(out));
    EXPECT_EQ(out.str(), "");
  }
}

// A failed re-encode keeps both the old level and the stored bytes.
TEST(StoredItemDamageTest, CompressionChangeOfDamagedDataKeepsTheItem) {
  const std::string damaged = ValidData().substr(0, 8);
  TItemStore store = StoreWithData("clMax", damaged, 53);
  TStoredItem& item = store.ItemAt(0);
  EXPECT_THROW(item.SetCompression(TCompressionLevel::clNone), EReadError);
  EXPECT_EQ(item.Compression(), TCompressionLevel::clMax);
  EXPECT_EQ(item.Data(), damaged);
}

// A length field shorter than the content takes only the announced bytes and ignores the rest
// without error; a field of 0 yields empty content.
TEST(StoredItemDamageTest, SizeFieldSmallerThanTheContentKeepsTheAnnouncedBytes) {
  TItemStore store = StoreWithData("clMax", Zlib(Le32(5) + kFixtureContent), 5);
  EXPECT_EQ(store.ItemAt(0).FileBytes(), kFixtureContent.substr(0, 5));
  TItemStore zero = StoreWithData("clMax", Zlib(Le32(0) + kFixtureContent), 0);
  EXPECT_EQ(zero.ItemAt(0).FileBytes(), "");
}

// clNone data is never inflated, even when it begins like a zlib stream.
TEST(StoredItemDamageTest, UncompressedDataIsWrittenAsItIs) {
  TItemStore store = StoreWithData("clNone", "\x78\x01 not zlib");
  EXPECT_EQ(store.ItemAt(0).FileBytes(), "\x78\x01 not zlib");
}

// ---- Persisted form ----

TEST(PersistedFormTest, RoundTripsEveryProperty) {
  // The items cover compressed data with a name and negative tag, raw data, and an item with no
  // data and a non-ASCII name. The separator passed to Encode shapes only the ratio text.
  TItemStore store;
  TStoredItem& a = store.StoredItems().Add();
  a.SetCompression(TCompressionLevel::clMax);
  a.LoadFromBytes(Sample(389));
  a.SetName("FullCn.class");
  a.SetTag(-7);
  TStoredItem& b = store.StoredItems().Add();
  b.SetCompression(TCompressionLevel::clNone);
  b.LoadFromBytes("raw bytes");
  TStoredItem& c = store.StoredItems().Add();
  c.SetCompression(TCompressionLevel::clFastest);
  c.SetName("Пусто");

  const TItemStore back = TItemStore::Decode(store.Encode(","));
  ASSERT_EQ(back.StoredItems().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TStoredItem& x = store.ItemAt(i);
    const TStoredItem& y = back.ItemAt(i);
    EXPECT_EQ(y.Name(), x.Name());
    EXPECT_EQ(y.FileName(), x.FileName());
    EXPECT_EQ(y.Tag(), x.Tag());
    EXPECT_EQ(y.FileSize(), x.FileSize());
    EXPECT_EQ(y.Compression(), x.Compression());
    EXPECT_EQ(y.Data(), x.Data());
    EXPECT_EQ(y.FileBytes(), x.FileBytes());
  }
  // Loading is not left set after Decode returns.
  EXPECT_FALSE(back.Loading());
  EXPECT_EQ(back.Encode(","), store.Encode(","));
}

// The store writes Version, Size, OriginalSize and Ratio, then each item's properties in a fixed
// order. The ratio uses "," from Encode; the empty item keeps the clDefault level of new items and
// has "100%" because its original size is 0.
TEST(PersistedFormTest, MatchesTheDocumentedLayout) {
  TItemStore store;
  TStoredItem& item = store.StoredItems().Add();
  item.SetCompression(TCompressionLevel::clNone);
  item.LoadFromBytes("abc");
  item.SetName("N");
  TStoredItem& empty = store.StoredItems().Add();
  empty.SetName("E");
  FormWriter w;
  w.Text("Version", "1.1").Int("Size", 3).Int("OriginalSize", 3).Text("Ratio", "100,00%").End();
  w.Item().Ident("Compression", "clNone").Int("Tag", 0).Text("Name", "N").Text("FileName", "")
      .Int("FileSize", 3).Int("Size", 3).Text("Ratio", "100,00%").StoredItem("abc").End();
  // No StoredItem value for an item without data.
  w.Item().Ident("Compression", "clDefault").Int("Tag", 0).Text("Name", "E").Text("FileName", "")
      .Int("FileSize", 0).Int("Size", 0).Text("Ratio", "100%").End();
  w.End();
  EXPECT_EQ(store.Encode(","), w.out);
}

TEST(PersistedFormTest, ReadingRecordsTheLevelWithoutReencoding) {
  // The level may follow the data: the data stays as stored.
  const std::string data = Zlib(Le32(3) + "abc");
  // Decode accepts properties in any order. A missing Name gets the default. Size is taken from
  // the data length, not from the written 999, and the Ratio text is read but has no effect.
  FormWriter w;
  w.End().Item().StoredItem(data).Ident("Compression", "clMax").Text("FileName", "f.bin")
      .Int("FileSize", 3).Int("Size", 999).Text("Ratio", "nonsense").End().End();
  const TItemStore store = TItemStore::Decode(w.out);
  const TStoredItem& item = store.ItemAt(0);
  EXPECT_EQ(item.Data(), data);
  EXPECT_EQ(item.Compression(), TCompressionLevel::clMax);
  EXPECT_EQ(item.FileName(), "f.bin");
  EXPECT_EQ(item.Name(), "StoredItem1");
  EXPECT_EQ(item.Size(), static_cast<int32_t>(data.size()));
  EXPECT_EQ(item.FileBytes(), "abc");
}

// Every proper prefix of a valid form raises EReadError, including the empty one. Trailing bytes,
// a wrong signature, an unknown property, a mismatched kind or level, a negative FileSize and a
// bad item marker each get their own message. A StoredItem block whose inner length does not fit
// its size is a stream read error when too short and a separate error when bytes are left over.
TEST(PersistedFormTest, RejectsDamagedForms) {
  TItemStore store;
  store.StoredItems().Add().LoadFromBytes("some content");
  store.StoredItems().Add();
  const std::string valid = store.Encode(".");
  // Every cut raises a read error.
  for (size_t n = 0; n < valid.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(TItemStore::Decode(valid.substr(0, n)), EReadError);
  }
  struct Case {
    const char* what;
    std::string form;
    const char* text;
  };
  const Case cases[] = {
      {"bytes after the end", valid + "x", "Invalid stored items data: bytes after the end"},
      {"bad signature", "TWIX" + valid.substr(4), "Invalid stored items data: bad signature"},
      {"unknown store property", FormWriter().Int("Colour", 1).End().End().out,
       "Invalid stored items data: unknown property Colour"},
      {"unknown item property", FormWriter().End().Item().Int("Colour", 1).End().End().out,
       "Invalid stored items data: unknown property Colour"},
      {"wrong kind", FormWriter().End().Item().Int("Name", 1).End().End().out,
       "Invalid stored items data: wrong value kind for Name"},
      {"unknown level", FormWriter().End().Item().Ident("Compression", "clBest").End().End().out,
       "Invalid stored items data: unknown compression clBest"},
      {"negative file size", FormWriter().End().Item().Int("FileSize", -1).End().End().out,
       "Invalid stored items data: negative FileSize"},
      {"bad item marker", FormWriter().End().out + "\x02", "Invalid stored items data: bad item marker"},
      {"data length past the block",
       FormWriter().End().Item().Block("StoredItem", Le32(4) + "abc").End().End().out,
       "Stream read error"},
      {"block shorter than the length field",
       FormWriter().End().Item().Block("StoredItem", "ab").End().End().out, "Stream read error"},
      {"bytes after the data",
       FormWriter().End().Item().Block("StoredItem", Le32(2) + "abc").End().End().out,
       "Invalid stored items data: bytes after StoredItem data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      TItemStore::Decode(c.form);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// Names that differ only in case are a clash when read too, raised as EDuplicatedName rather than
// as a read error.
TEST(PersistedFormTest, RejectsNamesThatClash) {
  FormWriter w;
  w.End().Item().Text("Name", "Nokia.zip").End().Item().Text("Name", "NOKIA.zip").End().End();
  EXPECT_THROW(TItemStore::Decode(w.out), EDuplicatedName);
}

}  // namespace
}  // namespace tallwick
