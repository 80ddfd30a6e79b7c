#include "controls/fade_animator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "controls/fade_steps.h"

namespace tallwick {

TFadeAnimator::TFadeAnimator(QWidget* window)
    : QObject(window), window_(window) {}

TFadeAnimator::~TFadeAnimator() { SetActive(false); }

void TFadeAnimator::SetActive(bool active) {
  if (active == active_) return;
  if (active) {
    window_->installEventFilter(this);
    // The window is still being built: it appears transparent and the
    // first activation fades it in.
    if (!window_->isVisible() &&
        !window_->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
      SetOpacity(0);
    }
  } else {
    window_->removeEventFilter(this);
  }
  active_ = active;
}

void TFadeAnimator::SetOpacity(int opacity) {
  window_->setWindowOpacity(opacity / static_cast<double>(kOpaque));
  window_->repaint();
  if (on_frame_) on_frame_(opacity);
}

void TFadeAnimator::FadeIn() {
  faded_out_ = false;
  SetOpacity(0);
  for (int v : FadeInSteps(delta_alpha_)) SetOpacity(v);
}

void TFadeAnimator::FadeOut() {
  for (int v : FadeOutSteps(delta_alpha_)) SetOpacity(v);
  faded_out_ = true;
}

void TFadeAnimator::Deliver(QEvent* event) {
  delivering_ = true;
  QCoreApplication::sendEvent(window_, event);
  delivering_ = false;
}

bool TFadeAnimator::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || delivering_) return false;
  switch (event->type()) {
    case QEvent::WindowActivate:
      FadeIn();
      return false;  // the window's own handling follows
    case QEvent::Hide:
      // A hide by the window manager (minimising) is not the window's own.
      if (event->spontaneous()) return false;
      Deliver(event);
      if (!faded_out_) FadeOut();
      return true;
    case QEvent::Close:
      // Fade while the window still shows, then let it close.
      FadeOut();
      Deliver(event);
      // A window that refuses to close must not stay invisible.
      if (!event->isAccepted() && window_->isVisible()) FadeIn();
      return true;
    case QEvent::Show:
      faded_out_ = false;
      return false;
    default:
      return false;
  }
}

}  // namespace tallwick
