/*
 * Tests ClassFile::Parse and the class_bytes big-endian helpers on files made with ClassBuilder.
 * EveryTag builds one pool holding each kind of entry, with the two-slot constants in the middle.
 * That lets the tests check that later indices shift by two, that Entry gives null for second
 * slots and out-of-range indices, and that lookups follow references. Other tests cut the file
 * short at every length, or damage its header and pool, and expect Parse to fail.
 */
#include "patch/class_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/patch/class_builder.h"

namespace tallwick {
namespace {

using tallwick::testing::ClassBuilder;

// A class that uses every kind of pool entry, eight-byte ones in the middle.
struct EveryTag {
  ClassBuilder b;
  // These keep the indices the builder handed out, so they can be compared with what the parser
  // reports.
  uint16_t self, object, long_index, double_index, after_wide, method, nt, handle, module;
  std::string bytes;

  EveryTag() {
    self = b.ClassNamed("Game");
    object = b.ClassNamed("java/lang/Object");
    b.Integer(7);
    b.Float(0x3F800000);
    long_index = b.Long(0x0102030405060708ULL);
    double_index = b.Double(2.5);
    after_wide = b.Utf8("text");
    b.String(after_wide);
    nt = b.NameAndType("run", "()V");
    method = b.Methodref(self, nt);
    b.Fieldref(self, b.NameAndType("x", "I"));
    b.InterfaceMethodref(b.ClassNamed("java/lang/Runnable"), nt);
    handle = b.MethodHandle(6, method);
    b.MethodType(b.Utf8("()V"));
    b.Dynamic(0, nt);
    b.InvokeDynamic(0, nt);
    module = b.Module(b.Utf8("game.module"));
    b.Package(b.Utf8("game/pkg"));
    // The default tail adds eight zero bytes after the three class fields.
    bytes = b.Build(self, object);
  }
};

TEST(ClassFile, ReadsEveryTag) {
  EveryTag t;
  const auto file = ClassFile::Parse(t.bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->pool_count(), t.b.count());
  // The parser's pool end is where the access flags begin: 6 covers the access flags and the two
  // class indices, and 8 is the default tail.
  EXPECT_EQ(file->pool_end() + 6 + 8, t.bytes.size());
  EXPECT_EQ(file->ClassName(file->this_class()), "Game");
  EXPECT_EQ(file->ClassName(file->super_class()), "java/lang/Object");
  ASSERT_NE(file->Entry(t.long_index), nullptr);
  EXPECT_EQ(file->Entry(t.long_index)->tag, ConstantTag::kLong);
  EXPECT_EQ(file->Entry(t.long_index + 1), nullptr);  // second slot
  EXPECT_EQ(file->Entry(t.double_index)->tag, ConstantTag::kDouble);
  EXPECT_EQ(file->Entry(t.double_index + 1), nullptr);
  // A Double at index d occupies d and d+1, so the next entry gets d+2.
  EXPECT_EQ(t.after_wide, t.double_index + 2);
  EXPECT_EQ(file->Utf8(t.after_wide), "text");
  EXPECT_EQ(file->Entry(t.handle)->tag, ConstantTag::kMethodHandle);
  EXPECT_EQ(file->Entry(t.handle)->size, 4u);
  EXPECT_EQ(file->Entry(t.module)->tag, ConstantTag::kModule);
  EXPECT_EQ(file->FirstIndex(t.method), t.self);
  EXPECT_EQ(file->SecondIndex(t.method), t.nt);
  EXPECT_EQ(file->Utf8(file->FirstIndex(t.nt)), "run");
  EXPECT_EQ(file->Entry(0), nullptr);
  EXPECT_EQ(file->Entry(t.b.count()), nullptr);
  // "Game" is the first entry added: its Utf8 is index 1 and its Class entry index 2. FindUtf8
  // gives 0 when nothing matches, and FindClass maps the Utf8 index back to the Class entry naming
  // it.
  EXPECT_EQ(file->FindUtf8("Game"), 1);
  EXPECT_EQ(file->FindUtf8("Absent"), 0);
  EXPECT_EQ(file->FindClass(1), t.self);
}

TEST(ClassFile, EveryShortenedFileIsNotAClass) {
  EveryTag t;
  // kFieldsAfterPool bytes must follow the pool. Every shorter prefix must fail, while exactly
  // this length parses even with the tail cut off.
  const size_t needed = ClassFile::Parse(t.bytes)->pool_end() + ClassFile::kFieldsAfterPool;
  for (size_t size = 0; size < needed; ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ClassFile::Parse(std::string_view(t.bytes).substr(0, size)));
  }
  EXPECT_TRUE(ClassFile::Parse(std::string_view(t.bytes).substr(0, needed)));
}

TEST(ClassFile, DamagedHeadersAndPools) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  auto with_raw = [](std::string_view raw, uint16_t slots) {
    ClassBuilder b;
    const uint16_t self = b.ClassNamed("A");
    b.Raw(raw, slots);
    return b.Build(self, 0);
  };
  EveryTag t;
  std::string bad_magic = t.bytes;
  // Changes only the last magic byte.
  bad_magic[3] = '\xBF';
  ClassBuilder zero;
  // A count of 0 is below the 1 that even an empty pool writes.
  zero.SetCount(0);
  ClassBuilder long_last;
  const uint16_t a = long_last.ClassNamed("A");
  long_last.Long(1);
  // The Long took indices count-2 and count-1. Lowering the count by one leaves its second index
  // outside the pool.
  long_last.SetCount(static_cast<uint16_t>(long_last.count() - 1));  // its second slot is past the pool
  const Case cases[] = {
      {"bad magic", bad_magic},
      {"text", "This is not a class file, just text long enough."},
      {"pool count 0", zero.Build(0, 0)},
      {"tag 2", with_raw(std::string("\x02\x00\x00", 3), 1)},
      {"tag 13", with_raw(std::string("\x0D\x00\x00", 3), 1)},
      {"tag 21", with_raw(std::string("\x15\x00\x00", 3), 1)},
      {"Utf8 longer than the file", with_raw(std::string("\x01\xFF\xFF" "abc", 6), 1)},
      {"long in the last slot", long_last.Build(a, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(ClassFile::Parse(c.bytes));
  }
}

TEST(ClassFile, BigEndianHelpers) {
  std::string bytes = "\x12\x34\x56\x78";
  // Offset 1 reads the middle bytes 0x34 and 0x56.
  EXPECT_EQ(class_bytes::ReadU16(bytes, 1), 0x3456);
  EXPECT_EQ(class_bytes::ReadU32(bytes, 0), 0x12345678u);
  class_bytes::WriteU16(bytes, 2, 0xABCD);
  EXPECT_EQ(bytes, "\x12\x34\xAB\xCD");
  // AppendU16 grows the four-byte string to six bytes.
  class_bytes::AppendU16(bytes, 0x0102);
  EXPECT_EQ(bytes.size(), 6u);
  EXPECT_EQ(class_bytes::ReadU16(bytes, 4), 0x0102);
}

}  // namespace
}  // namespace tallwick
