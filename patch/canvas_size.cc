/*
 * Recognises a generated canvas class by comparing it byte for byte with the FullCn and FullGc
 * templates, skipping only the two 16-bit sipush operands, and reads those operands back as the
 * width and height. Both templates are built once, on the first call, and kept in function-local
 * statics. The canvas template is tried first, then the game canvas one.
 */
#include "patch/canvas_size.h"

#include <string>

#include "patch/canvas_class.h"
#include "patch/class_file.h"

namespace tallwick {

namespace {

std::optional<CanvasSize> ReadOperands(std::string_view bytes, std::string_view pattern, size_t width_low,
                                       size_t height_low) {
  // A length check comes first, so bytes of the other template's length are turned down without a
  // byte loop.
  if (bytes.size() != pattern.size()) return std::nullopt;
  // Each operand is the low byte at the offset and the high byte before it.
  const size_t width_at = width_low - 1;
  const size_t height_at = height_low - 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // With the canvas template's offsets 263 and 305, bytes 262–263 and 304–305 are left out of
    // the comparison and every other byte must match.
    bool operand = (i >= width_at && i < width_at + 2) || (i >= height_at && i < height_at + 2);
    if (!operand && bytes[i] != pattern[i]) return std::nullopt;
  }
  return CanvasSize{class_bytes::ReadU16(bytes, width_at), class_bytes::ReadU16(bytes, height_at)};
}

}  // namespace

std::optional<CanvasSize> ReadCanvasClassSize(std::string_view bytes) {
  static const std::string kCanvas = CanvasClassTemplate::Bytes();
  static const std::string kGameCanvas = GameCanvasClassTemplate::Bytes();
  if (auto size = ReadOperands(bytes, kCanvas, CanvasClassTemplate::kWidthOffset, CanvasClassTemplate::kHeightOffset)) {
    return size;
  }
  return ReadOperands(bytes, kGameCanvas, GameCanvasClassTemplate::kWidthOffset, GameCanvasClassTemplate::kHeightOffset);
}

}  // namespace tallwick
