/*
 * Checks, case by case, how the workspace list, the active space id and its revision react to the
 * signed-in scope, the system figures and the generation of a snapshot. Each case builds its own
 * container with a fixed scope, a fake gateway and a stream the test feeds, lets the providers
 * settle, and then reads all three answers.
 */
#include "features/account/identity/domain/profile_space_controller.h"

#include "core/async/event_loop.h"
#include "core/async/stream.h"
#include "core/services/active_space_providers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using core::services::SystemInfo;
using core::services::WorkspaceItem;

SystemInfo info(const QString& profile, const QString& runtime) {
  SystemInfo s;
  s.activeProfileId = profile;
  s.profileRuntimeState = runtime;
  s.workspaces = {WorkspaceItem{.spaceId = "s1", .label = "One"}, WorkspaceItem{.spaceId = "s2", .label = "Two"}};
  return s;
}

namespace identity = features::identity;

// Answers a snapshot read under the given generation of the asked profile.
class SnapshotGateway final : public identity::ProfileSpaceGateway {
 public:
  // Only the generation varies between cases; space "s2" and revision 9 are fixed, so an expected
  // revision of 0 means the snapshot's own revision was not used.
  explicit SnapshotGateway(qint64 generation) : generation_(generation) {}
  QCoro::Task<identity::ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope scope) override {
    co_return identity::ActiveSpaceSnapshot{
        .scope = {.profileId = scope.profileId, .generation = generation_}, .activeSpaceId = "s2", .revision = 9};
  }
  QCoro::Task<identity::ActiveSpaceSnapshot> setActiveSpace(QString, qint64, QString,
                                                            core::services::ProfileIdentityScope) override {
    throw std::logic_error("not used");
    // The co_return is never reached, but it makes this function a coroutine, so the exception
    // travels in the task and is not thrown straight from the call.
    co_return identity::ActiveSpaceSnapshot{};
  }

 private:
  qint64 generation_;
};

TEST(ActiveSpaceProvidersTest, AnswersFollowTheCurrentScope) {
  struct Case {
    const char* name;
    std::optional<core::services::ProfileIdentityScope> scope;
    SystemInfo figures;
    qint64 snapshotGeneration;
    int workspaces;
    QString spaceId;
    qint64 revision;
  };
  const core::services::ProfileIdentityScope p1{.profileId = "p1", .generation = 2};
  // The answers fail independently. Figures of "p2" under scope "p1" empty the workspace list but
  // leave "s2" and 9 alone, while a snapshot of generation 1 under scope generation 2 keeps the id
  // and drops the revision to 0.
  const std::vector<Case> cases = {
      {"signed out", std::nullopt, info("p1", "ready"), 2, 0, "", 0},
      {"current scope", p1, info("p1", "ready"), 2, 2, "s2", 9},
      {"another profile's figures", p1, info("p2", "ready"), 2, 0, "s2", 9},
      {"runtime not ready", p1, info("p1", "stopping"), 2, 0, "s2", 9},
      {"snapshot of an older generation", p1, info("p1", "ready"), 1, 2, "s2", 0},
  };
  for (const auto& c : cases) {
    const auto scope = c.scope;
    // Declared before the container because the override holds it by reference, and locals are
    // destroyed in reverse order.
    core::async::BroadcastStream<SystemInfo> source;
    core::state::ProviderContainer container(
        {core::services::profileIdentityScopeProvider.overrideWithValue(scope),
         identity::profileSpaceGatewayProvider.overrideWithValue(
             std::shared_ptr<identity::ProfileSpaceGateway>(std::make_shared<SnapshotGateway>(c.snapshotGeneration))),
         core::services::systemInfoStreamProvider.overrideWith(
             [&source](core::state::Ref&) { return source.stream(); })});
    // Both subscriptions are held to the end of the case, so the providers stay listened to while
    // events are drained.
    auto keepId = container.listen(identity::activeSpaceIdProvider, [](const QString&) {});
    auto keepList = container.listen(core::services::workspaceListProvider, [](const QList<WorkspaceItem>&) {});
    // Drained once before the figures are sent, so that the listeners are in place, and again
    // afterwards so that the answers have settled.
    core::async::drainEvents();
    source.add(c.figures);
    core::async::drainEvents();
    EXPECT_EQ(container.read(core::services::workspaceListProvider).size(), c.workspaces) << c.name;
    EXPECT_EQ(container.read(identity::activeSpaceIdProvider), c.spaceId) << c.name;
    EXPECT_EQ(container.read(identity::activeSpaceRevisionProvider), c.revision) << c.name;
  }
}

}  // namespace
