/*
 * Decides the flat button's behaviour with nothing drawn. Show records the look and the
 * caption-colour choice, then asks the reply to draw. Handle filters out input while disabled and
 * maps each input to a look. LeftUp raises a click only for an armed press released over the
 * button. Centred on a 105 x 20 button, a 40 x 14 caption starts at 32, 3, and at 33, 4 when
 * pressed.
 */
#include "controls/flat_button_state.h"

namespace tallwick {

TCaptionOrigin CaptionOrigin(TFlatLook look, TAlignment alignment, int w, int h,
                             int tw, int th) {
  const int shift = look == TFlatLook::kPressed ? 1 : 0;
  int x = 0;
  switch (alignment) {
    case TAlignment::taLeftJustify:
      x = 5 + shift;
      break;
    case TAlignment::taRightJustify:
      x = w - tw - 6 - shift;
      break;
    case TAlignment::taCenter:
      x = w / 2 - tw / 2 + shift;
      break;
  }
  return {x, h / 2 - th / 2 + shift};
}

void TFlatButtonState::Show(TFlatLook look, TFlatButtonReply& reply) {
  look_ = look;
  // The pressed look leaves caption_over_ as it is, so a press that starts from hover keeps the
  // hover caption colour.
  if (look == TFlatLook::kNormal) caption_over_ = false;
  if (look == TFlatLook::kHover) caption_over_ = true;
  reply.Draw();
}

void TFlatButtonState::ShowNormal(TFlatButtonReply& reply) {
  Show(TFlatLook::kNormal, reply);
}

void TFlatButtonState::Handle(TFlatInput input, TFlatButtonReply& reply) {
  if (!enabled_ && input != TFlatInput::kLeave) {
    // Clearing armed_ means a press made before disabling cannot click after the button is enabled
    // again.
    armed_ = false;
    return;
  }
  switch (input) {
    case TFlatInput::kEnter:
      Show(TFlatLook::kHover, reply);
      break;
    case TFlatInput::kLeave:
      Show(TFlatLook::kNormal, reply);
      break;
    case TFlatInput::kLeftDown:
    case TFlatInput::kRepeatDown:
      // A repeat press still raises mouse down and shows the pressed look, but leaves armed_
      // false, so its release cannot click.
      armed_ = input == TFlatInput::kLeftDown;
      reply.RaiseMouseDown();
      Show(TFlatLook::kPressed, reply);
      break;
    case TFlatInput::kLeftUpOver:
      LeftUp(/*over=*/true, reply);
      break;
    case TFlatInput::kLeftUpElsewhere:
      LeftUp(/*over=*/false, reply);
      break;
  }
}

void TFlatButtonState::LeftUp(bool over, TFlatButtonReply& reply) {
  // armed_ is cleared on every release, so each press can click at most once.
  const bool click = armed_ && over;
  armed_ = false;
  if (click) {
    // The action runs with the button in its normal look.
    Show(TFlatLook::kNormal, reply);
    reply.RaiseClick();
    // The action may have disabled the button.
    if (!enabled_) return;
  }
  reply.RaiseMouseUp();
  // Released elsewhere: the mouse has left the button while it was held.
  Show(over ? TFlatLook::kHover : TFlatLook::kNormal, reply);
}

}  // namespace tallwick
