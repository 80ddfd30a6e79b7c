/*
 * Returns a fresh QImage built from the XPM data compiled into the program: the options set when
 * asked for, otherwise the default one, chosen by state. cbUnchecked falls out of the switch to
 * the unchecked image.
 */
#include "controls/glyphs.h"

#include "resources/glyphs/checked.xpm"
#include "resources/glyphs/grayed.xpm"
#include "resources/glyphs/options_checked.xpm"
#include "resources/glyphs/options_grayed.xpm"
#include "resources/glyphs/options_unchecked.xpm"
#include "resources/glyphs/unchecked.xpm"

namespace tallwick {

QImage Glyph(TGlyphSet set, TCheckBoxState state) {
  const bool options = set == TGlyphSet::gsOptions;
  switch (state) {
    case TCheckBoxState::cbChecked:
      return QImage(options ? options_checked_xpm : checked_xpm);
    case TCheckBoxState::cbGrayed:
      return QImage(options ? options_grayed_xpm : grayed_xpm);
    case TCheckBoxState::cbUnchecked:
      break;
  }
  return QImage(options ? options_unchecked_xpm : unchecked_xpm);
}

}  // namespace tallwick
