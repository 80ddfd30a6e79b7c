/*
 * Tests the check box logic that needs no widgets: the state value with its toggling and Checked
 * flag, how many glyphs an image strip holds, and where the caption and image are placed. Letter
 * from check_box_letter turns each state into u, c or g, so a run of toggles compares as one
 * string.
 */
#include "controls/check_box_state.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/controls/check_box_letter.h"

namespace tallwick {
namespace {

using test::Letter;

// Two states alternate c and u. With AllowGrayed the cycle from unchecked is grayed, checked,
// unchecked. A grayed start without AllowGrayed moves to checked first.
TEST(CheckBoxValue, ToggleSequences) {
  struct Row {
    const char* name;
    bool allow_grayed;
    TCheckBoxState start;
    const char* states;  // after each toggle
  };
  const Row rows[] = {
      {"two states", false, TCheckBoxState::cbUnchecked, "cucu"},
      {"three states", true, TCheckBoxState::cbUnchecked, "gcug"},
      {"grayed without AllowGrayed goes checked", false, TCheckBoxState::cbGrayed, "cu"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TCheckBoxValue value;
    value.SetAllowGrayed(row.allow_grayed);
    value.SetState(row.start);
    std::string seen;
    // One toggle per expected letter, so the string's length sets how many toggles run.
    for (size_t i = 0; row.states[i] != '\0'; ++i) {
      value.Toggle();
      seen += Letter(value.State());
    }
    EXPECT_EQ(seen, row.states);
  }
}

// SetState and SetChecked return true only when the state actually changes, and the grayed state
// reads as not checked.
TEST(CheckBoxValue, CheckedReadsAndWritesTheState) {
  TCheckBoxValue value;
  EXPECT_TRUE(value.SetState(TCheckBoxState::cbGrayed));
  EXPECT_FALSE(value.Checked());
  EXPECT_FALSE(value.SetState(TCheckBoxState::cbGrayed));
  EXPECT_TRUE(value.SetChecked(true));
  EXPECT_EQ(value.State(), TCheckBoxState::cbChecked);
  EXPECT_TRUE(value.Checked());
  EXPECT_FALSE(value.SetChecked(true));
  EXPECT_TRUE(value.SetChecked(false));
  EXPECT_EQ(value.State(), TCheckBoxState::cbUnchecked);
}

// The count is width / height when the width is a whole multiple of the height, limited to 2:
// 30/15 = 2, 45/15 = 3 then limited to 2, and 15/15 = 1. Otherwise, and for an empty strip, the
// current count stays. LimitGlyphCount clamps any count to 1..2.
TEST(CheckBoxValue, GlyphCounts) {
  struct Row {
    const char* name;
    int width, height, current, count;
  };
  const Row rows[] = {
      {"two images", 30, 15, 1, 2},
      {"three limited to two", 45, 15, 1, 2},
      {"square", 15, 15, 2, 1},
      {"not a multiple keeps the count", 15, 13, 2, 2},
      {"not a multiple keeps one", 19, 14, 1, 1},
      {"empty keeps the count", 0, 0, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GlyphCountForStrip(row.width, row.height, row.current), row.count);
  }
  EXPECT_EQ(LimitGlyphCount(0), 1);
  EXPECT_EQ(LimitGlyphCount(-3), 1);
  EXPECT_EQ(LimitGlyphCount(2), 2);
  EXPECT_EQ(LimitGlyphCount(7), 2);
}

TEST(CheckBoxLayout, CaptionAndImagePlaces) {
  struct Row {
    const char* name;
    TAlignment alignment;
    int cw, tw;
    bool ampersand;
    TRect caption;
    int glyph_x;
  };
  // 17 pixels high, 19 x 14 images, a caption 13 pixels high, "&" 7 wide.
  const Row rows[] = {
      {"image left", TAlignment::taRightJustify, 97, 40, false, {23, 0, 63, 16}, 0},
      {"image right", TAlignment::taLeftJustify, 97, 40, false, {1, 0, 41, 16}, 78},
      {"ampersand narrows it", TAlignment::taRightJustify, 97, 47, true, {23, 0, 63, 16}, 0},
      {"cut at the right", TAlignment::taRightJustify, 50, 40, false, {23, 0, 50, 16}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Right alignment puts the image at x 0 and the caption at 23, four pixels past the 19-wide
    // image; left alignment puts the caption at 1 and the image at 97 - 19 = 78. Right is left +
    // tw, with 7 taken off when there is an ampersand (47 - 7 = 40), cut at cw. Top is (17 - 13) /
    // 2 - 2 = 0 and bottom is top + 13 + 3 = 16, while glyph_y is (17 - 14) / 2 = 1.
    const TCheckBoxLayout layout = LayOutCheckBox(row.alignment, row.cw, 17, 19, 14, row.tw,
                                                  13, row.ampersand, 7);
    EXPECT_EQ(layout.caption, row.caption);
    EXPECT_EQ(layout.glyph_x, row.glyph_x);
    EXPECT_EQ(layout.glyph_y, 1);
  }
  // A taller caption: top = (17 - 15) / 2 - 2 = -1, cut to 0; bottom -1 + 18.
  const TCheckBoxLayout tall =
      LayOutCheckBox(TAlignment::taRightJustify, 97, 17, 19, 14, 10, 15, false, 7);
  EXPECT_EQ(tall.caption.top, 0);
  EXPECT_EQ(tall.caption.bottom, 17);
}

}  // namespace
}  // namespace tallwick
