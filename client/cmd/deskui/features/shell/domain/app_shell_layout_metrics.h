#pragma once

#include "core/state/notifier.h"

namespace features::shell {

// Where the shell's content panel begins, for views drawn over the whole window (the
// floating feedback messages keep clear of the sidebar with it). 0 until the shell publishes.
struct AppShellLayoutMetrics final {
  double contentLeftInset = 0;

  bool operator==(const AppShellLayoutMetrics&) const = default;
};

class AppShellLayoutMetricsNotifier final : public core::state::Notifier<AppShellLayoutMetrics> {
 public:
  AppShellLayoutMetrics build() override { return {}; }
  void updateContentLeftInset(double inset) { setState(AppShellLayoutMetrics{inset}); }
};

// Written only by the shell page; lives in the root scope for the whole run.
extern const core::state::NotifierProvider<AppShellLayoutMetricsNotifier> appShellLayoutMetricsProvider;

}  // namespace features::shell
