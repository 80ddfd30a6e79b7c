// The full-screen canvas class that every patched game draws on:
// com/vavivevad/fullscreen/FullCn, an abstract subclass of the MIDP canvas
// whose getWidth/getHeight return a configured size and whose constructor
// turns full-screen mode on. It is written from a fixed template in which
// only the two size bytes change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tallwick {

class TItemStore;

struct CanvasClassTemplate {
  static constexpr size_t kSize = 389;
  // Low bytes of the 16-bit sipush operands of getWidth and getHeight; the
  // high bytes (one before each) stay 0, so both values are 1..255.
  static constexpr size_t kWidthOffset = 263;
  static constexpr size_t kHeightOffset = 305;
  static constexpr uint8_t kDefaultWidth = 128;
  static constexpr uint8_t kDefaultHeight = 116;

  // The 389 bytes of the class file with the default size (128 x 116).
  static std::string Bytes();
};

// Name of the stored item and of the file it is written to.
inline constexpr std::string_view kCanvasClassFileName = "FullCn.class";
// Where the class lives below the folder an archive is unpacked into.
inline constexpr std::string_view kCanvasClassPackageFolder = "com/vavivevad/fullscreen";

// Opens an existing file for update and writes `bytes` over the bytes at
// `offset`; the file's other bytes and its length (when the write ends inside
// it) stay as they are. Failures to open, position or write are not reported.
void WriteBytesAt(const std::filesystem::path& path, int64_t offset, std::string_view bytes);

// Writes `folder`/FullCn.class from the store's item "FullCn.class" and sets
// its width and height bytes: an existing FullCn.class is deleted first. The
// folder must exist. Raises EStoredItemNotFound when the store lacks the item
// (nothing is written then), std::out_of_range for a size outside 1..255, and
// the store's errors when the file cannot be written.
void WriteCanvasClass(const TItemStore& store, const std::filesystem::path& folder, int width,
                      int height);

}  // namespace tallwick
