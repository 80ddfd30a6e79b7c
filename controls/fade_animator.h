#ifndef TALLWICK_CONTROLS_FADE_ANIMATOR_H_
#define TALLWICK_CONTROLS_FADE_ANIMATOR_H_

#include <QObject>
#include <functional>

class QWidget;

namespace tallwick {

// Makes its window fade in on every activation and fade out when it is
// hidden or closed, by stepping windowOpacity with one synchronous repaint
// per frame. It is an event filter on the window, so the window's own event
// handlers stay as they are and run as well: activation after the fade-in,
// hiding before the fade-out.
//
// Properties (getter / setter, default):
//   Active / SetActive          false; on: the filter is installed. Switched
//                               on before the window was first shown, the
//                               window starts fully transparent.
//   DeltaAlpha / SetDeltaAlpha  25; opacity step per frame, 1..255. Stored as
//                               given; a value below 1 fades in one step.
// The program's windows use Active on and DeltaAlpha 10.
class TFadeAnimator : public QObject {
  Q_OBJECT

 public:
  // `window` owns the animator.
  explicit TFadeAnimator(QWidget* window);
  // Switches Active off, giving the window its events back.
  ~TFadeAnimator() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  int DeltaAlpha() const { return delta_alpha_; }
  void SetDeltaAlpha(int delta_alpha) { delta_alpha_ = delta_alpha; }

  // Opacity 0, then up by DeltaAlpha to 255.
  void FadeIn();
  // From 255 down by DeltaAlpha to 0.
  void FadeOut();

  // Called with every opacity (0..255) set on the window, after its repaint.
  void SetOnFrame(std::function<void(int opacity)> handler) {
    on_frame_ = std::move(handler);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetOpacity(int opacity);
  // Lets the window handle `event` now, ahead of what the filter adds.
  void Deliver(QEvent* event);

  QWidget* window_;
  bool active_ = false;
  int delta_alpha_ = 25;
  // A close has already faded the window out; its hide must not do it again.
  bool faded_out_ = false;
  bool delivering_ = false;
  std::function<void(int)> on_frame_;
};

}  // namespace tallwick

#endif  // TALLWICK_CONTROLS_FADE_ANIMATOR_H_
