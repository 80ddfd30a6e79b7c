/*
 * Runs TFadeAnimator on a real Qt window and checks where the fade frames fall among the window's
 * own event handlers. The Window subclass and the OnFrame callback both append to one log, so a
 * single vector shows the order of frames and handlers. Each frame is logged as its opacity out of
 * 255 and is checked against the window's actual opacity. The fixture sets a step of 10, which
 * gives the frame lists that FadeIn10 and FadeOut10 build.
 */
#include "controls/fade_animator.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

namespace tallwick {
namespace {

// A window with its own handlers, which must still run.
// The log outlives the window: destroying a shown window hides it.
class Window : public QWidget {
 public:
  // Holds a reference to the fixture's log, so handler entries and frame entries land in one
  // sequence.
  explicit Window(std::vector<std::string>& log) : log(log) {}
  // When set, closeEvent ignores the event, so close() returns false and the window stays.
  bool refuse_close = false;
  std::vector<std::string>& log;

 protected:
  // Logs activation, then passes the event on so normal handling still runs.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) log.push_back("own activate");
    return QWidget::event(event);
  }
  void hideEvent(QHideEvent* event) override {
    log.push_back("own hide");
    QWidget::hideEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    log.push_back("own close");
    if (refuse_close) event->ignore();
  }
};

class FadeAnimatorTest : public testing::Test {
 protected:
  void SetUp() override {
    window_.resize(120, 80);
    animator_ = new TFadeAnimator(&window_);
    // A step of 10 matches the frame lists that FadeIn10 and FadeOut10 build.
    animator_->SetDeltaAlpha(10);
    // Only QWidget's part is used: the window is hidden as it is destroyed.
    QWidget* window = &window_;
    // The opacity must already be applied when the callback runs. 0.002 is about half of one 1/255
    // step.
    animator_->SetOnFrame([this, window](int opacity) {
      log_.push_back(std::to_string(opacity));
      EXPECT_NEAR(window->windowOpacity(), opacity / 255.0, 0.002);
    });
  }

  void ShowAndActivate() {
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // 0, then 10 to 250, then 255: 27 entries. The leading 0 is the transparent start set before the
  // first step.
  static std::vector<std::string> FadeIn10() {
    std::vector<std::string> frames{"0"};
    for (int v = 10; v <= 250; v += 10) frames.push_back(std::to_string(v));
    frames.push_back("255");
    return frames;
  }
  // 245 down to 5, then 0: the fade-out starts one step below full opacity.
  static std::vector<std::string> FadeOut10() {
    std::vector<std::string> frames;
    for (int v = 245; v >= 5; v -= 10) frames.push_back(std::to_string(v));
    frames.push_back("0");
    return frames;
  }
  static std::vector<std::string> Join(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // Declared before window_ so it is constructed first and destroyed after the window.
  std::vector<std::string> log_;
  Window window_{log_};
  TFadeAnimator* animator_ = nullptr;
};

// A fresh animator is inactive with a step of 25. Switching one on makes the window transparent at
// once and reports a single "0" frame.
TEST_F(FadeAnimatorTest, DefaultsAndTransparentStart) {
  TFadeAnimator fresh(&window_);
  EXPECT_FALSE(fresh.Active());
  EXPECT_EQ(fresh.DeltaAlpha(), 25);
  animator_->SetActive(true);
  EXPECT_EQ(window_.windowOpacity(), 0.0);
  EXPECT_EQ(window_.log, std::vector<std::string>{"0"});
}

// The whole fade-in finishes before the window's own activate handler runs.
TEST_F(FadeAnimatorTest, ActivationFadesInBeforeTheWindowsOwnHandler) {
  animator_->SetActive(true);
  window_.log.clear();
  ShowAndActivate();
  EXPECT_EQ(window_.log, Join(FadeIn10(), {"own activate"}));
  EXPECT_EQ(window_.windowOpacity(), 1.0);
}

// On hide the window's handler runs first, then the fade-out.
TEST_F(FadeAnimatorTest, HideRunsTheWindowsHandlerThenFadesOut) {
  animator_->SetActive(true);
  ShowAndActivate();
  window_.log.clear();
  window_.hide();
  EXPECT_EQ(window_.log, Join({"own hide"}, FadeOut10()));
}

// On close the fade-out runs first, then the window's close handler, then its hide handler; the
// hide adds no second fade.
TEST_F(FadeAnimatorTest, CloseFadesOutOnceBeforeTheWindowCloses) {
  animator_->SetActive(true);
  ShowAndActivate();
  window_.log.clear();
  EXPECT_TRUE(window_.close());
  EXPECT_EQ(window_.log, Join(FadeOut10(), {"own close", "own hide"}));
  EXPECT_FALSE(window_.isVisible());
}

// When the close is refused, the window fades back in and ends fully opaque.
TEST_F(FadeAnimatorTest, RefusedCloseFadesBackIn) {
  animator_->SetActive(true);
  ShowAndActivate();
  window_.refuse_close = true;
  window_.log.clear();
  EXPECT_FALSE(window_.close());
  EXPECT_EQ(window_.log, Join(Join(FadeOut10(), {"own close"}), FadeIn10()));
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(window_.windowOpacity(), 1.0);
}

// Switching off leaves the opacity at 0, and later activation logs no frames. After the animator
// is deleted, a hide also logs only the window's handler.
TEST_F(FadeAnimatorTest, SwitchedOffOrDestroyedTheWindowKeepsItsEvents) {
  animator_->SetActive(true);
  animator_->SetActive(false);
  EXPECT_EQ(window_.windowOpacity(), 0.0);  // stays invisible: no fade follows
  window_.log.clear();
  ShowAndActivate();
  EXPECT_EQ(window_.log, std::vector<std::string>{"own activate"});
  window_.log.clear();
  animator_->SetActive(true);
  delete animator_;
  window_.hide();
  EXPECT_EQ(window_.log, std::vector<std::string>{"own hide"});
}

// The filter counts paint events between frames. Each callback must see exactly one paint since
// the previous one, so every frame is painted before OnFrame runs. A step of 100 gives the four
// frames 0, 100, 200 and 255.
TEST_F(FadeAnimatorTest, OneSynchronousRepaintPerFrame) {
  ShowAndActivate();
  int paints = 0;
  struct Counter : QObject {
    int* paints;
    explicit Counter(int* p) : paints(p) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*paints;
      return false;
    }
  } counter(&paints);
  // Returning false lets every paint event still reach the window.
  window_.installEventFilter(&counter);
  std::vector<int> per_frame;
  animator_->SetOnFrame([&](int) {
    per_frame.push_back(paints);
    paints = 0;
  });
  animator_->SetDeltaAlpha(100);
  animator_->FadeIn();
  EXPECT_EQ(per_frame, (std::vector<int>{1, 1, 1, 1}));
  // The filter is removed before the counter on the stack goes out of scope.
  window_.removeEventFilter(&counter);
}

// Each fade-out starts right after a fade-in, so its first frame is one step below 255. With a
// step of 0 each fade ends in one frame.
TEST_F(FadeAnimatorTest, StepsFollowDeltaAlpha) {
  struct Row {
    const char* name;
    int delta_alpha;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Row rows[] = {
      {"hundred", 100, {"0", "100", "200", "255"}, {"155", "55", "0"}},
      {"one frame", 255, {"0", "255"}, {"0"}},
      {"zero ends at once", 0, {"0", "255"}, {"0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    animator_->SetDeltaAlpha(row.delta_alpha);
    window_.log.clear();
    animator_->FadeIn();
    EXPECT_EQ(window_.log, row.in);
    window_.log.clear();
    animator_->FadeOut();
    EXPECT_EQ(window_.log, row.out);
  }
}

}  // namespace
}  // namespace tallwick
