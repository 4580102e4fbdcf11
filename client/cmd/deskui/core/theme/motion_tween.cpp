#include "core/theme/motion_tween.h"

#include <algorithm>

namespace core::theme {

void MotionTween::start(core::async::Duration duration, Step step, std::function<void()> done) {
  stop();
  step_ = std::move(step);
  done_ = std::move(done);
  duration_ = duration;
  started_ = core::async::clock().elapsed();
  running_ = true;
  if (duration_.count() <= 0) {
    finish();
    return;
  }
  if (step_) {
    step_(0.0);
  }
  if (!running_) {
    return;  // the first step stopped or replaced the tween
  }
  scheduleNext(core::async::Duration(0));
}

void MotionTween::scheduleNext(core::async::Duration passed) {
  // The last frame lands exactly on the end, so that the end is reached at the duration.
  const auto delay = std::min(kFrame, duration_ - passed);
  timer_ = core::async::clock().schedule(delay, std::nullopt, [this] { tick(); });
}

void MotionTween::stop() {
  timer_.cancel();
  running_ = false;
}

void MotionTween::finish() {
  if (!running_) {
    return;
  }
  timer_.cancel();
  running_ = false;
  // Moved out first: either callback may start this tween again.
  Step step = std::move(step_);
  std::function<void()> done = std::move(done_);
  if (step) {
    step(1.0);
  }
  if (done) {
    done();
  }
}

void MotionTween::tick() {
  const auto passed = core::async::clock().elapsed() - started_;
  if (passed >= duration_) {
    finish();
    return;
  }
  const double t = std::clamp(static_cast<double>(passed.count()) / static_cast<double>(duration_.count()), 0.0, 1.0);
  const Step step = step_;  // a copy: the step may start the tween anew
  if (step) {
    step(t);
  }
  if (running_ && !timer_.isActive()) {
    scheduleNext(passed);
  }
}

}  // namespace core::theme
