// The parts of a Java class file the canvas retarget needs: the header, the
// constant pool and the three fields after it (access flags, this class,
// super class). Everything after those is kept as opaque bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallwick {

// Big-endian access to class-file bytes.
namespace class_bytes {
inline uint16_t ReadU16(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>((static_cast<uint8_t>(bytes[offset]) << 8) | static_cast<uint8_t>(bytes[offset + 1]));
}
inline uint32_t ReadU32(std::string_view bytes, size_t offset) {
  return (uint32_t{ReadU16(bytes, offset)} << 16) | ReadU16(bytes, offset + 2);
}
inline void WriteU16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value >> 8);
  bytes[offset + 1] = static_cast<char>(value & 0xFF);
}
inline void AppendU16(std::string& bytes, uint16_t value) {
  bytes.push_back(static_cast<char>(value >> 8));
  bytes.push_back(static_cast<char>(value & 0xFF));
}
}  // namespace class_bytes

enum class ConstantTag : uint8_t {
  kUtf8 = 1,
  kInteger = 3,
  kFloat = 4,
  kLong = 5,
  kDouble = 6,
  kClass = 7,
  kString = 8,
  kFieldref = 9,
  kMethodref = 10,
  kInterfaceMethodref = 11,
  kNameAndType = 12,
  kMethodHandle = 15,
  kMethodType = 16,
  kDynamic = 17,
  kInvokeDynamic = 18,
  kModule = 19,
  kPackage = 20,
};

// One constant-pool entry, located in the file's bytes.
struct ConstantEntry {
  ConstantTag tag = ConstantTag::kUtf8;
  size_t offset = 0;  // of the tag byte
  size_t size = 0;    // tag byte included
};

class ClassFile {
 public:
  static constexpr uint32_t kMagic = 0xCAFEBABE;
  static constexpr size_t kPoolCountOffset = 8;  // after magic, minor and major version
  static constexpr size_t kPoolOffset = 10;
  static constexpr size_t kFieldsAfterPool = 6;  // access flags, this class, super class

  // Reads the header and the constant pool. Returns nothing when the bytes are
  // not a class file: bad magic, an unknown tag, a pool or header cut short.
  // The bytes must outlive the result.
  static std::optional<ClassFile> Parse(std::string_view bytes);

  std::string_view bytes() const { return bytes_; }
  uint16_t pool_count() const { return static_cast<uint16_t>(entries_.size()); }
  // Offset just past the last pool entry.
  size_t pool_end() const { return pool_end_; }
  size_t access_flags_offset() const { return pool_end_; }
  size_t this_class_offset() const { return pool_end_ + 2; }
  size_t super_class_offset() const { return pool_end_ + 4; }
  uint16_t this_class() const { return class_bytes::ReadU16(bytes_, this_class_offset()); }
  uint16_t super_class() const { return class_bytes::ReadU16(bytes_, super_class_offset()); }

  // The entry at a pool index, or nothing for index 0, the second slot of a
  // long or double, or an index past the pool.
  const ConstantEntry* Entry(uint16_t index) const;
  // The text of a Utf8 entry, or nothing.
  std::optional<std::string_view> Utf8(uint16_t index) const;
  // The name of a Class entry, or nothing.
  std::optional<std::string_view> ClassName(uint16_t index) const;
  // The two indices of a Fieldref, Methodref, InterfaceMethodref, NameAndType,
  // Dynamic or InvokeDynamic entry; 0 when the entry is too short or missing.
  uint16_t FirstIndex(uint16_t index) const;
  uint16_t SecondIndex(uint16_t index) const;

  // Finds a Utf8 entry with exactly this text; 0 when none.
  uint16_t FindUtf8(std::string_view text) const;
  // Finds a Class entry whose name is the Utf8 entry `name_index`; 0 when none.
  uint16_t FindClass(uint16_t name_index) const;

 private:
  explicit ClassFile(std::string_view bytes) : bytes_(bytes) {}

  std::string_view bytes_;
  // Indexed by pool index; slot 0 and the second slots of long and double are empty.
  std::vector<std::optional<ConstantEntry>> entries_;
  size_t pool_end_ = 0;
};

}  // namespace tallwick
