// The full-screen canvas classes that patched games draw on, both in
// com/vavivevad/fullscreen: FullCn, an abstract subclass of the MIDP canvas,
// and FullGc, an abstract subclass of the MIDP game canvas. Their
// getWidth/getHeight return a configured size and their constructors turn
// full-screen mode on. Each is written from a fixed template in which only
// the operands of the two sipush instructions change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallwick {

class TItemStore;

struct CanvasClassTemplate {
  static constexpr size_t kSize = 389;
  // Low bytes of the 16-bit sipush operands of getWidth and getHeight; the
  // high bytes are the bytes just before them (0 for sizes up to 255).
  static constexpr size_t kWidthOffset = 263;
  static constexpr size_t kHeightOffset = 305;
  static constexpr uint8_t kDefaultWidth = 128;
  static constexpr uint8_t kDefaultHeight = 116;

  // The 389 bytes of the class file with the default size (128 x 116).
  static std::string Bytes();
};

// Sizes a sipush operand carries: any positive short.
inline constexpr int kMinCanvasSize = 1;
inline constexpr int kMaxCanvasSize = 32767;

struct GameCanvasClassTemplate {
  static constexpr size_t kSize = 296;
  // Low bytes of the sipush operands of getWidth and getHeight; the high
  // bytes are the bytes just before them.
  static constexpr size_t kWidthOffset = 221;
  static constexpr size_t kHeightOffset = 251;

  // The class file with the given size, 1..32767 each; std::out_of_range
  // for other sizes.
  static std::string Bytes(int width = CanvasClassTemplate::kDefaultWidth,
                           int height = CanvasClassTemplate::kDefaultHeight);
};

// Name of the stored item and of the file it is written to.
inline constexpr std::string_view kCanvasClassFileName = "FullCn.class";
// Where the class lives below the folder an archive is unpacked into.
inline constexpr std::string_view kCanvasClassPackageFolder = "com/vavivevad/fullscreen";
// File name of the game canvas class (it is built in code, not stored).
inline constexpr std::string_view kGameCanvasClassFileName = "FullGc.class";

struct CanvasSize {
  int width = 0;
  int height = 0;
  bool operator==(const CanvasSize&) const = default;
};

// The size a generated canvas class (FullCn or FullGc) was written with, or
// nothing when the bytes are not one of the two templates with some size.
std::optional<CanvasSize> GeneratedCanvasSize(std::string_view class_bytes);

// Opens an existing file for update and writes `bytes` over the bytes at
// `offset`; the file's other bytes and its length (when the write ends inside
// it) stay as they are. Failures to open, position or write are not reported.
void WriteBytesAt(const std::filesystem::path& path, int64_t offset, std::string_view bytes);

// Writes `folder`/FullCn.class from the store's item "FullCn.class" and sets
// both bytes of its width and height operands: an existing FullCn.class is
// deleted first. The folder must exist. Raises EStoredItemNotFound when the
// store lacks the item (nothing is written then), std::out_of_range for a
// size outside 1..32767, and the store's errors when the file cannot be
// written.
void WriteCanvasClass(const TItemStore& store, const std::filesystem::path& folder, int width,
                      int height);

// Writes `folder`/FullGc.class with the given size, replacing an existing
// file. The folder must exist. Raises std::out_of_range for a size outside
// 1..32767 (nothing is written then) and std::system_error when the file
// cannot be written.
void WriteGameCanvasClass(const std::filesystem::path& folder, int width, int height);

}  // namespace tallwick
