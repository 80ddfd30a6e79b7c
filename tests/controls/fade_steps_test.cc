/*
 * Checks the opacity lists that FadeInSteps and FadeOutSteps produce for a step size. The fade-in
 * climbs by the step and ends at 255; the fade-out starts one step below 255 and ends at 0. The
 * end value is not repeated when a step lands on it exactly. Steps of 0, below 0 or above 255 give
 * one frame.
 */
#include "controls/fade_steps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallwick {
namespace {

// Inclusive range; the sign of step chooses between counting up and counting down.
std::vector<int> Range(int from, int to, int step) {
  std::vector<int> values;
  for (int v = from; step > 0 ? v <= to : v >= to; v += step) values.push_back(v);
  return values;
}

std::vector<int> Then(std::vector<int> values, int last) {
  values.push_back(last);
  return values;
}

TEST(FadeSteps, InAndOutForEachDelta) {
  struct Row {
    const char* name;
    int delta_alpha;
    std::vector<int> in;
    std::vector<int> out;
  };
  const Row rows[] = {
      {"program windows", 10, Then(Range(10, 250, 10), 255),
       Then(Range(245, 5, -10), 0)},
      {"default", 25, Then(Range(25, 250, 25), 255), Then(Range(230, 5, -25), 0)},
      {"hundred", 100, {100, 200, 255}, {155, 55, 0}},
      {"one frame", 255, {255}, {0}},
      {"one", 1, Range(1, 255, 1), Range(254, 0, -1)},
      {"above the range", 300, {255}, {0}},
      {"zero would never end", 0, {255}, {0}},
      {"negative would never end", -7, {255}, {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FadeInSteps(row.delta_alpha), row.in);
    EXPECT_EQ(FadeOutSteps(row.delta_alpha), row.out);
  }
  // A step of 10 gives 25 values plus 255, which makes 26. A step of 25 gives 230 down to 5, ten
  // values, plus 0, which makes 11.
  EXPECT_EQ(FadeInSteps(10).size(), 26u);
  EXPECT_EQ(FadeOutSteps(25).size(), 11u);
}

}  // namespace
}  // namespace tallwick
