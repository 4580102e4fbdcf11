/*
 * Moves a clamped value towards a target at constant speed and reports changes through onTick_.
 * animateTo() notes the start value and time, then a periodic timer calls step(), which works out
 * the value from elapsed time. Runs that may not animate go through jumpTo() instead.
 */
#include "features/shell/presentation/shell_animation.h"

#include "core/theme/reduced_motion.h"

#include <algorithm>
#include <cmath>

namespace features::shell {

namespace {
constexpr core::async::Duration kFrame{16};
}

bool shellAnimationsDisabled() {
  return core::theme::reducedMotion();
}

ShellAnimation::ShellAnimation(core::async::Duration duration, std::function<void()> onTick, double initial)
    : duration_(duration), onTick_(std::move(onTick)), value_(std::clamp(initial, 0.0, 1.0)), target_(value_) {}

void ShellAnimation::animateTo(double target) {
  target = std::clamp(target, 0.0, 1.0);
  // A duration of zero or less must not reach step(), which divides by it.
  if (shellAnimationsDisabled() || duration_.count() <= 0) {
    jumpTo(target);
    return;
  }
  // Asking again for the current target must not restart the clock of a run under way.
  if (target == target_ && (timer_.isActive() || value_ == target)) {
    return;
  }
  target_ = target;
  forward_ = target >= value_;
  from_ = value_;
  started_ = core::async::elapsed();
  timer_ = core::async::periodic(kFrame, [this] { step(); });
}

void ShellAnimation::jumpTo(double target) {
  timer_.cancel();
  target = std::clamp(target, 0.0, 1.0);
  forward_ = target >= value_;
  target_ = target;
  if (value_ == target) {
    return;
  }
  value_ = target;
  if (onTick_) {
    onTick_();
  }
}

void ShellAnimation::step() {
  // With a duration of 200, a run from 0.25 to 1 has distance 0.75 and lands once 150 has passed.
  const double ran = static_cast<double>((core::async::elapsed() - started_).count()) / duration_.count();
  const double distance = std::abs(target_ - from_);
  // Reduced motion switched on midway lands the run at once.
  if (ran >= distance || shellAnimationsDisabled()) {
    value_ = target_;
    timer_.cancel();
  } else {
    value_ = from_ + (forward_ ? ran : -ran);
  }
  if (onTick_) {
    onTick_();
  }
}

}  // namespace features::shell
