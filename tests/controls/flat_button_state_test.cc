/*
 * Tests TFlatButtonState, the flat button's state machine, without any widget. Handle takes one
 * input and answers through a TFlatButtonReply: event calls for the click, and a Draw call
 * whenever the look changes. Recorder writes each call into a space-separated trace, with every
 * Draw marked by the current look and caption colour. Feed turns a string of letters into inputs.
 * CaptionOrigin is checked separately for where the caption starts.
 */
#include "controls/flat_button_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallwick {
namespace {

const char* Name(TFlatLook look) {
  switch (look) {
    case TFlatLook::kNormal:
      return "normal";
    case TFlatLook::kHover:
      return "hover";
    case TFlatLook::kPressed:
      return "pressed";
  }
  return "?";
}

// Writes down every reply, a drawn look with its caption colour.
class Recorder : public TFlatButtonReply {
 public:
  // Keeps a reference to the state, so Draw reports the look at the moment it is called.
  explicit Recorder(const TFlatButtonState& state) : state_(state) {}
  void RaiseMouseDown() override { Add("OnMouseDown"); }
  void RaiseClick() override { Add("OnClick"); }
  void RaiseMouseUp() override { Add("OnMouseUp"); }
  void Draw() override {
    Add(std::string(Name(state_.Look())) +
        (state_.CaptionOver() ? "/over" : "/font"));
  }
  std::string trace;

 private:
  void Add(const std::string& item) {
    if (!trace.empty()) trace += " ";
    trace += item;
  }
  const TFlatButtonState& state_;
};

// One letter per input: e enter, l leave, d left down, r second press of a
// double click, u left up over the button, o left up elsewhere, x disable.
std::string Feed(const std::string& inputs, TFlatButtonState& state) {
  Recorder recorder(state);
  for (char input : inputs) {
    switch (input) {
      case 'e': state.Handle(TFlatInput::kEnter, recorder); break;
      case 'l': state.Handle(TFlatInput::kLeave, recorder); break;
      case 'd': state.Handle(TFlatInput::kLeftDown, recorder); break;
      case 'r': state.Handle(TFlatInput::kRepeatDown, recorder); break;
      case 'u': state.Handle(TFlatInput::kLeftUpOver, recorder); break;
      case 'o': state.Handle(TFlatInput::kLeftUpElsewhere, recorder); break;
      case 'x': state.SetEnabled(false); break;
    }
  }
  return recorder.trace;
}

// In a click, the normal look is drawn before OnClick, then OnMouseUp, then the hover look. A
// release away from the button or the second press of a double click raises no OnClick. When
// disabled, only the leave draws. Disabling during a hold leaves the look pressed and ignores the
// release.
TEST(FlatButtonState, LooksAndEventsForEachSequence) {
  struct Row {
    const char* name;
    const char* inputs;
    const char* trace;
    TFlatLook final_look;
  };
  const Row rows[] = {
      {"hover then leave", "el", "hover/over normal/font", TFlatLook::kNormal},
      {"click", "edu",
       "hover/over OnMouseDown pressed/over normal/font OnClick OnMouseUp "
       "hover/over",
       TFlatLook::kHover},
      {"press without hover keeps the font caption colour", "du",
       "OnMouseDown pressed/font normal/font OnClick OnMouseUp hover/over",
       TFlatLook::kHover},
      {"press, drag off, release", "edo",
       "hover/over OnMouseDown pressed/over OnMouseUp normal/font",
       TFlatLook::kNormal},
      {"double click clicks once", "eduru",
       "hover/over OnMouseDown pressed/over normal/font OnClick OnMouseUp "
       "hover/over OnMouseDown pressed/over OnMouseUp hover/over",
       TFlatLook::kHover},
      {"disabled takes nothing but the leave", "xedul", "normal/font",
       TFlatLook::kNormal},
      {"disabled while held", "edxu", "hover/over OnMouseDown pressed/over",
       TFlatLook::kPressed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFlatButtonState state;
    EXPECT_EQ(Feed(row.inputs, state), row.trace);
    EXPECT_EQ(state.Look(), row.final_look);
  }
}

// Disabling inside OnClick ends the sequence there: no OnMouseUp and no hover draw follow.
TEST(FlatButtonState, ActionThatDisablesTheButtonEndsTheClick) {
  TFlatButtonState state;
  class DisableOnClick : public Recorder {
   public:
    explicit DisableOnClick(TFlatButtonState& s) : Recorder(s), s_(s) {}
    void RaiseClick() override {
      Recorder::RaiseClick();
      s_.SetEnabled(false);
    }
    TFlatButtonState& s_;
  } recorder(state);
  state.Handle(TFlatInput::kLeftDown, recorder);
  state.Handle(TFlatInput::kLeftUpOver, recorder);
  EXPECT_EQ(recorder.trace,
            "OnMouseDown pressed/font normal/font OnClick");
  EXPECT_EQ(state.Look(), TFlatLook::kNormal);
}

// Top is (20 - 14) / 2 = 3, and one more when pressed. Left is 5, right is 105 - tw - 6 (69 for tw
// = 30), and centre is (105 - tw) / 2 (37 for tw = 31). Pressing moves left and centre one pixel
// right but right one pixel left (68). Too wide a caption gives a negative x, for example 105 -
// 120 - 6 = -21.
TEST(FlatButtonState, CaptionOrigins) {
  struct Row {
    const char* name;
    TFlatLook look;
    TAlignment alignment;
    int tw;
    TCaptionOrigin origin;
  };
  // A 105 x 20 button with a caption 14 pixels high.
  const Row rows[] = {
      {"normal left", TFlatLook::kNormal, TAlignment::taLeftJustify, 30, {5, 3}},
      {"normal right", TFlatLook::kNormal, TAlignment::taRightJustify, 30, {69, 3}},
      {"normal centre", TFlatLook::kNormal, TAlignment::taCenter, 31, {37, 3}},
      {"hover as normal", TFlatLook::kHover, TAlignment::taRightJustify, 30, {69, 3}},
      {"pressed left", TFlatLook::kPressed, TAlignment::taLeftJustify, 30, {6, 4}},
      {"pressed right", TFlatLook::kPressed, TAlignment::taRightJustify, 30, {68, 4}},
      {"pressed centre", TFlatLook::kPressed, TAlignment::taCenter, 31, {38, 4}},
      {"too wide, right", TFlatLook::kNormal, TAlignment::taRightJustify, 120, {-21, 3}},
      {"too wide, centre", TFlatLook::kNormal, TAlignment::taCenter, 121, {-8, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CaptionOrigin(row.look, row.alignment, 105, 20, row.tw, 14),
              row.origin);
  }
}

}  // namespace
}  // namespace tallwick
