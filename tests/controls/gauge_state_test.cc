/*
 * Tests the arithmetic behind the gauge control, with no widget involved. TGaugeValues keeps min,
 * max and progress in range, computes the fill in pixels and the percentage, and its setters
 * return whether a repaint is needed. GradientBands splits a width into 256 coloured bands.
 * FormatGaugeText puts the percentage into a caption only when the caption is a format for exactly
 * one integer. Each table row builds a fresh TGaugeValues, so rows cannot affect one another.
 */
#include "controls/gauge_state.h"

#include <gtest/gtest.h>

#include <climits>

namespace tallwick {
namespace {

TEST(GaugeValues, FillAndPercent) {
  struct Row {
    const char* name;
    int width;
    int max;
    int progress;
    int fill;
    std::int64_t percent;
  };
  // Fill is width * progress / max and percent is progress * 100 / max, both rounded half to even.
  // For example, 400*1/8 = 50 and 100/8 = 12.5 gives 12, 100*3/8 = 37.5 gives 38, 400*2/3 = 266.7
  // gives 267, and 5*5/10 = 2.5 gives 2. The last row needs 64 bits: INT_MIN * 100 =
  // -214748364800, while its fill stops at 0.
  const Row rows[] = {
      {"default half", 100, 100, 50, 50, 50},
      {"an eighth: 12.5 rounds to even", 400, 8, 1, 50, 12},
      {"three eighths: 37.5 rounds to even", 400, 8, 3, 150, 38},
      {"two thirds", 400, 3, 2, 267, 67},
      {"empty", 400, 8, 0, 0, 0},
      {"full", 400, 8, 8, 400, 100},
      {"half a pixel rounds to even", 5, 10, 5, 2, 50},
      {"one and a half pixels rounds to even", 3, 2, 1, 2, 50},
      {"largest", 400, INT_MAX, INT_MAX, 400, 100},
      {"far below zero", 400, 1, INT_MIN, 0, -214748364800LL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TGaugeValues values;
    values.SetMinValue(INT_MIN);  // enters neither the fill nor the percentage
    values.SetMaxValue(row.max);
    // SetProgress is given the width so it can tell whether the visible fill changed.
    values.SetProgress(row.progress, row.width);
    EXPECT_EQ(values.Fill(row.width), row.fill);
    EXPECT_EQ(values.Percent(), row.percent);
  }
}

// Max 0 is accepted here because it is above the min of -10, and -5 lies within -10..0. The fill
// and percent then read 0 instead of dividing by the zero max.
TEST(GaugeValues, ZeroMaxValueShowsNothingAndNeverDivides) {
  TGaugeValues values;
  values.SetMinValue(-10);
  values.SetMaxValue(0);
  EXPECT_EQ(values.MaxValue(), 0);
  values.SetProgress(-5, 100);
  EXPECT_EQ(values.Fill(100), 0);
  EXPECT_EQ(values.Percent(), 0);
}

TEST(GaugeValues, SetterRules) {
  struct Row {
    const char* name;
    int start_progress;
    bool (*setter)(TGaugeValues&);
    bool repaint;
    int min, max, progress;
  };
  // Every row starts from the default range 0..100 with the given progress. The bool is whether a
  // repaint is needed. A refused max or min still reports true when it moved the progress, as in
  // 50 dropping to 0 against a max of 0.
  const Row rows[] = {
      {"progress above max is ignored", 0,
       [](TGaugeValues& v) { return v.SetProgress(150, 100); }, false, 0, 100, 0},
      {"progress below min is ignored", 0,
       [](TGaugeValues& v) { return v.SetProgress(-1, 100); }, false, 0, 100, 0},
      {"progress within", 0,
       [](TGaugeValues& v) { return v.SetProgress(40, 100); }, true, 0, 100, 40},
      {"max below progress pulls it down", 50,
       [](TGaugeValues& v) { return v.SetMaxValue(3); }, true, 0, 3, 3},
      {"max at min is refused, progress still drops", 50,
       [](TGaugeValues& v) { return v.SetMaxValue(0); }, true, 0, 100, 0},
      {"same max does nothing", 50,
       [](TGaugeValues& v) { return v.SetMaxValue(100); }, false, 0, 100, 50},
      {"min above progress pushes it up", 0,
       [](TGaugeValues& v) { return v.SetMinValue(20); }, true, 20, 100, 20},
      {"min at max is refused, progress still rises", 0,
       [](TGaugeValues& v) { return v.SetMinValue(100); }, true, 0, 100, 100},
      {"same min does nothing", 0,
       [](TGaugeValues& v) { return v.SetMinValue(0); }, false, 0, 100, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TGaugeValues values;
    // Width 100 over 0..100 makes one step one pixel for the starting value.
    values.SetProgress(row.start_progress, 100);
    EXPECT_EQ(row.setter(values), row.repaint);
    EXPECT_EQ(values.MinValue(), row.min);
    EXPECT_EQ(values.MaxValue(), row.max);
    EXPECT_EQ(values.Progress(), row.progress);
  }
}

// Repaint answers depend on both the old and new progress. At 10 steps per pixel, 40 sits on a
// whole pixel and 41 sits part-way into one.
TEST(GaugeValues, ProgressRepaintsOnlyWhenTheFillMayChange) {
  struct Row {
    const char* name;
    int width;
    int from;
    int to;
    bool repaint;
  };
  // A gauge 10 pixels wide over 0..100: a pixel is 10 steps.
  const Row rows[] = {
      {"same value", 10, 40, 40, false},
      {"from a whole pixel into the next", 10, 40, 41, true},
      {"back onto the same whole pixel", 10, 41, 40, false},
      {"outside, from a whole pixel", 10, 40, 101, false},
      {"outside, from a part pixel", 10, 41, 101, true},
      {"next whole pixel", 10, 40, 50, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TGaugeValues values;
    values.SetProgress(row.from, row.width);
    EXPECT_EQ(values.SetProgress(row.to, row.width), row.repaint);
  }
}

// There are always 256 bands, and each band's colour is one step past the previous band's. Blue to
// red over 400 pixels gives band 0 the span 0..1 with colour 1,0,254, and the last band ends at
// 400 with exactly the end colour.
TEST(GradientBands, EndsAndEdges) {
  const auto blue_red = GradientBands(400, {0, 0, 255}, {255, 0, 0});
  EXPECT_EQ(blue_red[0].left, 0);
  EXPECT_EQ(blue_red[0].right, 1);
  EXPECT_EQ(blue_red[0].color, (TRgb{1, 0, 254}));
  EXPECT_EQ(blue_red[255].left, 398);
  EXPECT_EQ(blue_red[255].right, 400);
  EXPECT_EQ(blue_red[255].color, (TRgb{255, 0, 0}));

  const auto solid = GradientBands(100, {10, 20, 30}, {10, 20, 30});
  for (const TGradientBand& band : solid) EXPECT_EQ(band.color, (TRgb{10, 20, 30}));

  // Narrower than 256: empty bands still step the colour.
  const auto narrow = GradientBands(100, {0, 0, 0}, {255, 255, 255});
  EXPECT_EQ(narrow[2].left, 0);
  EXPECT_EQ(narrow[2].right, 1);
  EXPECT_EQ(narrow[2].color, (TRgb{3, 3, 3}));
  EXPECT_EQ(narrow[255].right, 100);
  EXPECT_EQ(narrow[255].color, (TRgb{255, 255, 255}));

  // Components move independently and stop at their end.
  const auto mixed = GradientBands(256, {250, 0, 100}, {255, 200, 100});
  EXPECT_EQ(mixed[0].color, (TRgb{251, 1, 100}));
  EXPECT_EQ(mixed[9].color, (TRgb{255, 10, 100}));
  EXPECT_EQ(mixed[255].color, (TRgb{255, 200, 100}));
}

TEST(FormatGaugeText, OneIntegerArgument) {
  struct Row {
    const char* text;
    std::int64_t percent;
    const char* shown;
  };
  // Flags, width and precision are honoured, %D formats like %d, %% becomes a single percent sign,
  // and text with no conversion comes back unchanged.
  const Row rows[] = {
      {"%d%%", 50, "50%"},
      {"Пакет: %d%%", 100, "Пакет: 100%"},
      {"Файл", 7, "Файл"},
      {"", 7, ""},
      {"%3d|", 5, "  5|"},
      {"%-3d|", 5, "5  |"},
      {"%.3d", 5, "005"},
      {"%D", -4, "-4"},
      {"100%% done", 3, "100% done"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(FormatGaugeText(row.text, row.percent), row.shown);
  }
}

TEST(FormatGaugeText, NotAFormatForOneIntegerIsShownAsItIs) {
  // Each of these is refused as a one-integer format: %s, two conversions, a trailing lone
  // percent, %x, an indexed conversion, a star width, a huge width, and a trailing percent after a
  // valid conversion.
  const char* rows[] = {
      "game %s.jar", "%d of %d", "50%", "%", "%x", "%0:d", "%*d", "%99999d",
      "%.d%",
  };
  for (const char* text : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FormatGaugeText(text, 42), text);
  }
}

}  // namespace
}  // namespace tallwick
