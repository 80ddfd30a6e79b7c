#ifndef TALLWICK_CONTROLS_GAUGE_STATE_H_
#define TALLWICK_CONTROLS_GAUGE_STATE_H_

#include <array>
#include <cstdint>
#include <string>

#include "controls/rgb.h"

namespace tallwick {

enum class TGradientGaugeStyle { sSolid, sDithered };

// Rounds to the nearest integer, halves to the even neighbour.
std::int64_t RoundHalfEven(double value);

// The gauge's three numbers and their setters' rules. `MinValue` only bounds
// `Progress`; the fill and the percentage divide by `MaxValue` alone.
class TGaugeValues {
 public:
  std::int32_t MinValue() const { return min_; }
  std::int32_t MaxValue() const { return max_; }
  std::int32_t Progress() const { return progress_; }

  // Each returns true when the gauge must repaint.
  // A bound that would cross the other is refused, yet Progress is still
  // brought inside the value given.
  bool SetMinValue(std::int32_t v);
  bool SetMaxValue(std::int32_t v);
  // A value outside the bounds is ignored, not clamped. Repaints unless the
  // exact new fill of a gauge `width` pixels wide equals the old rounded one.
  bool SetProgress(std::int32_t v, int width);

  // width / MaxValue * Progress, before rounding; 0 when MaxValue is 0.
  double ExactFill(int width) const;
  // The filled width, rounded, kept within 0..width for painting.
  int Fill(int width) const;
  // Progress / MaxValue * 100, rounded; 0 when MaxValue is 0.
  std::int64_t Percent() const;

 private:
  std::int32_t min_ = 0;
  std::int32_t max_ = 100;
  std::int32_t progress_ = 0;
};

// One of the 256 vertical bands of the gradient: x from left to right
// (exclusive) over the gauge's full height.
struct TGradientBand {
  int left = 0;
  int right = 0;
  TRgb color;
};

// The bands of a gradient `width` pixels wide from `from` (left) to `to`
// (right): each colour component moves one step towards `to` per band, so
// the first band is one step past `from` and the last is exactly `to`.
std::array<TGradientBand, 256> GradientBands(int width, TRgb from, TRgb to);

// `text` with its one integer directive ("%d", with optional "-", width and
// precision) replaced by `percent` and "%%" by "%". A text that is not a
// valid format for exactly one integer (for instance a file name holding
// "%s") is returned unchanged, so painting never reads a missing argument.
std::string FormatGaugeText(const std::string& text, std::int64_t percent);

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_GAUGE_STATE_H_
