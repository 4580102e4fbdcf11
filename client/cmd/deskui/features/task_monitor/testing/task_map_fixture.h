/*
 * Wires the task map to test doubles by overriding its providers, so a test controls events, time,
 * session and space. A test calls start() first, which listens to the map and so opens the
 * subscription; send() then feeds the newest stream, and changes counts the notifications that
 * follow.
 */
#pragma once

// A container with a fake task registry, a fixed jitter draw, a settable active space and the
// fake clock.

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/state/session.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/task_monitor/testing/fake_unified_task_gateway.h"
#include "features/task_monitor/testing/task_builders.h"

#include <gtest/gtest.h>

namespace features::task_monitor::testing {

// The override watches this provider, so setting its state in a test's container switches the
// active space there.
inline const core::state::StateProvider<QString> testActiveSpace([](core::state::Ref&) { return QStringLiteral("s1"); });
inline const core::state::StateProvider<std::optional<core::state::SessionScope>> testSession([](core::state::Ref&) {
  return std::optional<core::state::SessionScope>(core::state::SessionScope{1});
});

class TaskMapFixture : public ::testing::Test {
 protected:
  // Relies on the order of the members: gateway and random are declared before container, so they
  // already exist when the overrides take them, and clock exists before the override that uses it.
  TaskMapFixture()
      : use_(clock),
        container({unifiedTaskGatewayProvider.overrideWithValue(std::shared_ptr<UnifiedTaskGateway>(gateway)),
                   taskRandomSourceProvider.overrideWithValue(std::shared_ptr<TaskRandomSource>(random)),
                   identity::activeSpaceIdProvider.overrideWith(
                       [](core::state::Ref& ref) { return ref.watch(testActiveSpace); }),
                   core::state::sessionScopeProvider.overrideWith(
                       [](core::state::Ref& ref) { return ref.watch(testSession); })}) {}

  // Reads the map, which subscribes; keeps it listened like the screens do.
  UnifiedTaskMapNotifier& start() {
    // Zeroed before listening, so changes caused by the subscription itself are counted.
    changes = 0;
    sub_ = container.listen(unifiedTaskMapProvider, [this](const TaskMap&) { ++changes; });
    core::async::drainEvents();
    return container.read(unifiedTaskMapProvider.notifier());
  }
  [[nodiscard]] TaskMap map() { return container.read(unifiedTaskMapProvider); }
  // Reaches only the latest subscription, so start() must have opened one.
  void send(const TaskEventInfo& event) { gateway->latest().add(event); }
  void advance(int ms) { clock.advance(core::async::Duration(ms)); }
  // Drains the event loop before returning, so queued reactions to the new session have run when
  // the test goes on.
  void setSession(std::optional<core::state::SessionScope> session) {
    container.read(testSession.notifier()).setState(session);
    core::async::drainEvents();
  }

  core::async::FakeClock clock;
  core::async::ScopedClockOverride use_;
  std::shared_ptr<FakeUnifiedTaskGateway> gateway = std::make_shared<FakeUnifiedTaskGateway>();
  std::shared_ptr<FixedRandom> random = std::make_shared<FixedRandom>(0.0);
  core::state::ProviderContainer container;
  // Declared after container and so destroyed before it, which ends the listening while the
  // container still exists.
  core::state::ProviderSubscription sub_;
  int changes = 0;
};

}  // namespace features::task_monitor::testing
