#ifndef TALLWICK_CONTROLS_RGB_H_
#define TALLWICK_CONTROLS_RGB_H_

#include <cstdint>

namespace tallwick {

// A colour as the controls' plain state classes see it; the widgets convert
// it to QColor only when they paint.
struct TRgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend constexpr bool operator==(TRgb, TRgb) = default;
};

// The one palette every window uses.
inline constexpr TRgb kWindowBackground{216, 228, 237};
inline constexpr TRgb kPanelFill{232, 239, 244};
inline constexpr TRgb kAccent{13, 84, 155};
inline constexpr TRgb kWhite{255, 255, 255};
inline constexpr TRgb kBlack{0, 0, 0};
inline constexpr TRgb kGaugeFill{203, 219, 231};
inline constexpr TRgb kLinkText{90, 141, 197};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_RGB_H_
