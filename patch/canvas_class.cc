#include "patch/canvas_class.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file_system.h"
#include "store/item_store.h"

namespace tallwick {

namespace {

// Appends the big-endian pieces of a Java class file. Each call below writes
// one field (or one constant-pool entry); the comment before it gives the
// field's offset in the finished file.
class ClassFileWriter {
 public:
  void U1(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void U2(uint16_t v) {
    U1(static_cast<uint8_t>(v >> 8));
    U1(static_cast<uint8_t>(v));
  }
  void U4(uint32_t v) {
    U2(static_cast<uint16_t>(v >> 16));
    U2(static_cast<uint16_t>(v));
  }
  void Code(std::initializer_list<uint8_t> code) {
    for (uint8_t b : code) U1(b);
  }

  // Constant-pool entries (tags from the class-file format).
  void Utf8(std::string_view text) {
    U1(kTagUtf8);
    U2(static_cast<uint16_t>(text.size()));
    bytes_.append(text);
  }
  void Class(uint16_t name) {
    U1(kTagClass);
    U2(name);
  }
  void NameAndType(uint16_t name, uint16_t type) {
    U1(kTagNameAndType);
    U2(name);
    U2(type);
  }
  void Methodref(uint16_t class_entry, uint16_t name_and_type) {
    U1(kTagMethodref);
    U2(class_entry);
    U2(name_and_type);
  }

  // method_info up to its attributes: access, name, descriptor, count.
  void MethodHeader(uint16_t access, uint16_t name, uint16_t descriptor, uint16_t attributes) {
    U2(access);
    U2(name);
    U2(descriptor);
    U2(attributes);
  }
  void AttributeHeader(uint16_t name, uint32_t length) {
    U2(name);
    U4(length);
  }
  void CodeValues(uint16_t max_stack, uint16_t max_locals, uint32_t code_length) {
    U2(max_stack);
    U2(max_locals);
    U4(code_length);
  }
  // Exception table length, then the Code attribute's attribute count.
  void CodeTail(uint16_t exceptions, uint16_t attributes) {
    U2(exceptions);
    U2(attributes);
  }
  void LineNumber(uint16_t pc, uint16_t line) {
    U2(pc);
    U2(line);
  }

  size_t size() const { return bytes_.size(); }
  std::string Take() { return std::move(bytes_); }

 private:
  static constexpr uint8_t kTagUtf8 = 1;
  static constexpr uint8_t kTagClass = 7;
  static constexpr uint8_t kTagMethodref = 10;
  static constexpr uint8_t kTagNameAndType = 12;

  std::string bytes_;
};

// Constant-pool indexes used by the fields that follow the pool.
enum Entry : uint16_t {
  kThisName = 1, kThisClass = 2, kCanvasName = 3, kCanvasClass = 4, kGetWidth = 5,
  kIntReturn = 6, kCodeAttr = 7, kLineNumberTableAttr = 8, kGetHeight = 9, kInit = 10,
  kVoidNoArgs = 11, kInitNameAndType = 12, kCanvasInit = 13, kSetFullScreenMode = 14,
  kVoidBoolean = 15, kSetFullScreenNameAndType = 16, kSetFullScreen = 17,
  kSourceFileAttr = 18, kSourceFileName = 19,
};

constexpr uint16_t kAccPublic = 0x0001;
constexpr uint16_t kAccProtected = 0x0004;
constexpr uint16_t kAccSuper = 0x0020;
constexpr uint16_t kAccAbstract = 0x0400;

// Opcodes.
constexpr uint8_t kSipush = 0x11, kIreturn = 0xAC, kAload0 = 0x2A, kInvokespecial = 0xB7,
                  kIconst1 = 0x04, kInvokevirtual = 0xB6, kReturn = 0xB1;

std::string BuildTemplate() {
  ClassFileWriter w;
  /*   0 */ w.U4(0xCAFEBABE);  // magic
  /*   4 */ w.U2(0);           // minor version
  /*   6 */ w.U2(48);          // major version
  /*   8 */ w.U2(20);          // constant pool count: entries 1..19
  /*  10 */ w.Utf8("com/vavivevad/fullscreen/FullCn");       // #1
  /*  44 */ w.Class(kThisName);                              // #2
  /*  47 */ w.Utf8("javax/microedition/lcdui/Canvas");       // #3
  /*  81 */ w.Class(kCanvasName);                            // #4
  /*  84 */ w.Utf8("getWidth");                              // #5
  /*  95 */ w.Utf8("()I");                                   // #6
  /* 101 */ w.Utf8("Code");                                  // #7
  /* 108 */ w.Utf8("LineNumberTable");                       // #8
  /* 126 */ w.Utf8("getHeight");                             // #9
  /* 138 */ w.Utf8("<init>");                                // #10
  /* 147 */ w.Utf8("()V");                                   // #11
  /* 153 */ w.NameAndType(kInit, kVoidNoArgs);               // #12
  /* 158 */ w.Methodref(kCanvasClass, kInitNameAndType);     // #13 Canvas.<init>()V
  /* 163 */ w.Utf8("setFullScreenMode");                     // #14
  /* 183 */ w.Utf8("(Z)V");                                  // #15
  /* 190 */ w.NameAndType(kSetFullScreenMode, kVoidBoolean); // #16
  // Called on the class itself, so a subclass's override still applies.
  /* 195 */ w.Methodref(kThisClass, kSetFullScreenNameAndType);  // #17
  /* 200 */ w.Utf8("SourceFile");                            // #18
  /* 213 */ w.Utf8("FullCn.java");                           // #19
  /* 227 */ w.U2(kAccPublic | kAccSuper | kAccAbstract);     // access flags 0x0421
  /* 229 */ w.U2(kThisClass);                                // this class
  /* 231 */ w.U2(kCanvasClass);                              // super class
  /* 233 */ w.U2(0);                                         // interfaces count
  /* 235 */ w.U2(0);                                         // fields count
  /* 237 */ w.U2(3);                                         // methods count

  // public int getWidth() { return 128; }
  /* 239 */ w.MethodHeader(kAccPublic, kGetWidth, kIntReturn, 1);
  /* 247 */ w.AttributeHeader(kCodeAttr, 28);
  /* 253 */ w.CodeValues(1, 1, 4);
  /* 261 */ w.Code({kSipush, 0x00, CanvasClassTemplate::kDefaultWidth, kIreturn});
  /* 265 */ w.CodeTail(0, 1);
  /* 269 */ w.AttributeHeader(kLineNumberTableAttr, 6);
  /* 275 */ w.U2(1);
  /* 277 */ w.LineNumber(0, 15);

  // public int getHeight() { return 116; }
  /* 281 */ w.MethodHeader(kAccPublic, kGetHeight, kIntReturn, 1);
  /* 289 */ w.AttributeHeader(kCodeAttr, 28);
  /* 295 */ w.CodeValues(1, 1, 4);
  /* 303 */ w.Code({kSipush, 0x00, CanvasClassTemplate::kDefaultHeight, kIreturn});
  /* 307 */ w.CodeTail(0, 1);
  /* 311 */ w.AttributeHeader(kLineNumberTableAttr, 6);
  /* 317 */ w.U2(1);
  /* 319 */ w.LineNumber(0, 20);

  // protected FullCn() { super(); setFullScreenMode(true); }
  /* 323 */ w.MethodHeader(kAccProtected, kInit, kVoidNoArgs, 1);
  /* 331 */ w.AttributeHeader(kCodeAttr, 42);
  /* 337 */ w.CodeValues(2, 1, 10);
  /* 345 */ w.Code({kAload0, kInvokespecial, 0x00, kCanvasInit,
                    kAload0, kIconst1, kInvokevirtual, 0x00, kSetFullScreen,
                    kReturn});
  /* 355 */ w.CodeTail(0, 1);
  /* 359 */ w.AttributeHeader(kLineNumberTableAttr, 14);
  /* 365 */ w.U2(3);
  /* 367 */ w.LineNumber(0, 24);
  /* 371 */ w.LineNumber(4, 25);
  /* 375 */ w.LineNumber(9, 26);

  /* 379 */ w.U2(1);  // class attributes count
  /* 381 */ w.AttributeHeader(kSourceFileAttr, 2);
  /* 387 */ w.U2(kSourceFileName);
  /* 389 */
  if (w.size() != CanvasClassTemplate::kSize) throw std::logic_error("canvas class template size");
  return w.Take();
}

// Constant-pool indexes of the game canvas class.
enum GameCanvasEntry : uint16_t {
  kGcThisName = 1, kGcThisClass = 2, kGcSuperName = 3, kGcSuperClass = 4, kGcGetWidth = 5,
  kGcIntReturn = 6, kGcCodeAttr = 7, kGcGetHeight = 8, kGcInit = 9, kGcVoidBoolean = 10,
  kGcInitNameAndType = 11, kGcSuperInit = 12, kGcSetFullScreenMode = 13,
  kGcSetFullScreenNameAndType = 14, kGcSetFullScreen = 15,
};

constexpr uint8_t kIload1 = 0x1B;

// A game canvas keeps its own off-screen buffer, so it needs a class of its
// own: retargeting it to FullCn would lose getGraphics and flushGraphics. No
// debug attributes: every byte goes to the phone.
std::string BuildGameCanvasTemplate(uint16_t width, uint16_t height) {
  ClassFileWriter w;
  /*   0 */ w.U4(0xCAFEBABE);  // magic
  /*   4 */ w.U2(0);           // minor version
  /*   6 */ w.U2(48);          // major version
  /*   8 */ w.U2(16);          // constant pool count: entries 1..15
  /*  10 */ w.Utf8("com/vavivevad/fullscreen/FullGc");            // #1
  /*  44 */ w.Class(kGcThisName);                                 // #2
  /*  47 */ w.Utf8("javax/microedition/lcdui/game/GameCanvas");   // #3
  /*  90 */ w.Class(kGcSuperName);                                // #4
  /*  93 */ w.Utf8("getWidth");                                   // #5
  /* 104 */ w.Utf8("()I");                                        // #6
  /* 110 */ w.Utf8("Code");                                       // #7
  /* 117 */ w.Utf8("getHeight");                                  // #8
  /* 129 */ w.Utf8("<init>");                                     // #9
  /* 138 */ w.Utf8("(Z)V");                                       // #10
  /* 145 */ w.NameAndType(kGcInit, kGcVoidBoolean);               // #11
  /* 150 */ w.Methodref(kGcSuperClass, kGcInitNameAndType);       // #12 GameCanvas.<init>(Z)V
  /* 155 */ w.Utf8("setFullScreenMode");                          // #13
  /* 175 */ w.NameAndType(kGcSetFullScreenMode, kGcVoidBoolean);  // #14
  // Called on the class itself, so a subclass's override still applies.
  /* 180 */ w.Methodref(kGcThisClass, kGcSetFullScreenNameAndType);  // #15
  /* 185 */ w.U2(kAccPublic | kAccSuper | kAccAbstract);  // access flags 0x0421
  /* 187 */ w.U2(kGcThisClass);                           // this class
  /* 189 */ w.U2(kGcSuperClass);                          // super class
  /* 191 */ w.U2(0);                                      // interfaces count
  /* 193 */ w.U2(0);                                      // fields count
  /* 195 */ w.U2(3);                                      // methods count

  // public int getWidth() { return width; }
  /* 197 */ w.MethodHeader(kAccPublic, kGcGetWidth, kGcIntReturn, 1);
  /* 205 */ w.AttributeHeader(kGcCodeAttr, 16);
  /* 211 */ w.CodeValues(1, 1, 4);
  /* 219 */ w.Code({kSipush, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), kIreturn});
  /* 223 */ w.CodeTail(0, 0);

  // public int getHeight() { return height; }
  /* 227 */ w.MethodHeader(kAccPublic, kGcGetHeight, kGcIntReturn, 1);
  /* 235 */ w.AttributeHeader(kGcCodeAttr, 16);
  /* 241 */ w.CodeValues(1, 1, 4);
  /* 249 */ w.Code({kSipush, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), kIreturn});
  /* 253 */ w.CodeTail(0, 0);

  // protected FullGc(boolean suppressKeyEvents) {
  //   super(suppressKeyEvents); setFullScreenMode(true); }
  /* 257 */ w.MethodHeader(kAccProtected, kGcInit, kGcVoidBoolean, 1);
  /* 265 */ w.AttributeHeader(kGcCodeAttr, 23);
  /* 271 */ w.CodeValues(2, 2, 11);
  /* 279 */ w.Code({kAload0, kIload1, kInvokespecial, 0x00, kGcSuperInit,
                    kAload0, kIconst1, kInvokevirtual, 0x00, kGcSetFullScreen,
                    kReturn});
  /* 290 */ w.CodeTail(0, 0);

  /* 294 */ w.U2(0);  // class attributes count
  /* 296 */
  if (w.size() != GameCanvasClassTemplate::kSize) throw std::logic_error("game canvas class template size");
  return w.Take();
}

void CheckCanvasSize(int width, int height) {
  if (width < kMinCanvasSize || width > kMaxCanvasSize || height < kMinCanvasSize || height > kMaxCanvasSize) {
    throw std::out_of_range("Canvas size " + std::to_string(width) + "x" + std::to_string(height) +
                            " is outside 1..32767");
  }
}

// The two bytes of a sipush operand.
std::string Operand(int value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

}  // namespace

std::string CanvasClassTemplate::Bytes() { return BuildTemplate(); }

std::string GameCanvasClassTemplate::Bytes(int width, int height) {
  CheckCanvasSize(width, height);
  return BuildGameCanvasTemplate(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}

std::optional<CanvasSize> GeneratedCanvasSize(std::string_view class_bytes) {
  struct Template {
    std::string bytes;
    size_t width_offset, height_offset;
  };
  const Template templates[] = {
      {CanvasClassTemplate::Bytes(), CanvasClassTemplate::kWidthOffset, CanvasClassTemplate::kHeightOffset},
      {GameCanvasClassTemplate::Bytes(), GameCanvasClassTemplate::kWidthOffset,
       GameCanvasClassTemplate::kHeightOffset},
  };
  for (const Template& t : templates) {
    if (class_bytes.size() != t.bytes.size()) continue;
    // Equal to the template but for the two sipush operands.
    std::string normalized(class_bytes);
    for (size_t offset : {t.width_offset, t.height_offset}) {
      normalized[offset - 1] = t.bytes[offset - 1];
      normalized[offset] = t.bytes[offset];
    }
    if (normalized != t.bytes) continue;
    auto operand = [&](size_t offset) {
      return (static_cast<uint8_t>(class_bytes[offset - 1]) << 8) | static_cast<uint8_t>(class_bytes[offset]);
    };
    const CanvasSize size{operand(t.width_offset), operand(t.height_offset)};
    if (size.width < kMinCanvasSize || size.width > kMaxCanvasSize || size.height < kMinCanvasSize ||
        size.height > kMaxCanvasSize) {
      return std::nullopt;
    }
    return size;
  }
  return std::nullopt;
}

void WriteBytesAt(const std::filesystem::path& path, int64_t offset, std::string_view bytes) {
  // in|out opens an existing file for update and never creates one.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file.is_open() || offset < 0) return;
  if (file.seekp(static_cast<std::streamoff>(offset))) {
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

void WriteCanvasClass(const TItemStore& store, const std::filesystem::path& folder, int width,
                      int height) {
  CheckCanvasSize(width, height);
  const std::filesystem::path path = folder / kCanvasClassFileName;
  // Look the item up first: a missing item must not cost the old file.
  const TStoredItem& item = store.FindExisting(kCanvasClassFileName);
  if (platform::FileExists(path)) platform::DeleteFile(path);
  item.SaveToFile(path);
  // Both operand bytes: the high byte is 0 up to 255, as in the template.
  WriteBytesAt(path, CanvasClassTemplate::kWidthOffset - 1, Operand(width));
  WriteBytesAt(path, CanvasClassTemplate::kHeightOffset - 1, Operand(height));
}

void WriteGameCanvasClass(const std::filesystem::path& folder, int width, int height) {
  const std::string bytes = GameCanvasClassTemplate::Bytes(width, height);
  const std::filesystem::path path = folder / kGameCanvasClassFileName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot create " + path.string());
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "Cannot write " + path.string());
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "Cannot write " + path.string());
}

}  // namespace tallwick
