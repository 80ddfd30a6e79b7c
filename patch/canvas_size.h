// Reads back the size written into a generated canvas class, so a suite that
// was patched before can be told apart and its size shown.
#pragma once

#include <optional>
#include <string_view>

namespace tallwick {

// The largest width or height the canvas class generator writes today: one
// operand byte each. The job replaces anything larger with the defaults, so
// a front end that accepts more refuses it up front instead.
inline constexpr int kCanvasClassMaxSide = 255;

struct CanvasSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// The width and height of a generated canvas class: the two 16-bit sipush
// operands at the template's known places. Nothing when the bytes are not the
// template with only those operands changed.
std::optional<CanvasSize> ReadCanvasClassSize(std::string_view bytes);

}  // namespace tallwick
