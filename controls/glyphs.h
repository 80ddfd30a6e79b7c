#ifndef TALLWICK_CONTROLS_GLYPHS_H_
#define TALLWICK_CONTROLS_GLYPHS_H_

#include <QImage>

#include "controls/check_box_state.h"

namespace tallwick {

// The check box images carried in the program, drawn as XPM text under
// resources/glyphs. The default set ("CHECKED", "GRAYED", "UNCHECKED") is
// 19 x 14 on an olive transparent colour; the options dialog's set is
// 15 x 13 with white transparent side columns.
enum class TGlyphSet { gsDefault, gsOptions };

QImage Glyph(TGlyphSet set, TCheckBoxState state);

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_GLYPHS_H_
