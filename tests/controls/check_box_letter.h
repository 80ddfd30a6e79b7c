// One letter per check box state, so tests can write a run of states as text.
#ifndef TALLWICK_TESTS_CONTROLS_CHECK_BOX_LETTER_H_
#define TALLWICK_TESTS_CONTROLS_CHECK_BOX_LETTER_H_

#include "controls/check_box_state.h"

namespace tallwick::test {

inline char Letter(TCheckBoxState state) {
  switch (state) {
    case TCheckBoxState::cbUnchecked: return 'u';
    case TCheckBoxState::cbChecked: return 'c';
    case TCheckBoxState::cbGrayed: return 'g';
  }
  return '?';
}

}  // namespace tallwick::test

#endif  // TALLWICK_TESTS_CONTROLS_CHECK_BOX_LETTER_H_
