#pragma once

// A value between 0 and 1 that moves at a constant rate on the client's clock, so that the
// shell's animations run in virtual time in tests. A run that starts midway takes its share
// of the duration; a jump stops any run and lands at once, and so does a run when reduced
// motion is switched on while it goes.

#include "core/async/clock.h"

#include <functional>

namespace features::shell {

// True when the platform asks for animations to be disabled; the shell then jumps.
[[nodiscard]] bool shellAnimationsDisabled();

class ShellAnimation final {
 public:
  // onTick runs after every change of the value (each frame of a run and each jump).
  ShellAnimation(core::async::Duration duration, std::function<void()> onTick, double initial = 0);
  ShellAnimation(const ShellAnimation&) = delete;
  ShellAnimation& operator=(const ShellAnimation&) = delete;

  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] double target() const { return target_; }
  // Direction of the last run or jump: towards 1 (forward) or towards 0.
  [[nodiscard]] bool isForward() const { return forward_; }
  [[nodiscard]] bool isAnimating() const { return timer_.isActive(); }

  // Runs towards target, or jumps when animations are disabled.
  void animateTo(double target);
  void jumpTo(double target);

 private:
  void step();

  core::async::Duration duration_;
  std::function<void()> onTick_;
  double value_;
  double from_ = 0;
  double target_;
  bool forward_ = true;
  core::async::Duration started_{0};
  core::async::Timer timer_;
};

}  // namespace features::shell
