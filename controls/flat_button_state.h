#ifndef TALLWICK_CONTROLS_FLAT_BUTTON_STATE_H_
#define TALLWICK_CONTROLS_FLAT_BUTTON_STATE_H_

namespace tallwick {

// The three looks of a flat button.
enum class TFlatLook { kNormal, kHover, kPressed };

// Horizontal place of a caption.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

struct TCaptionOrigin {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(TCaptionOrigin, TCaptionOrigin) = default;
};

// Top-left corner of a tw x th caption on a w x h button in `look`.
// The pressed look moves it one pixel right and down.
TCaptionOrigin CaptionOrigin(TFlatLook look, TAlignment alignment, int w, int h,
                             int tw, int th);

// The mouse input a flat button reacts to. kRepeatDown is the second press
// of a double click, which never clicks; the two ups tell whether the cursor
// is over the button at the release.
enum class TFlatInput { kEnter, kLeave, kLeftDown, kRepeatDown, kLeftUpOver, kLeftUpElsewhere };

// What the button does in reply to input; the widget implements it with
// callbacks and a synchronous repaint, tests with a recorder.
class TFlatButtonReply {
 public:
  virtual ~TFlatButtonReply() = default;
  virtual void RaiseMouseDown() = 0;
  virtual void RaiseClick() = 0;
  virtual void RaiseMouseUp() = 0;
  // The look changed: draw it now.
  virtual void Draw() = 0;
};

// The button's behaviour without any drawing: which look shows, and which
// events are raised in which order. `Enabled` false drops every input here
// except the mouse leaving, which always restores the normal look.
class TFlatButtonState {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // The look last drawn; a repaint draws it again, so a button under the
  // mouse keeps its hover look when its window repaints.
  TFlatLook Look() const { return look_; }
  // True when the caption takes the hover caption colour (after a hover
  // look, kept by the pressed look), false for the font colour.
  bool CaptionOver() const { return caption_over_; }

  // A property setter redraws the normal look.
  void ShowNormal(TFlatButtonReply& reply);

  // Reacts to one mouse input. While disabled every input but kLeave is
  // dropped here, the one place that rule lives.
  void Handle(TFlatInput input, TFlatButtonReply& reply);
  // The press under way turned out to be the second of a double click.
  void Disarm() { armed_ = false; }

 private:
  void Show(TFlatLook look, TFlatButtonReply& reply);
  void LeftUp(bool over, TFlatButtonReply& reply);

  bool enabled_ = true;
  TFlatLook look_ = TFlatLook::kNormal;
  bool caption_over_ = false;
  // The left button went down on this button for a press that may click.
  bool armed_ = false;
};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_FLAT_BUTTON_STATE_H_
