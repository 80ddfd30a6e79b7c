/*
 * Holds the glyph check box's state machine and the arithmetic it draws with: how many images a
 * strip holds, and where the caption and image sit in the client area. SetState and SetChecked
 * report whether the state changed, so the box repaints only then. LayOutCheckBox takes sizes that
 * were already measured and returns clamped coordinates; it draws nothing itself.
 */
#include "controls/check_box_state.h"

#include <algorithm>

namespace tallwick {

bool TCheckBoxValue::SetState(TCheckBoxState state) {
  if (state == state_) return false;
  state_ = state;
  return true;
}

bool TCheckBoxValue::SetChecked(bool checked) {
  return SetState(checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TCheckBoxValue::Toggle() {
  switch (state_) {
    case TCheckBoxState::cbUnchecked:
      state_ = allow_grayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
      break;
    case TCheckBoxState::cbChecked:
      state_ = TCheckBoxState::cbUnchecked;
      break;
    case TCheckBoxState::cbGrayed:
      state_ = TCheckBoxState::cbChecked;
      break;
  }
}

int LimitGlyphCount(int count) { return std::clamp(count, 1, 2); }

int GlyphCountForStrip(int width, int height, int current) {
  // A zero height would divide by zero. A 32 x 16 strip gives 2, a 48 x 16 strip gives 3, limited
  // to 2, and a 30 x 16 strip keeps `current`.
  if (height <= 0 || width <= 0 || width % height != 0) return current;
  return LimitGlyphCount(width / height);
}

TCheckBoxLayout LayOutCheckBox(TAlignment alignment, int cw, int ch, int gw,
                               int bh, int tw, int th, bool has_ampersand,
                               int ampersand_width) {
  const bool left = alignment == TAlignment::taLeftJustify;
  TCheckBoxLayout layout;
  TRect& r = layout.caption;
  r.left = left ? 1 : gw + 4;
  r.right = r.left + tw - (has_ampersand ? ampersand_width : 0);
  // For ch 20 and th 14, top is (20 - 14) / 2 - 2 = 1 and bottom is 1 + 14 + 3 = 18.
  r.top = (ch - th) / 2 - 2;
  r.bottom = r.top + th + 3;
  // Cut to the client area.
  r.left = std::clamp(r.left, 0, cw);
  // Clamping right to at least left keeps the rectangle from turning inside out; a caption wider
  // than the area is cut at cw.
  r.right = std::clamp(r.right, r.left, cw);
  r.top = std::clamp(r.top, 0, ch);
  r.bottom = std::clamp(r.bottom, r.top, ch);
  layout.glyph_x = left ? cw - gw : 0;
  layout.glyph_y = (ch - bh) / 2;
  return layout;
}

}  // namespace tallwick
