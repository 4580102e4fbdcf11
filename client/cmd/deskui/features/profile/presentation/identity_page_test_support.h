#pragma once

// Set-up the identity page tests share: a scope they sign in and out by hand, the notices the
// app shows and a way to let queued work and the frames it schedules run.

#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/container.h"

#include <QString>

#include <optional>
#include <vector>

namespace features::identity::testing {

extern const core::state::StateProvider<std::optional<core::services::ProfileIdentityScope>> testScopeProvider;

// Appends the message of every notice the container shows to into.
[[nodiscard]] inline core::state::ProviderSubscription collectNotices(core::state::ProviderContainer& container,
                                                                      std::vector<QString>& into) {
  return container.listen(core::feedback::appFeedbackProvider,
                          [&into](const std::optional<core::feedback::AppFeedbackEvent>*,
                                  const std::optional<core::feedback::AppFeedbackEvent>& e) {
                            if (e) {
                              into.push_back(e->message);
                            }
                          });
}

// A few rounds cover a load, its reply and the frame that shows it.
inline void settle(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) {
    core::async::drainEvents();
  }
}

}  // namespace features::identity::testing
