/*
 * Holds the gauge's arithmetic, with no widget code: rounding, the rules that keep MinValue,
 * MaxValue and Progress consistent, the filled width and percentage, the layout of gradient bands,
 * and turning the gauge text into what is shown. TGradientGauge owns one TGaugeValues and calls
 * its setters to learn whether to repaint. When painting it calls Fill and Percent, and when it
 * rebuilds its fill cache it calls GradientBands. FormatGaugeText turns its text into the shown
 * string.
 */
#include "controls/gauge_state.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>

namespace tallwick {

// Non-finite input gives 0. The clamp to ±9e18 keeps the value within the int64 range, about
// ±9.22e18, so the cast is defined. The caller's rounding mode is saved and restored around
// nearbyint. For example, 2.5 becomes 2, 3.5 becomes 4 and 37.5 becomes 38.
std::int64_t RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 9.0e18;
  value = std::clamp(value, -kLimit, kLimit);
  // nearbyint rounds in the current mode; make sure it is to-nearest-even.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(mode);
  return static_cast<std::int64_t>(rounded);
}

// The return is true whenever v differs from the old minimum, even when the minimum itself is
// refused. For example, with min 0, max 100 and progress 10, SetMinValue(20) sets min to 20 and
// progress to 20.
bool TGaugeValues::SetMinValue(std::int32_t v) {
  if (v == min_) return false;
  if (v < max_) min_ = v;
  if (progress_ < v) progress_ = v;
  return true;
}

// For example, with progress 50, SetMaxValue(3) sets max to 3 and progress to 3.
bool TGaugeValues::SetMaxValue(std::int32_t v) {
  if (v == max_) return false;
  if (v > min_) max_ = v;
  if (progress_ > v) progress_ = v;
  return true;
}

// The old fill is taken and rounded before progress changes, then compared with the new exact
// fill. A gauge 0 pixels wide fills 0 both times, so it never asks for a repaint.
bool TGaugeValues::SetProgress(std::int32_t v, int width) {
  const double old_fill = static_cast<double>(RoundHalfEven(ExactFill(width)));
  if (v == progress_) return false;
  if (v >= min_ && v <= max_) progress_ = v;
  return ExactFill(width) != old_fill;
}

double TGaugeValues::ExactFill(int width) const {
  if (max_ == 0) return 0;
  // The division happens first, in double, so no int32 product can overflow. For example, 400 / 8
  // * 3 = 150.
  return static_cast<double>(width) / max_ * progress_;
}

int TGaugeValues::Fill(int width) const {
  const std::int64_t fill = RoundHalfEven(ExactFill(width));
  // A negative MinValue allows negative progress, and the clamp turns that into 0. A negative
  // width clamps to 0 as well.
  return static_cast<int>(std::clamp<std::int64_t>(fill, 0, std::max(width, 0)));
}

std::int64_t TGaugeValues::Percent() const {
  if (max_ == 0) return 0;
  return RoundHalfEven(static_cast<double>(progress_) / max_ * 100);
}

std::array<TGradientBand, 256> GradientBands(int width, TRgb from, TRgb to) {
  auto step = [](std::uint8_t& value, std::uint8_t end) {
    if (value < end) ++value;
    if (value > end) --value;
  };
  std::array<TGradientBand, 256> bands;
  TRgb color = from;
  // int64 keeps (i + 1) * w from overflowing for large widths. Integer division spreads the bands.
  // For w = 400, band 0 is 0..1 and band 255 is 398..400. For w = 100, some bands are empty, such
  // as band 0, which is 0..0.
  const std::int64_t w = std::max(width, 0);
  for (int i = 0; i < 256; ++i) {
    // The step comes before the band is stored, so band 0 is already one step past `from`. A
    // component differs by at most 255, so after 256 steps every component has reached `to`.
    step(color.r, to.r);
    step(color.g, to.g);
    step(color.b, to.b);
    bands[i] = {static_cast<int>(i * w / 256), static_cast<int>((i + 1) * w / 256),
                color};
  }
  return bands;
}

namespace {

// Reads one "%[-][width][.precision]d" directive after the '%' at `at`;
// returns its text for `value`, or nothing when it is not one.
std::optional<std::string> IntegerDirective(const std::string& text, size_t& at,
                                            std::int64_t value) {
  // Each number takes at most 4 digits, so the padding stays under 10000 characters. On success,
  // `at` moves to the 'd', and the caller's ++i then continues after it.
  size_t i = at + 1;
  const bool left = i < text.size() && text[i] == '-';
  if (left) ++i;
  auto number = [&](size_t& pos) {
    size_t n = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
      n = n * 10 + static_cast<size_t>(text[pos] - '0');
      ++pos;
      ++digits;
    }
    return n;
  };
  const size_t width = number(i);
  size_t precision = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    precision = number(i);
  }
  if (i >= text.size() || (text[i] != 'd' && text[i] != 'D')) return std::nullopt;
  at = i;

  // Negating as uint64 also handles INT64_MIN. For example, "%5.3d" with 7 gives "007" and then "
  // 007", and "%-4d" with 38 gives "38  ".
  std::string digits = std::to_string(value < 0 ? -static_cast<std::uint64_t>(value)
                                                : static_cast<std::uint64_t>(value));
  if (digits.size() < precision) digits.insert(0, precision - digits.size(), '0');
  if (value < 0) digits.insert(0, "-");
  if (digits.size() < width) {
    if (left) {
      digits.append(width - digits.size(), ' ');
    } else {
      digits.insert(0, width - digits.size(), ' ');
    }
  }
  return digits;
}

}  // namespace

// "%d%%" with 38 gives "38%". A second directive, or a lone "%" at the end, makes the whole text
// come back unchanged.
std::string FormatGaugeText(const std::string& text, std::int64_t percent) {
  std::string out;
  bool used = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::optional<std::string> number;
    if (!used) number = IntegerDirective(text, i, percent);
    if (!number) return text;  // not a format for one integer: shown as it is
    out += *number;
    used = true;
  }
  return out;
}

}  // namespace tallwick
