#include "patch/canvas_size.h"

#include <string>

#include "patch/canvas_class.h"
#include "patch/class_file.h"

namespace tallwick {

std::optional<CanvasSize> ReadCanvasClassSize(std::string_view bytes) {
  using T = CanvasClassTemplate;
  static const std::string kTemplate = T::Bytes();
  if (bytes.size() != kTemplate.size()) return std::nullopt;
  // Each operand is the low byte at the offset and the high byte before it.
  const size_t width_at = T::kWidthOffset - 1;
  const size_t height_at = T::kHeightOffset - 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bool operand = (i >= width_at && i < width_at + 2) || (i >= height_at && i < height_at + 2);
    if (!operand && bytes[i] != kTemplate[i]) return std::nullopt;
  }
  return CanvasSize{class_bytes::ReadU16(bytes, width_at), class_bytes::ReadU16(bytes, height_at)};
}

}  // namespace tallwick
