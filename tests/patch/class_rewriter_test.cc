/*
 * Tests the canvas retargeting on class bytes and on files. Classes built with ClassBuilder check
 * that a direct subclass of the canvas or game canvas gets the matching generated class, both as
 * its superclass and as owner of its constructor calls. This is done by appending at most a Utf8
 * and a Class entry, reusing any that exist, while other method references, descriptors and every
 * old index stay as they were. The file tests check that a changed file is replaced whole with its
 * permissions kept, that unchanged files are not written, and that links, missing files and
 * permission failures raise system_error. They also cover what ReplaceInFile and FileContains
 * accept.
 */
#include "patch/class_rewriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "patch/class_file.h"
#include "tests/patch/class_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tallwick {
namespace {

namespace fs = std::filesystem;
using tallwick::testing::ClassBuilder;
using tallwick::testing::ReadFile;
using tallwick::testing::RunUnprivilegedStatus;
using tallwick::testing::TempDir;
using tallwick::testing::WriteFile;

const std::string kCanvas(kCanvasClassName);
const std::string kFullCn(kFullCanvasClassName);

// A canvas subclass: eight-byte constants before the canvas entries, the
// super-constructor call, a call on itself with the canvas as owner, and a
// descriptor that mentions the canvas.
struct CanvasClass {
  ClassBuilder b;
  uint16_t self, canvas, init_ref, fullscreen_ref, descriptor;
  // Stands for everything after the three class fields, and must reappear unchanged at the end of
  // the output.
  std::string tail = std::string("\0\0\0\0\0\x01TAIL-OF-THE-CLASS\0\0", 26);
  std::string bytes;

  explicit CanvasClass(std::string_view self_name = "Game", std::string_view super_name = kCanvasClassName) {
    // The two-slot constants come first, so every later index is shifted, and a rewrite that
    // miscounted slots would show up.
    b.Long(0x1122334455667788ULL);
    b.Double(0.5);
    self = b.ClassNamed(self_name);
    canvas = b.ClassNamed(super_name);
    // init_ref is the super-constructor call that must move. fullscreen_ref has the same owner and
    // must stay.
    init_ref = b.Methodref(canvas, b.NameAndType("<init>", "()V"));
    fullscreen_ref = b.Methodref(canvas, b.NameAndType("setFullScreenMode", "(Z)V"));
    descriptor = b.Utf8("(Ljavax/microedition/lcdui/Canvas;)V");
    bytes = b.Build(self, canvas, tail);
  }
};

TEST(Retarget, DirectSubclassGetsTheFullScreenCanvas) {
  CanvasClass c;
  const auto out = RetargetCanvasClassBytes(c.bytes);
  ASSERT_TRUE(out);
  const auto before = ClassFile::Parse(c.bytes);
  const auto after = ClassFile::Parse(*out);
  ASSERT_TRUE(after);

  // Two entries appended; every old index still names what it named.
  ASSERT_EQ(after->pool_count(), before->pool_count() + 2);
  // New entries go after the old pool: the Utf8 takes the old count as its index, and the Class
  // entry takes the next one.
  const uint16_t name = before->pool_count();
  const uint16_t full = static_cast<uint16_t>(name + 1);
  EXPECT_EQ(after->Utf8(name), kFullCn);
  EXPECT_EQ(after->ClassName(full), kFullCn);
  EXPECT_EQ(after->super_class(), full);
  EXPECT_EQ(after->ClassName(after->this_class()), "Game");
  EXPECT_EQ(after->FirstIndex(c.init_ref), full);
  EXPECT_EQ(after->FirstIndex(c.fullscreen_ref), c.canvas);  // stays valid on a subclass
  EXPECT_EQ(after->ClassName(c.canvas), kCanvas);
  EXPECT_EQ(after->Utf8(c.descriptor), "(Ljavax/microedition/lcdui/Canvas;)V");

  // Byte for byte: the old pool but one owner field, then the new entries,
  // then the old rest but the superclass.
  std::string expected = c.bytes;
  // Builds the expected output: the count raised by 2, init_ref's owner field (one byte after its
  // tag) and the super-class field pointing at the new class, then the new entries. The writes
  // come before the insert, so their offsets are still the old ones.
  class_bytes::WriteU16(expected, ClassFile::kPoolCountOffset, static_cast<uint16_t>(before->pool_count() + 2));
  class_bytes::WriteU16(expected, before->Entry(c.init_ref)->offset + 1, full);
  class_bytes::WriteU16(expected, before->super_class_offset(), full);
  // A Utf8 entry (tag 1, length 31, the name), then a Class entry (tag 7, the Utf8 index).
  std::string appended = "\x01";
  class_bytes::AppendU16(appended, 31);
  appended += kFullCn + "\x07";
  class_bytes::AppendU16(appended, name);
  expected.insert(before->pool_end(), appended);
  EXPECT_EQ(*out, expected);
  EXPECT_EQ(out->substr(out->size() - c.tail.size()), c.tail);
}

TEST(Retarget, ReusesEntriesThatExist) {
  {
    SCOPED_TRACE("name only");
    CanvasClass c;
    // Only the name exists, so just a Class entry is added: the count grows by one, and the new
    // class points at the existing Utf8.
    const uint16_t name = c.b.Utf8(kFullCn);
    c.bytes = c.b.Build(c.self, c.canvas, c.tail);
    const auto out = RetargetCanvasClassBytes(c.bytes);
    ASSERT_TRUE(out);
    const auto after = ClassFile::Parse(*out);
    EXPECT_EQ(after->pool_count(), c.b.count() + 1);
    EXPECT_EQ(after->ClassName(after->super_class()), kFullCn);
    EXPECT_EQ(class_bytes::ReadU16(*out, after->Entry(after->super_class())->offset + 1), name);
  }
  {
    SCOPED_TRACE("name and class");
    CanvasClass c;
    // Both entries exist, so nothing is appended and the size stays the same; only index fields
    // change.
    const uint16_t full = c.b.ClassNamed(kFullCn);
    c.bytes = c.b.Build(c.self, c.canvas, c.tail);
    const auto out = RetargetCanvasClassBytes(c.bytes);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), c.bytes.size());
    const auto after = ClassFile::Parse(*out);
    EXPECT_EQ(after->pool_count(), c.b.count());
    EXPECT_EQ(after->super_class(), full);
    EXPECT_EQ(after->FirstIndex(c.init_ref), full);
  }
}

TEST(Retarget, LeavesOtherClassesAlone) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  ClassBuilder mention;
  const uint16_t m_self = mention.ClassNamed("Menu");
  const uint16_t m_object = mention.ClassNamed("java/lang/Object");
  mention.Methodref(mention.ClassNamed(kCanvasClassName), mention.NameAndType("<init>", "()V"));
  mention.Utf8("(Ljavax/microedition/lcdui/Canvas;)V");
  ClassBuilder root;  // java/lang/Object has no superclass
  // The super index of 0 below is how a class with no superclass is built.
  const uint16_t r_self = root.ClassNamed("java/lang/Object");

  const Case cases[] = {
      {"descriptor-only mention", mention.Build(m_self, m_object)},
      {"a vendor's game canvas subclass", CanvasClass("Game", "com/siemens/mp/color_game/GameCanvas").bytes},
      {"already patched", CanvasClass("Game", kFullCanvasClassName).bytes},
      {"the generated canvas itself", CanvasClass(kFullCanvasClassName).bytes},
      {"no superclass", root.Build(r_self, 0)},
      {"canvas name in a string", "xx" + kCanvas + "yy"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(RetargetCanvasClassBytes(c.bytes));
  }
}

// Game canvases: a direct subclass moves to the generated game canvas, whose
// constructor takes the same (Z)V; deeper subclasses and mere users stay.
TEST(Retarget, GameCanvasTable) {
  const std::string game_canvas(kGameCanvasClassName);
  const std::string full_gc(kFullGameCanvasClassName);
  struct Case {
    const char* label;
    std::string self, super;
    bool param_only;  // the class only takes a game canvas parameter
    Retarget want;
    std::string want_super;
  };
  const Case cases[] = {
      {"direct subclass", "Game", game_canvas, false, Retarget::kGameCanvas, full_gc},
      {"deeper subclass", "Level", "Game", false, Retarget::kNone, "Game"},
      {"takes a game canvas parameter", "Engine", "java/lang/Object", true, Retarget::kNone, "java/lang/Object"},
      {"already patched", "Game", full_gc, false, Retarget::kNone, full_gc},
      {"the generated game canvas itself", full_gc, game_canvas, false, Retarget::kNone, game_canvas},
      {"a canvas subclass", "Menu", kCanvas, false, Retarget::kCanvas, kFullCn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClassBuilder b;
    b.Double(0.25);
    const uint16_t self = b.ClassNamed(c.self);
    const uint16_t super = b.ClassNamed(c.super);
    // When param_only is set, the game canvas is only referenced: the superclass is Object, and
    // the constructor call goes to Object.
    const uint16_t base = b.ClassNamed(c.param_only ? game_canvas : c.super);
    const uint16_t init_ref = b.Methodref(c.param_only ? super : base, b.NameAndType("<init>", "(Z)V"));
    const uint16_t graphics_ref =
        b.Methodref(base, b.NameAndType("getGraphics", "()Ljavax/microedition/lcdui/Graphics;"));
    b.Utf8("(Ljavax/microedition/lcdui/game/GameCanvas;)V");
    const std::string bytes = b.Build(self, super);

    // kind starts as a value the call must overwrite, including when it reports no change.
    Retarget kind = Retarget::kCanvas;
    const auto out = RetargetCanvasClassBytes(bytes, &kind);
    EXPECT_EQ(kind, c.want);
    EXPECT_EQ(out.has_value(), c.want != Retarget::kNone);
    const auto after = ClassFile::Parse(out ? *out : bytes);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->ClassName(after->super_class()), c.want_super);
    EXPECT_EQ(after->ClassName(after->this_class()), c.self);
    if (c.want == Retarget::kGameCanvas) {
      EXPECT_EQ(after->pool_count(), b.count() + 2);
      EXPECT_EQ(after->ClassName(after->FirstIndex(init_ref)), full_gc);
      // Other calls keep the base as owner: they stay valid on a subclass.
      EXPECT_EQ(after->ClassName(after->FirstIndex(graphics_ref)), game_canvas);
      // The growth is a Utf8 (tag, two-byte length, name) plus a Class entry (tag, two-byte
      // index): 3 + name size + 3 bytes.
      EXPECT_EQ(out->size(), bytes.size() + 3 + full_gc.size() + 3);
    }
  }
}

TEST(Retarget, FullPoolRaises) {
  ClassBuilder b;
  const uint16_t self = b.ClassNamed("Game");
  const uint16_t canvas = b.ClassNamed(kCanvasClassName);
  while (b.count() < 0xFFFF) b.Integer(b.count());
  EXPECT_THROW(RetargetCanvasClassBytes(b.Build(self, canvas)), std::length_error);
}

// Sets a file's modification time far back, to see whether it is written.
void AgeFile(const fs::path& path) {
  // Sets both access and modification time to a fixed past value, so any write shows up as a newer
  // time.
  struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(RetargetFile, ChangedFileIsReplacedWhole) {
  TempDir dir;
  CanvasClass c;
  const fs::path path = dir / "Game.class";
  WriteFile(path, c.bytes);
  // An uncommon mode, so the check below shows the replacement keeps it rather than taking a
  // default.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(RetargetCanvasClass(path));
  EXPECT_EQ(ReadFile(path), *RetargetCanvasClassBytes(c.bytes));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // A second pass finds the class already patched.
  const std::string once = ReadFile(path);
  EXPECT_FALSE(RetargetCanvasClass(path));
  EXPECT_EQ(ReadFile(path), once);
}

TEST(RetargetFile, NeverWritesThroughALink) {
  TempDir dir;
  CanvasClass c;
  WriteFile(dir / "outside" / "Game.class", c.bytes);
  fs::create_directories(dir / "scratch");
  // The link in scratch points at the file outside. The call must raise and leave the target's
  // bytes as they were.
  fs::create_symlink(dir / "outside" / "Game.class", dir / "scratch" / "Game.class");
  EXPECT_THROW(RetargetCanvasClass(dir / "scratch" / "Game.class"), std::system_error);
  EXPECT_EQ(ReadFile(dir / "outside" / "Game.class"), c.bytes);
}

TEST(RetargetFile, UnchangedFilesAreNotWritten) {
  TempDir dir;
  const std::string cases[] = {
      CanvasClass("Level", "Game").bytes,
      "not a class",
      std::string("\xCA\xFE\xBA\xBE\x00\x03\x00\x2D\x00\x09\x01", 11),  // pool cut short
      "",
  };
  int n = 0;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(n);
    const fs::path path = dir / ("f" + std::to_string(n++) + ".class");
    WriteFile(path, bytes);
    // Aging the file first means an unchanged time proves it was not written, even within the same
    // second.
    AgeFile(path);
    const auto written = fs::last_write_time(path);
    EXPECT_FALSE(RetargetCanvasClass(path));
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(fs::last_write_time(path), written);
  }
}

TEST(RetargetFile, IoFailuresRaise) {
  TempDir dir;
  EXPECT_THROW(RetargetCanvasClass(dir / "missing.class"), std::system_error);
  // A directory named like a class must raise too.
  fs::create_directories(dir / "folder.class");
  EXPECT_THROW(RetargetCanvasClass(dir / "folder.class"), std::system_error);
  // Repeats the missing-file call to inspect the error: its code must be
  // no_such_file_or_directory, and its message must name the file.
  try {
    RetargetCanvasClass(dir / "missing.class");
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(e.what()).find("missing.class"), std::string::npos);
  }
}

TEST(RetargetFile, ReadOnlyClassRaises) {
  TempDir dir;
  // The folder allows everything, so only the file's own read-only mode stands in the way.
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path path = dir / "Game.class";
  CanvasClass c;
  WriteFile(path, c.bytes);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Each check: 0 when the operation raised a permission error.
  auto raises = [&](auto operation) {
    return RunUnprivilegedStatus([&] {
      try {
        operation();
      } catch (const std::system_error& e) {
        return e.code() == std::errc::permission_denied ? 0 : 2;
      }
      return 1;
    });
  };
  EXPECT_EQ(raises([&] { RetargetCanvasClass(path); }), 0);
  EXPECT_EQ(raises([&] { FileContains(path, kNokiaMarker); }), 0);
  EXPECT_EQ(ReadFile(path), c.bytes);
}

TEST(RetargetFile, ReplaceInFileTakesOnlyTheCanvasPair) {
  TempDir dir;
  CanvasClass c;
  WriteFile(dir / "Game.class", c.bytes);
  // Any pair other than the canvas names raises invalid_argument and leaves the file as it was.
  // The second canvas call returns false because nothing is left to replace.
  EXPECT_THROW(ReplaceInFile(dir / "Game.class", "abc", "xyz"), std::invalid_argument);
  EXPECT_EQ(ReadFile(dir / "Game.class"), c.bytes);
  EXPECT_TRUE(ReplaceInFile(dir / "Game.class", kCanvasClassName, kFullCanvasClassName));
  EXPECT_FALSE(ReplaceInFile(dir / "Game.class", kCanvasClassName, kFullCanvasClassName));
}

TEST(FileContains, Table) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string pattern;
    bool contains;
  };
  const Case cases[] = {
      {"in the middle", "xx com/nokia/mid/ui/FullCanvas yy", "com/nokia/mid/", true},
      {"twice", "com/nokia/mid/ and com/nokia/mid/", "com/nokia/mid/", true},
      {"exactly the text", "com/nokia/mid/", "com/nokia/mid/", true},
      {"at the very end", "abc com/nokia/mid/", "com/nokia/mid/", true},
      {"shorter than the text", "com/nokia/mi", "com/nokia/mid/", false},
      {"empty file", "", "com/nokia/mid/", false},
      {"other case", "COM/NOKIA/MID/", "com/nokia/mid/", false},
      {"package only", "javax/microedition/lcdui/Graphics", kCanvas, false},
      {"binary around", std::string("\0\x01javax/microedition/lcdui/Canvas\xFF", 35), kCanvas, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path path = dir / "x.class";
    WriteFile(path, c.bytes);
    AgeFile(path);
    const auto written = fs::last_write_time(path);
    // FileContains must only read: the bytes and the aged modification time must stay the same.
    EXPECT_EQ(FileContains(path, c.pattern), c.contains);
    EXPECT_EQ(ReadFile(path), c.bytes);
    EXPECT_EQ(fs::last_write_time(path), written);
  }
  // A missing file raises rather than giving false.
  EXPECT_THROW(FileContains(dir / "missing.class", kNokiaMarker), std::system_error);
}

}  // namespace
}  // namespace tallwick
