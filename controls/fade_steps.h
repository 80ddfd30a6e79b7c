#ifndef TALLWICK_CONTROLS_FADE_STEPS_H_
#define TALLWICK_CONTROLS_FADE_STEPS_H_

#include <vector>

namespace tallwick {

inline constexpr int kOpaque = 255;

// Opacities (0..255) a fade-in sets after starting from 0: `delta_alpha`,
// twice that, ... and 255 last. A step below 1 would never arrive, so it
// fades in one step.
std::vector<int> FadeInSteps(int delta_alpha);

// Opacities a fade-out sets after 255, ending with 0.
std::vector<int> FadeOutSteps(int delta_alpha);

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_FADE_STEPS_H_
