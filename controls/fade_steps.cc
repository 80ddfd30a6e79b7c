/*
 * Lists the opacities a fade sets after its starting value, moving by delta_alpha and stopping
 * exactly at the end value. With delta 100 a fade-in gives 100, 200, 255 and a fade-out gives 155,
 * 55, 0.
 */
#include "controls/fade_steps.h"

#include <algorithm>

namespace tallwick {

std::vector<int> FadeInSteps(int delta_alpha) {
  const int step = delta_alpha < 1 ? kOpaque : delta_alpha;
  std::vector<int> steps;
  for (int v = 0; v < kOpaque;) {
    // Capping the step keeps v + step from overflowing when delta_alpha is very large.
    v = std::min(kOpaque, v + std::min(step, kOpaque));
    steps.push_back(v);
  }
  return steps;
}

std::vector<int> FadeOutSteps(int delta_alpha) {
  const int step = delta_alpha < 1 ? kOpaque : delta_alpha;
  std::vector<int> steps;
  for (int v = kOpaque; v > 0;) {
    v = std::max(0, v - std::min(step, kOpaque));
    steps.push_back(v);
  }
  return steps;
}

}  // namespace tallwick
