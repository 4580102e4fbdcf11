/*
 * Each call computes the target inset, compares it with the published one and, when they differ
 * enough, leaves it to a zero-delay timer to write into the layout metrics.
 */
#include "features/shell/domain/shell_inset_publisher.h"

#include "core/state/container.h"
#include "features/shell/domain/app_shell_layout_metrics.h"
#include "features/shell/domain/shell_layout_rules.h"

namespace features::shell {

void ShellInsetPublisher::publishFor(bool expanded, double sidebarWidth) {
  const double target = contentLeftInsetFor(expanded, sidebarWidth);
  const double published = container_.read(appShellLayoutMetricsProvider).contentLeftInset;
  if (!shouldPublishInset(published, target)) {
    return;
  }
  // Builds within one frame share one callback, which publishes the latest target.
  target_ = target;
  if (timer_.isActive()) {
    return;
  }
  // Captured by value, so the callback can test it before it touches any member.
  const auto alive = lifetime_.token();
  timer_ = core::async::singleShot(core::async::Duration::zero(), [this, alive] {
    if (alive) {
      container_.read(appShellLayoutMetricsProvider.notifier()).updateContentLeftInset(target_);
    }
  });
}

}  // namespace features::shell
