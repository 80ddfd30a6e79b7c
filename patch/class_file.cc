/*
 * Parses only the header and constant pool of a Java class file into a table of entries, each
 * recorded as tag, offset and size within the given bytes, then answers lookups by pool index.
 * Parse walks the pool once, taking each entry's size from its tag (Utf8 from its own length
 * field). It records where the pool ends so that the access flags, this-class and super-class
 * fields can be found after it. Every accessor and search reads back through the stored view
 * rather than a copy.
 */
#include "patch/class_file.h"

namespace tallwick {

using class_bytes::ReadU16;
using class_bytes::ReadU32;

namespace {

// Size of an entry after its tag byte, or 0 for an unknown tag. Utf8 is
// handled by the caller (its size is in the entry).
size_t FixedBodySize(uint8_t tag) {
  // A tag value with no case here reaches the final return of 0, which Parse treats as a malformed
  // file.
  switch (static_cast<ConstantTag>(tag)) {
    case ConstantTag::kClass:
    case ConstantTag::kString:
    case ConstantTag::kMethodType:
    case ConstantTag::kModule:
    case ConstantTag::kPackage:
      return 2;
    case ConstantTag::kMethodHandle:
      return 3;
    case ConstantTag::kInteger:
    case ConstantTag::kFloat:
    case ConstantTag::kFieldref:
    case ConstantTag::kMethodref:
    case ConstantTag::kInterfaceMethodref:
    case ConstantTag::kNameAndType:
    case ConstantTag::kDynamic:
    case ConstantTag::kInvokeDynamic:
      return 4;
    case ConstantTag::kLong:
    case ConstantTag::kDouble:
      return 8;
    case ConstantTag::kUtf8:
      break;
  }
  return 0;
}

}  // namespace

std::optional<ClassFile> ClassFile::Parse(std::string_view bytes) {
  // Below ten bytes there is no pool count to read, so the size test keeps ReadU32 and ReadU16
  // inside the bytes.
  if (bytes.size() < kPoolOffset || ReadU32(bytes, 0) != kMagic) return std::nullopt;
  const uint16_t count = ReadU16(bytes, kPoolCountOffset);
  // The count is one more than the number of entries because index 0 is unused; a count of 1 is an
  // empty pool, and 0 is rejected.
  if (count == 0) return std::nullopt;

  ClassFile file(bytes);
  // There is one slot per pool index, slot 0 included, so pool_count() returns the file's own
  // count.
  file.entries_.resize(count);
  size_t pos = kPoolOffset;
  for (uint32_t index = 1; index < count; ++index) {
    if (pos >= bytes.size()) return std::nullopt;
    const uint8_t tag = static_cast<uint8_t>(bytes[pos]);
    size_t size;
    if (tag == static_cast<uint8_t>(ConstantTag::kUtf8)) {
      // A Utf8 entry is a tag, a two-byte length and that many bytes; for example, length 4 gives
      // size 7. The length field must lie inside the bytes before it is read.
      if (pos + 3 > bytes.size()) return std::nullopt;
      size = 3 + size_t{ReadU16(bytes, pos + 1)};
    } else {
      const size_t body = FixedBodySize(tag);
      if (body == 0) return std::nullopt;
      size = 1 + body;
    }
    // Each entry must end inside the bytes, so later reads at an entry's offset stay in range.
    if (pos + size > bytes.size()) return std::nullopt;
    file.entries_[index] = ConstantEntry{static_cast<ConstantTag>(tag), pos, size};
    pos += size;
    // For example, a Long at index 5 fills slot 5 and the loop goes on at index 7; a Long in the
    // last slot has no room for its second slot and fails.
    if (tag == static_cast<uint8_t>(ConstantTag::kLong) || tag == static_cast<uint8_t>(ConstantTag::kDouble)) {
      // Eight-byte constants take two slots; the second stays empty.
      if (++index >= count) return std::nullopt;
    }
  }
  // The six bytes of access flags, this class and super class must follow the pool, so
  // this_class() and super_class() can read them without further checks.
  if (pos + kFieldsAfterPool > bytes.size()) return std::nullopt;
  file.pool_end_ = pos;
  return file;
}

const ConstantEntry* ClassFile::Entry(uint16_t index) const {
  // Index 0 and the second slot of a long or double hold no entry, so they give null.
  if (index >= entries_.size() || !entries_[index]) return nullptr;
  return &*entries_[index];
}

std::optional<std::string_view> ClassFile::Utf8(uint16_t index) const {
  const ConstantEntry* e = Entry(index);
  if (e == nullptr || e->tag != ConstantTag::kUtf8) return std::nullopt;
  // Skips the tag and the two length bytes; size minus 3 is the text's length.
  return bytes_.substr(e->offset + 3, e->size - 3);
}

std::optional<std::string_view> ClassFile::ClassName(uint16_t index) const {
  const ConstantEntry* e = Entry(index);
  if (e == nullptr || e->tag != ConstantTag::kClass) return std::nullopt;
  // A Class body is the index of its name, so a Class whose name index is not a Utf8 entry also
  // gives nothing.
  return Utf8(ReadU16(bytes_, e->offset + 1));
}

uint16_t ClassFile::FirstIndex(uint16_t index) const {
  const ConstantEntry* e = Entry(index);
  // The size test guards only the read, not the tag: a Class or String entry (size 3) also gives
  // its single index here.
  return e != nullptr && e->size >= 3 ? ReadU16(bytes_, e->offset + 1) : 0;
}

uint16_t ClassFile::SecondIndex(uint16_t index) const {
  const ConstantEntry* e = Entry(index);
  return e != nullptr && e->size >= 5 ? ReadU16(bytes_, e->offset + 3) : 0;
}

// The search runs from index 1 upward, so the lowest matching index wins; 0 can mean "none"
// because index 0 is never an entry.
uint16_t ClassFile::FindUtf8(std::string_view text) const {
  for (size_t i = 1; i < entries_.size(); ++i) {
    const auto utf8 = Utf8(static_cast<uint16_t>(i));
    if (utf8 && *utf8 == text) return static_cast<uint16_t>(i);
  }
  return 0;
}

uint16_t ClassFile::FindClass(uint16_t name_index) const {
  for (size_t i = 1; i < entries_.size(); ++i) {
    const ConstantEntry* e = Entry(static_cast<uint16_t>(i));
    if (e != nullptr && e->tag == ConstantTag::kClass && ReadU16(bytes_, e->offset + 1) == name_index) {
      return static_cast<uint16_t>(i);
    }
  }
  return 0;
}

}  // namespace tallwick
