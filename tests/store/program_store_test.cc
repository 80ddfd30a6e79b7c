// The items built into the program: the committed files, compressed at the
// highest level, come back out byte for byte.
#include "resources/program_store.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "patch/canvas_class.h"
#include "tests/support/temp_dir.h"

namespace tallwick {
namespace {

using testing::ReadFile;
using testing::TempDir;

const std::filesystem::path kResources = std::filesystem::path(TALLWICK_SOURCE_DIR) / "resources";

// Item data made here with zlib directly: size field, then the file.
std::string ExpectedData(const std::string& file) {
  // The size field is four bytes, least significant first; for the 389-byte class file that gives
  // 0x85, 0x01, 0x00, 0x00 before the file itself.
  std::string framed;
  for (int shift = 0; shift < 32; shift += 8) framed.push_back(static_cast<char>(file.size() >> shift));
  framed += file;
  // compressBound gives the worst-case output length, compress2 then lowers size to the bytes it
  // actually wrote, and the resize trims the buffer to that length.
  uLongf size = compressBound(framed.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(framed.data()), framed.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// The store holds exactly two items, and their order is checked, so ItemAt(0) must be the class
// file and ItemAt(1) the archive.
TEST(ProgramStoreTest, HoldsTheTwoFilesInOrderAtMaxLevel) {
  const TItemStore store = LoadProgramStore();
  ASSERT_EQ(store.StoredItems().Count(), 2);
  const struct {
    const char* name;
    std::filesystem::path file;
  } expected[] = {{"FullCn.class", kResources / "FullCn.class"},
                  {"Nokia.zip", kResources / "nokia" / "Nokia.zip"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].name);
    const TStoredItem& item = store.ItemAt(i);
    const std::string file = ReadFile(expected[i].file);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(item.Name(), expected[i].name);
    EXPECT_EQ(item.FileName(), expected[i].name);
    EXPECT_EQ(item.Tag(), 0);
    EXPECT_EQ(item.Compression(), TCompressionLevel::clMax);
    EXPECT_EQ(item.FileSize(), static_cast<int32_t>(file.size()));
    // Data is compared with a fresh zlib stream at level 9, so the stored compressed bytes must
    // match exactly, not just unpack to the same file.
    EXPECT_EQ(item.Data(), ExpectedData(file));
    EXPECT_EQ(item.FileBytes(), file);
  }
  // OriginalSize is the sum of the uncompressed file sizes, not of the compressed data.
  EXPECT_EQ(store.OriginalSize(),
            static_cast<int64_t>(ReadFile(kResources / "FullCn.class").size() +
                                 ReadFile(kResources / "nokia" / "Nokia.zip").size()));
}

TEST(ProgramStoreTest, CanvasClassItemIsTheTemplateIn292Bytes) {
  const TItemStore store = LoadProgramStore();
  const TStoredItem& item = store.FindExisting("FullCn.class");
  EXPECT_EQ(item.FileSize(), 389);
  EXPECT_EQ(item.Size(), 292);  // zlib 1.2.13 at level 9
  // The ratio is the compressed size over the file size, written with the given separator: 292 /
  // 389 is 0.7506, shown as "75,06%".
  EXPECT_EQ(item.Ratio(","), "75,06%");
  EXPECT_EQ(item.FileBytes(), CanvasClassTemplate::Bytes());
}

TEST(ProgramStoreTest, ItemsSaveOutByteExactWhateverTheLetterCase) {
  const TItemStore store = LoadProgramStore();
  const struct {
    const char* query;
    std::filesystem::path file;
  } cases[] = {{"FullCn.class", kResources / "FullCn.class"},
               {"FULLCN.CLASS", kResources / "FullCn.class"},
               {"Nokia.zip", kResources / "nokia" / "Nokia.zip"},
               {"nokia.ZIP", kResources / "nokia" / "Nokia.zip"},
               {"NoKiA.zIp", kResources / "nokia" / "Nokia.zip"}};
  // Each query writes into its own fresh temporary directory, so a leftover file from an earlier
  // case cannot pass the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    TempDir dir;
    SaveStoredItem(store, c.query, dir / "out");
    EXPECT_EQ(ReadFile(dir / "out"), ReadFile(c.file));
  }
  const std::string nokia = ReadFile(kResources / "nokia" / "Nokia.zip");
  EXPECT_EQ(nokia.substr(0, 2), "PK");
  EXPECT_EQ(ReadFile(kResources / "FullCn.class").substr(0, 4), "\xCA\xFE\xBA\xBE");
}

// A rename in one loaded store must not show up in a store loaded afterwards.
TEST(ProgramStoreTest, FreshStoresAreIndependent) {
  TItemStore first = LoadProgramStore();
  first.ItemAt(0).SetName("Changed");
  const TItemStore second = LoadProgramStore();
  EXPECT_NE(second.FindItem("FullCn.class"), nullptr);
}

}  // namespace
}  // namespace tallwick
