// Builds small class files byte by byte for the class-file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tallwick::testing {

// Each entry method appends the entry's bytes to pool_ and returns the pool index it was given, so
// later entries can refer to it. Indices start at 1, and eight-byte constants take two indices.
class ClassBuilder {
 public:
  uint16_t Utf8(std::string_view text) {
    // A Utf8 entry is tag 1, a two-byte length holding the byte count of text, then the bytes
    // themselves.
    pool_ += '\x01';
    U16(pool_, static_cast<uint16_t>(text.size()));
    pool_.append(text);
    return Next(1);
  }
  uint16_t Integer(uint32_t v) { return Tagged(3, {U32(v)}, 1); }
  uint16_t Float(uint32_t bits) { return Tagged(4, {U32(bits)}, 1); }
  // Long and Double are written high word first and take two slots. A Long at index 3 therefore
  // makes the next entry index 5.
  uint16_t Long(uint64_t v) { return Tagged(5, {U32(static_cast<uint32_t>(v >> 32)), U32(static_cast<uint32_t>(v))}, 2); }
  uint16_t Double(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return Tagged(6, {U32(static_cast<uint32_t>(bits >> 32)), U32(static_cast<uint32_t>(bits))}, 2);
  }
  uint16_t Class(uint16_t name) { return Tagged(7, {U16s(name)}, 1); }
  uint16_t ClassNamed(std::string_view name) { return Class(Utf8(name)); }
  uint16_t String(uint16_t utf8) { return Tagged(8, {U16s(utf8)}, 1); }
  uint16_t Fieldref(uint16_t owner, uint16_t nt) { return Tagged(9, {U16s(owner), U16s(nt)}, 1); }
  uint16_t Methodref(uint16_t owner, uint16_t nt) { return Tagged(10, {U16s(owner), U16s(nt)}, 1); }
  uint16_t InterfaceMethodref(uint16_t owner, uint16_t nt) { return Tagged(11, {U16s(owner), U16s(nt)}, 1); }
  uint16_t NameAndType(uint16_t name, uint16_t type) { return Tagged(12, {U16s(name), U16s(type)}, 1); }
  uint16_t NameAndType(std::string_view name, std::string_view type) { return NameAndType(Utf8(name), Utf8(type)); }
  // The handle kind is a single byte, so this entry is the tag, the kind and a two-byte reference:
  // four bytes in all.
  uint16_t MethodHandle(uint8_t kind, uint16_t ref) { return Tagged(15, {std::string(1, static_cast<char>(kind)), U16s(ref)}, 1); }
  uint16_t MethodType(uint16_t descriptor) { return Tagged(16, {U16s(descriptor)}, 1); }
  uint16_t Dynamic(uint16_t bootstrap, uint16_t nt) { return Tagged(17, {U16s(bootstrap), U16s(nt)}, 1); }
  uint16_t InvokeDynamic(uint16_t bootstrap, uint16_t nt) { return Tagged(18, {U16s(bootstrap), U16s(nt)}, 1); }
  uint16_t Module(uint16_t name) { return Tagged(19, {U16s(name)}, 1); }
  uint16_t Package(uint16_t name) { return Tagged(20, {U16s(name)}, 1); }
  // A raw entry with any tag, for damaged files.
  void Raw(std::string_view bytes, uint16_t slots) {
    pool_.append(bytes);
    // The index is dropped here. The caller picks `slots`, so damaged bytes can claim one or two
    // indices.
    Next(slots);
  }

  uint16_t count() const { return count_; }
  // Forces the pool count field, for damaged files.
  void SetCount(uint16_t count) { count_ = count; }

  // The whole file: header, pool, the three fields, then `tail` (interfaces,
  // fields, methods and attributes, taken as they are).
  std::string Build(uint16_t this_class, uint16_t super_class,
                    std::string_view tail = std::string_view("\0\0\0\0\0\0\0\0", 8)) const {
    // Big-endian throughout: the magic, two version fields, the pool count, the pool, the access
    // flags, then the this-class and super-class indices. The default tail is four zero counts,
    // one each for interfaces, fields, methods and attributes.
    std::string out = "\xCA\xFE\xBA\xBE";
    U16(out, 3);
    U16(out, 45);
    // count_ is one more than the last used index, which is what the count field holds: two
    // one-slot entries give 3.
    U16(out, count_);
    out += pool_;
    U16(out, 0x0021);
    U16(out, this_class);
    U16(out, super_class);
    out.append(tail);
    return out;
  }

 private:
  // The high byte goes first, so 0x1234 appends 0x12 and then 0x34.
  static void U16(std::string& s, uint16_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
  }
  static std::string U16s(uint16_t v) {
    std::string s;
    U16(s, v);
    return s;
  }
  static std::string U32(uint32_t v) { return U16s(static_cast<uint16_t>(v >> 16)) + U16s(static_cast<uint16_t>(v)); }
  // The parts are already encoded, so each entry is just its tag byte followed by them in order.
  uint16_t Tagged(uint8_t tag, std::initializer_list<std::string> parts, uint16_t slots) {
    pool_ += static_cast<char>(tag);
    for (const std::string& p : parts) pool_ += p;
    return Next(slots);
  }
  // Returns the index before advancing. The 16-bit cast wraps, so advancing past 0xFFFF starts
  // again from small values.
  uint16_t Next(uint16_t slots) {
    const uint16_t index = count_;
    count_ = static_cast<uint16_t>(count_ + slots);
    return index;
  }

  std::string pool_;
  // Starts at 1 because index 0 is never used by an entry.
  uint16_t count_ = 1;
};

}  // namespace tallwick::testing
