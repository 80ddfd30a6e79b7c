/*
 * Checks the two generated canvas classes and their helpers against byte layouts written out by
 * hand here: the stored FullCn template, the FullGc class built for a given size, the size reader
 * and the in-place byte writer. Each layout table lists fields with their offsets, and each check
 * walks the rows, requiring that they follow one another without gaps and end at the class's full
 * size. TemplateStore puts the template into an item store, so WriteCanvasClass is driven from a
 * store. Width and height go into the two big-endian operand bytes of the sipush instructions in
 * getWidth and getHeight.
 */
#include "patch/canvas_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/item_store.h"
#include "tests/support/temp_dir.h"

namespace tallwick {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The class file kept in the source tree, which CommittedFileIsTheTemplate requires to equal the
// template byte for byte.
const std::filesystem::path kCommittedClass =
    std::filesystem::path(TALLWICK_SOURCE_DIR) / "resources" / "FullCn.class";

// Each int is cut to one char, so callers pass byte values 0 to 255.
std::string Hex(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A CONSTANT_Utf8 entry: tag 1, big-endian length, the text.
std::string Utf8(const std::string& text) {
  // The high length byte is always 0, so this covers texts up to 255 bytes. Example: Utf8("()I")
  // gives 1, 0, 3 and the three characters, six bytes in all.
  return Hex({1, 0, static_cast<int>(text.size())}) + text;
}

// One expected field: where it starts, its exact bytes, and a label used in failure traces.
struct Row {
  size_t offset;
  std::string bytes;
  const char* field;
};

// The class file field by field, written out independently of the code
// that builds it.
std::vector<Row> Layout() {
  // Offsets are cumulative. #1 starts at 10 and takes 3 + 31 bytes, so #2 starts at 44;
  // ExpectLayout checks this chaining instead of trusting the numbers.
  return {
      {0, Hex({0xCA, 0xFE, 0xBA, 0xBE}), "magic"},
      {4, Hex({0, 0}), "minor version"},
      {6, Hex({0, 48}), "major version"},
      {8, Hex({0, 20}), "constant pool count"},
      {10, Utf8("com/vavivevad/fullscreen/FullCn"), "#1 Utf8"},
      {44, Hex({7, 0, 1}), "#2 Class"},
      {47, Utf8("javax/microedition/lcdui/Canvas"), "#3 Utf8"},
      {81, Hex({7, 0, 3}), "#4 Class"},
      {84, Utf8("getWidth"), "#5 Utf8"},
      {95, Utf8("()I"), "#6 Utf8"},
      {101, Utf8("Code"), "#7 Utf8"},
      {108, Utf8("LineNumberTable"), "#8 Utf8"},
      {126, Utf8("getHeight"), "#9 Utf8"},
      {138, Utf8("<init>"), "#10 Utf8"},
      {147, Utf8("()V"), "#11 Utf8"},
      {153, Hex({12, 0, 10, 0, 11}), "#12 NameAndType"},
      {158, Hex({10, 0, 4, 0, 12}), "#13 Methodref"},
      {163, Utf8("setFullScreenMode"), "#14 Utf8"},
      {183, Utf8("(Z)V"), "#15 Utf8"},
      {190, Hex({12, 0, 14, 0, 15}), "#16 NameAndType"},
      {195, Hex({10, 0, 2, 0, 16}), "#17 Methodref"},
      {200, Utf8("SourceFile"), "#18 Utf8"},
      {213, Utf8("FullCn.java"), "#19 Utf8"},
      {227, Hex({0x04, 0x21}), "access flags"},
      {229, Hex({0, 2}), "this class"},
      {231, Hex({0, 4}), "super class"},
      {233, Hex({0, 0}), "interfaces count"},
      {235, Hex({0, 0}), "fields count"},
      {237, Hex({0, 3}), "methods count"},
      {239, Hex({0, 1, 0, 5, 0, 6, 0, 1}), "getWidth header"},
      {247, Hex({0, 7, 0, 0, 0, 28}), "Code header"},
      {253, Hex({0, 1, 0, 1, 0, 0, 0, 4}), "Code values"},
      {261, Hex({0x11, 0x00, 0x80, 0xAC}), "sipush 128, ireturn"},
      {265, Hex({0, 0, 0, 1}), "Code tail"},
      {269, Hex({0, 8, 0, 0, 0, 6, 0, 1, 0, 0, 0, 15}), "LineNumberTable"},
      {281, Hex({0, 1, 0, 9, 0, 6, 0, 1}), "getHeight header"},
      {289, Hex({0, 7, 0, 0, 0, 28}), "Code header"},
      {295, Hex({0, 1, 0, 1, 0, 0, 0, 4}), "Code values"},
      {303, Hex({0x11, 0x00, 0x74, 0xAC}), "sipush 116, ireturn"},
      {307, Hex({0, 0, 0, 1}), "Code tail"},
      {311, Hex({0, 8, 0, 0, 0, 6, 0, 1, 0, 0, 0, 20}), "LineNumberTable"},
      {323, Hex({0, 4, 0, 10, 0, 11, 0, 1}), "<init> header"},
      {331, Hex({0, 7, 0, 0, 0, 42}), "Code header"},
      {337, Hex({0, 2, 0, 1, 0, 0, 0, 10}), "Code values"},
      {345, Hex({0x2A, 0xB7, 0x00, 0x0D, 0x2A, 0x04, 0xB6, 0x00, 0x11, 0xB1}), "constructor code"},
      {355, Hex({0, 0, 0, 1}), "Code tail"},
      {359, Hex({0, 8, 0, 0, 0, 14, 0, 3, 0, 0, 0, 24, 0, 4, 0, 25, 0, 9, 0, 26}),
       "LineNumberTable"},
      {379, Hex({0, 1}), "class attributes count"},
      {381, Hex({0, 18, 0, 0, 0, 2, 0, 19}), "SourceFile"},
  };
}

void ExpectLayout(const std::string& bytes) {
  // The size is asserted first, so no row compares against a short buffer. 389 is where the
  // SourceFile row ends (381 + 8).
  ASSERT_EQ(bytes.size(), 389u);
  size_t next = 0;
  for (const Row& row : Layout()) {
    SCOPED_TRACE(std::to_string(row.offset) + " " + row.field);
    // Each row must start where the last one ended, so a wrong offset or byte count in the table
    // itself also fails.
    EXPECT_EQ(row.offset, next) << "rows must follow one another";
    EXPECT_EQ(bytes.substr(row.offset, row.bytes.size()), row.bytes);
    next = row.offset + row.bytes.size();
  }
  EXPECT_EQ(next, 389u);
}

TEST(CanvasClassTest, TemplateFollowsTheLayout) {
  ExpectLayout(CanvasClassTemplate::Bytes());
  const std::string bytes = CanvasClassTemplate::Bytes();
  // kWidthOffset and kHeightOffset point at the low operand byte of each sipush. The byte before
  // holds the high byte, which is 0 for the template's 128 and 116.
  EXPECT_EQ(static_cast<uint8_t>(bytes[CanvasClassTemplate::kWidthOffset]), 128);
  EXPECT_EQ(static_cast<uint8_t>(bytes[CanvasClassTemplate::kHeightOffset]), 116);
  EXPECT_EQ(bytes[CanvasClassTemplate::kWidthOffset - 1], 0);
  EXPECT_EQ(bytes[CanvasClassTemplate::kHeightOffset - 1], 0);
}

TEST(CanvasClassTest, CommittedFileIsTheTemplate) {
  // After a change to the template: cmake --build build --target update_canvas_class
  const std::string committed = ReadFile(kCommittedClass);
  ExpectLayout(committed);
  EXPECT_EQ(committed, CanvasClassTemplate::Bytes());
}

// A store holding the template as the program carries it.
TItemStore TemplateStore() {
  TItemStore store;
  // The item must carry the name FullCn.class for WriteCanvasClass to find it; a store holding
  // only another name makes it throw EStoredItemNotFound.
  TStoredItem& item = store.StoredItems().Add();
  item.SetCompression(TCompressionLevel::clMax);
  item.LoadFromBytes(CanvasClassTemplate::Bytes());
  item.SetName("FullCn.class");
  return store;
}

TEST(CanvasClassTest, WritesBothOperandBytesAndNothingElse) {
  struct Case {
    int width, height;
    int width_high, width_low, height_high, height_low;
  };
  // Up to 255 only the low bytes differ from the template, as they always did.
  const Case cases[] = {
      {128, 116, 0x00, 0x80, 0x00, 0x74}, {176, 208, 0x00, 0xB0, 0x00, 0xD0}, {255, 1, 0x00, 0xFF, 0x00, 0x01},
      {1, 255, 0x00, 0x01, 0x00, 0xFF},   {240, 320, 0x00, 0xF0, 0x01, 0x40}, {256, 256, 0x01, 0x00, 0x01, 0x00},
      {32767, 1000, 0x7F, 0xFF, 0x03, 0xE8},
  };
  const TItemStore store = TemplateStore();
  const std::string original = CanvasClassTemplate::Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TempDir dir;
    WriteCanvasClass(store, dir.path(), c.width, c.height);
    const std::string written = ReadFile(dir / "FullCn.class");
    std::string expected = original;
    // Offsets 262/263 and 304/305 are the operand bytes after the sipush opcodes at 261 and 303.
    expected[262] = static_cast<char>(c.width_high);
    expected[263] = static_cast<char>(c.width_low);
    expected[304] = static_cast<char>(c.height_high);
    expected[305] = static_cast<char>(c.height_low);
    EXPECT_EQ(written, expected);
    // For sizes up to 255 only offsets 263 and 305 may differ, so the high bytes and every other
    // byte must stay as in the template.
    if (c.width <= 255 && c.height <= 255) {
      for (size_t i = 0; i < written.size(); ++i) {
        if (i == 263 || i == 305) continue;
        ASSERT_EQ(written[i], original[i]) << "offset " << i;
      }
    }
  }
}

TEST(CanvasClassTest, ReplacesAnExistingClass) {
  const TItemStore store = TemplateStore();
  TempDir dir;
  // A 1000-byte file must be replaced whole, not overwritten in place, so the result is exactly
  // 389 bytes.
  WriteFile(dir / "FullCn.class", std::string(1000, 'x'));
  WriteCanvasClass(store, dir.path(), 176, 208);
  const std::string written = ReadFile(dir / "FullCn.class");
  EXPECT_EQ(written.size(), 389u);
  EXPECT_EQ(written.substr(0, 4), "\xCA\xFE\xBA\xBE");
}

TEST(CanvasClassTest, RefusesWhatCannotBeWritten) {
  const TItemStore store = TemplateStore();
  TempDir dir;
  // A folder that does not exist fails with EFCreateError and is not created.
  EXPECT_THROW(WriteCanvasClass(store, dir / "missing", 176, 208), EFCreateError);
  for (const auto& [w, h] :
       std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {32768, 1}, {1, 32768}, {-1, 5}, {65536 + 128, 116}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EXPECT_THROW(WriteCanvasClass(store, dir.path(), w, h), std::out_of_range);
  }
  // None of the refused calls may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "FullCn.class"));
}

TEST(CanvasClassTest, StoreWithoutTheItemLeavesTheOldClass) {
  // The store's only item has another name, so the writer throws and the existing file must stay
  // unchanged.
  TItemStore empty;
  empty.StoredItems().Add().SetName("Nokia.zip");
  TempDir dir;
  WriteFile(dir / "FullCn.class", "old class");
  EXPECT_THROW(WriteCanvasClass(empty, dir.path(), 176, 208), EStoredItemNotFound);
  EXPECT_EQ(ReadFile(dir / "FullCn.class"), "old class");
}

// The game canvas class, field by field, written out independently of the
// code that builds it; the size operands are the ones asked for.
std::vector<Row> GameCanvasLayout(int width, int height) {
  // Every operand here comes from the arguments. The pool has 16 slots, there is no
  // LineNumberTable or SourceFile, and the constructor has descriptor (Z)V and refers to
  // GameCanvas.<init>(Z)V. Width and height are split into high (>> 8) and low (& 0xFF) bytes, so
  // 320 gives 0x01 and 0x40.
  return {
      {0, Hex({0xCA, 0xFE, 0xBA, 0xBE}), "magic"},
      {4, Hex({0, 0}), "minor version"},
      {6, Hex({0, 48}), "major version"},
      {8, Hex({0, 16}), "constant pool count"},
      {10, Utf8("com/vavivevad/fullscreen/FullGc"), "#1 Utf8"},
      {44, Hex({7, 0, 1}), "#2 Class"},
      {47, Utf8("javax/microedition/lcdui/game/GameCanvas"), "#3 Utf8"},
      {90, Hex({7, 0, 3}), "#4 Class"},
      {93, Utf8("getWidth"), "#5 Utf8"},
      {104, Utf8("()I"), "#6 Utf8"},
      {110, Utf8("Code"), "#7 Utf8"},
      {117, Utf8("getHeight"), "#8 Utf8"},
      {129, Utf8("<init>"), "#9 Utf8"},
      {138, Utf8("(Z)V"), "#10 Utf8"},
      {145, Hex({12, 0, 9, 0, 10}), "#11 NameAndType"},
      {150, Hex({10, 0, 4, 0, 11}), "#12 Methodref GameCanvas.<init>(Z)V"},
      {155, Utf8("setFullScreenMode"), "#13 Utf8"},
      {175, Hex({12, 0, 13, 0, 10}), "#14 NameAndType"},
      {180, Hex({10, 0, 2, 0, 14}), "#15 Methodref FullGc.setFullScreenMode"},
      {185, Hex({0x04, 0x21}), "access flags"},
      {187, Hex({0, 2}), "this class"},
      {189, Hex({0, 4}), "super class"},
      {191, Hex({0, 0, 0, 0, 0, 3}), "interfaces, fields, methods count"},
      {197, Hex({0, 1, 0, 5, 0, 6, 0, 1}), "getWidth header"},
      {205, Hex({0, 7, 0, 0, 0, 16}), "Code header"},
      {211, Hex({0, 1, 0, 1, 0, 0, 0, 4}), "Code values"},
      {219, Hex({0x11, width >> 8, width & 0xFF, 0xAC}), "sipush width, ireturn"},
      {223, Hex({0, 0, 0, 0}), "Code tail"},
      {227, Hex({0, 1, 0, 8, 0, 6, 0, 1}), "getHeight header"},
      {235, Hex({0, 7, 0, 0, 0, 16}), "Code header"},
      {241, Hex({0, 1, 0, 1, 0, 0, 0, 4}), "Code values"},
      {249, Hex({0x11, height >> 8, height & 0xFF, 0xAC}), "sipush height, ireturn"},
      {253, Hex({0, 0, 0, 0}), "Code tail"},
      {257, Hex({0, 4, 0, 9, 0, 10, 0, 1}), "<init>(Z)V header"},
      {265, Hex({0, 7, 0, 0, 0, 23}), "Code header"},
      {271, Hex({0, 2, 0, 2, 0, 0, 0, 11}), "Code values"},
      {279, Hex({0x2A, 0x1B, 0xB7, 0x00, 0x0C, 0x2A, 0x04, 0xB6, 0x00, 0x0F, 0xB1}), "constructor code"},
      {290, Hex({0, 0, 0, 0}), "Code tail"},
      {294, Hex({0, 0}), "class attributes count"},
  };
}

TEST(GameCanvasClassTest, FollowsTheLayoutAtEverySize) {
  // 255x256 covers the carry into the high byte, and 32767 is the largest size.
  const std::pair<int, int> sizes[] = {{128, 116}, {1, 1}, {176, 208}, {255, 256}, {240, 320}, {32767, 32767}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    // Each size is checked twice against the same table: once from Bytes and once from the file
    // WriteGameCanvasClass writes.
    for (const std::string& bytes : {GameCanvasClassTemplate::Bytes(width, height), [&] {
           TempDir dir;
           WriteGameCanvasClass(dir.path(), width, height);
           return ReadFile(dir / "FullGc.class");
         }()}) {
      ASSERT_EQ(bytes.size(), GameCanvasClassTemplate::kSize);
      size_t next = 0;
      for (const Row& row : GameCanvasLayout(width, height)) {
        SCOPED_TRACE(std::to_string(row.offset) + " " + row.field);
        EXPECT_EQ(row.offset, next) << "rows must follow one another";
        EXPECT_EQ(bytes.substr(row.offset, row.bytes.size()), row.bytes);
        next = row.offset + row.bytes.size();
      }
      EXPECT_EQ(next, bytes.size());
      // kWidthOffset is the low width byte and kHeightOffset - 1 the high height byte, so both
      // halves of the split are checked against the offsets the header exposes.
      EXPECT_EQ(static_cast<uint8_t>(bytes[GameCanvasClassTemplate::kWidthOffset]), width & 0xFF);
      EXPECT_EQ(static_cast<uint8_t>(bytes[GameCanvasClassTemplate::kHeightOffset - 1]), height >> 8);
    }
  }
  // Bytes() with no arguments must equal the 128x116 class.
  EXPECT_EQ(GameCanvasClassTemplate::Bytes(), GameCanvasClassTemplate::Bytes(128, 116));
}

TEST(GameCanvasClassTest, ReplacesAnOldFileAndRefusesBadSizes) {
  TempDir dir;
  WriteFile(dir / "FullGc.class", std::string(1000, 'x'));
  WriteGameCanvasClass(dir.path(), 176, 208);
  EXPECT_EQ(ReadFile(dir / "FullGc.class"), GameCanvasClassTemplate::Bytes(176, 208));
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {32768, 1}, {1, -5}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EXPECT_THROW(WriteGameCanvasClass(dir.path(), w, h), std::out_of_range);
  }
  // After the refused sizes, the file must still hold the 176x208 class.
  EXPECT_EQ(ReadFile(dir / "FullGc.class"), GameCanvasClassTemplate::Bytes(176, 208));
  // A missing folder is reported as std::system_error here, unlike EFCreateError from
  // WriteCanvasClass.
  EXPECT_THROW(WriteGameCanvasClass(dir / "missing", 176, 208), std::system_error);
}

// The size is read back from either generated class; other bytes give none.
TEST(GeneratedCanvasSizeTest, ReadsTheSizeBackFromEitherClass) {
  const TItemStore store = TemplateStore();
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{128, 116}, {1, 255}, {240, 320}, {32767, 9}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    TempDir dir;
    WriteCanvasClass(store, dir.path(), width, height);
    EXPECT_EQ(GeneratedCanvasSize(ReadFile(dir / "FullCn.class")), (CanvasSize{width, height}));
    EXPECT_EQ(GeneratedCanvasSize(GameCanvasClassTemplate::Bytes(width, height)), (CanvasSize{width, height}));
  }
  // Each input here must give nullopt rather than a guessed size: one flipped byte outside the
  // operands, a zero width, and a height whose 0x80 high byte makes the signed operand negative.
  // The same goes for one extra byte, empty data and the magic number alone.
  std::string other_byte = CanvasClassTemplate::Bytes();
  other_byte[100] ^= 1;
  std::string zero_width = GameCanvasClassTemplate::Bytes();
  zero_width[GameCanvasClassTemplate::kWidthOffset - 1] = 0;
  zero_width[GameCanvasClassTemplate::kWidthOffset] = 0;
  std::string negative = CanvasClassTemplate::Bytes();
  negative[CanvasClassTemplate::kHeightOffset - 1] = static_cast<char>(0x80);
  for (const std::string& bytes : {other_byte, zero_width, negative, CanvasClassTemplate::Bytes() + "x",
                                   std::string(), std::string("\xCA\xFE\xBA\xBE")}) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(GeneratedCanvasSize(bytes), std::nullopt);
  }
}

TEST(WriteBytesAtTest, OverwritesInPlace) {
  struct Case {
    const char* what;
    int64_t offset;
    std::string bytes;
    std::string result;
  };
  // Run on "abcdef", writing past the end extends the file and an offset equal to the size
  // appends. A negative offset or empty bytes leave the file as it was.
  const Case cases[] = {
      {"inside", 2, "XY", "abXYef"},
      {"at the start", 0, "Z", "Zbcdef"},
      {"last byte", 5, "Z", "abcdeZ"},
      {"running past the end", 4, "XYZ", "abcdXYZ"},
      {"at the end", 6, "Z", "abcdefZ"},
      {"nothing", 3, "", "abcdef"},
      {"negative offset", -1, "Z", "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "f", "abcdef");
    WriteBytesAt(dir / "f", c.offset, c.bytes);
    EXPECT_EQ(ReadFile(dir / "f"), c.result);
  }
}

TEST(WriteBytesAtTest, FailuresAreSilent) {
  TempDir dir;
  // Neither a missing file nor a folder raises an exception, and the missing file is not created.
  EXPECT_NO_THROW(WriteBytesAt(dir / "missing", 0, "Z"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_NO_THROW(WriteBytesAt(dir.path(), 0, "Z"));  // a folder
}

}  // namespace
}  // namespace tallwick
