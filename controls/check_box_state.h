#ifndef TALLWICK_CONTROLS_CHECK_BOX_STATE_H_
#define TALLWICK_CONTROLS_CHECK_BOX_STATE_H_

#include "controls/flat_button_state.h"

namespace tallwick {

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The glyph check box's state machine.
class TCheckBoxValue {
 public:
  TCheckBoxState State() const { return state_; }
  // Returns true when the state changed (the box repaints).
  bool SetState(TCheckBoxState state);
  bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
  bool SetChecked(bool checked);
  bool AllowGrayed() const { return allow_grayed_; }
  void SetAllowGrayed(bool allow) { allow_grayed_ = allow; }

  // Unchecked goes grayed when AllowGrayed is on, else checked; checked goes
  // unchecked; grayed goes checked.
  void Toggle();

 private:
  TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
  bool allow_grayed_ = false;
};

// An image count limited to 1..2.
int LimitGlyphCount(int count);

// The count a new strip gives its state: width / height when the width is a
// whole multiple of the height, limited to 1..2; otherwise `current`.
int GlyphCountForStrip(int width, int height, int current);

struct TRect {
  int left = 0;
  int top = 0;
  int right = 0;   // exclusive
  int bottom = 0;  // exclusive
  friend constexpr bool operator==(TRect, TRect) = default;
};

// Where the box draws on a cw x ch client area: the caption rectangle and
// the image's top-left corner.
struct TCheckBoxLayout {
  TRect caption;
  int glyph_x = 0;
  int glyph_y = 0;
};

// `gw` is the image width of the current strip, `bh` its height; `tw` and
// `th` the caption's size as written, with its "&" when it has one, whose
// width is `ampersand_width`. Left alignment puts the caption at the left
// and the image at the right edge; any other the other way round.
TCheckBoxLayout LayOutCheckBox(TAlignment alignment, int cw, int ch, int gw,
                               int bh, int tw, int th, bool has_ampersand,
                               int ampersand_width);

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_CHECK_BOX_STATE_H_
