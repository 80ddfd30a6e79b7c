// Reads back the size written into a generated canvas class, so a suite that
// was patched before can be told apart and its size shown.
#pragma once

#include <optional>
#include <string_view>

namespace tallwick {

struct CanvasSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// The width and height of a generated canvas class (FullCn or FullGc): the
// two 16-bit sipush operands at its template's known places. Nothing when the
// bytes are neither template with only those operands changed.
std::optional<CanvasSize> ReadCanvasClassSize(std::string_view bytes);

}  // namespace tallwick
