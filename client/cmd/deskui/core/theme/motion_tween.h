#pragma once

// A short animation on the client's clock: steps a linear progress from 0 to 1 over a
// duration, about once per frame, so that tests drive it with the fake clock.
//
//   tween_.start(std::chrono::milliseconds(180), [this](double t) { setReveal(t); });

#include "core/async/clock.h"

#include <functional>

namespace core::theme {

class MotionTween final {
 public:
  using Step = std::function<void(double progress)>;

  // The frame interval of every tween.
  static constexpr core::async::Duration kFrame{16};

  // Replaces a running tween without finishing it. The first step (progress 0) runs at once;
  // the last step runs with exactly 1, then done. A zero duration steps 1 and is done at once.
  void start(core::async::Duration duration, Step step, std::function<void()> done = {});
  // Stops without another step and without done.
  void stop();
  // Jumps to the end: step(1), then done. Nothing when not running.
  void finish();
  [[nodiscard]] bool isRunning() const { return running_; }

 private:
  void tick();
  void scheduleNext(core::async::Duration passed);

  core::async::Timer timer_;
  core::async::Duration started_{0};
  core::async::Duration duration_{0};
  Step step_;
  std::function<void()> done_;
  bool running_ = false;
};

}  // namespace core::theme
