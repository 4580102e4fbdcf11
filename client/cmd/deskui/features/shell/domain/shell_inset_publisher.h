#pragma once

#include "core/async/clock.h"
#include "core/async/lifetime.h"

namespace core::state {
class ProviderContainer;
}

namespace features::shell {

// Publishes the shell's content inset after the current frame, and only when it moved by half
// a pixel or more from the published one. Nothing is published once the publisher is gone
// (the shell page was removed before the frame ended).
class ShellInsetPublisher final {
 public:
  explicit ShellInsetPublisher(core::state::ProviderContainer& container) : container_(container) {}
  ShellInsetPublisher(const ShellInsetPublisher&) = delete;
  ShellInsetPublisher& operator=(const ShellInsetPublisher&) = delete;

  // Called on every build of the shell frame.
  void publishFor(bool expanded, double sidebarWidth);
  [[nodiscard]] bool isPending() const { return timer_.isActive(); }

 private:
  core::state::ProviderContainer& container_;
  core::async::Timer timer_;
  double target_ = 0;
  core::async::Lifetime lifetime_;
};

}  // namespace features::shell
