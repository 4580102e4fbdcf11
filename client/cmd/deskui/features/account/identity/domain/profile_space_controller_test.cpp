#include "features/account/identity/domain/profile_space_controller.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/services/public_failure.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {

using namespace features::identity;
using core::state::ProviderContainer;
using core::state::StateProvider;

const core::services::ProfileIdentityScope kSpaceScope{.profileId = "p1", .generation = 3};

// The current scope, settable by the test.
inline const StateProvider<std::optional<core::services::ProfileIdentityScope>> spaceTestScopeProvider(
    [](core::state::Ref&) { return std::optional<core::services::ProfileIdentityScope>(kSpaceScope); });

class FakeGateway final : public ProfileSpaceGateway {
 public:
  QCoro::Task<ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope scope) override {
    co_return ActiveSpaceSnapshot{.scope = scope, .activeSpaceId = "s1", .revision = 7};
  }
  QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(QString spaceId, qint64 expectedRevision, QString requestId,
                                                  core::services::ProfileIdentityScope scope) override {
    calls.push_back({spaceId, expectedRevision, requestId, scope});
    co_return co_await answer.future();
  }
  struct Call {
    QString spaceId;
    qint64 expectedRevision;
    QString requestId;
    core::services::ProfileIdentityScope scope;
  };
  std::vector<Call> calls;
  core::async::Completer<ActiveSpaceSnapshot> answer;
};

class ProfileSpaceControllerTest : public ::testing::Test {
 protected:
  ProfileSpaceControllerTest()
      : gateway_(std::make_shared<FakeGateway>()),
        container_({profileSpaceGatewayProvider.overrideWithValue(std::shared_ptr<ProfileSpaceGateway>(gateway_)),
                    core::services::profileIdentityScopeProvider.overrideWith(
                        [](core::state::Ref& ref) { return ref.watch(spaceTestScopeProvider); })}) {}

  ProfileSpaceController& controller() { return container_.read(profileSpaceProvider(kSpaceScope).notifier()); }
  ProfileSpaceState state() { return container_.read(profileSpaceProvider(kSpaceScope)); }
  void loaded() {
    (void)state();
    core::async::drainEvents();
    ASSERT_TRUE(state().snapshot.has_value());
  }
  static IdentityFailureReason reasonOf(QCoro::Task<ActiveSpaceSnapshot> task) {
    try {
      core::async::blockingWait(task);
    } catch (const IdentityFailure& e) {
      return e.reason();
    }
    ADD_FAILURE() << "no failure";
    return IdentityFailureReason::spaceUnavailable;
  }

  std::shared_ptr<FakeGateway> gateway_;
  ProviderContainer container_;
};

TEST_F(ProfileSpaceControllerTest, LoadsAndSwitchesWithTheExpectedRevision) {
  EXPECT_TRUE(state().loading);
  loaded();
  EXPECT_EQ(state().snapshot->revision, 7);

  auto task = controller().setSpace("s2");
  EXPECT_TRUE(state().switching);
  EXPECT_EQ(reasonOf(controller().setSpace("s3")), IdentityFailureReason::profileUnavailable);  // one at a time
  ASSERT_EQ(gateway_->calls.size(), 1u);
  const auto& call = gateway_->calls.front();
  EXPECT_EQ(call.spaceId, "s2");
  EXPECT_EQ(call.expectedRevision, 7);
  EXPECT_EQ(call.scope, kSpaceScope);
  EXPECT_EQ(QUuid::fromString(call.requestId).version(), QUuid::Random);

  const ActiveSpaceSnapshot next{.scope = kSpaceScope, .activeSpaceId = "s2", .revision = 8};
  gateway_->answer.complete(next);
  EXPECT_EQ(core::async::blockingWait(task), next);
  EXPECT_EQ(state(), (ProfileSpaceState{.snapshot = next}));
}

TEST_F(ProfileSpaceControllerTest, RefusesBeforeLoadAndForAStaleScope) {
  (void)state();
  EXPECT_EQ(reasonOf(controller().setSpace("s2")), IdentityFailureReason::profileUnavailable);
  loaded();
  container_.read(spaceTestScopeProvider.notifier()).setState(core::services::ProfileIdentityScope{.profileId = "p1", .generation = 4});
  EXPECT_EQ(reasonOf(controller().setSpace("s2")), IdentityFailureReason::profileUnavailable);
  EXPECT_TRUE(gateway_->calls.empty());
}

TEST_F(ProfileSpaceControllerTest, ScopeChangeDuringTheSwitchIsAMismatch) {
  loaded();
  auto task = controller().setSpace("s2");
  container_.read(spaceTestScopeProvider.notifier()).setState(std::nullopt);
  gateway_->answer.complete(ActiveSpaceSnapshot{.scope = kSpaceScope, .activeSpaceId = "s2", .revision = 8});
  EXPECT_EQ(reasonOf(std::move(task)), IdentityFailureReason::profileGenerationMismatch);
  EXPECT_EQ(state().snapshot->activeSpaceId, "s1");
}

TEST_F(ProfileSpaceControllerTest, AFailedSwitchKeepsThePreviousSnapshotAndTheFailureAsThrown) {
  // A transport failure says nothing about the space: it must not read as "space unavailable".
  struct Case {
    const char* name;
    std::exception_ptr failure;
    bool spaceUnavailable;
  };
  const std::vector<Case> cases = {
      {"transport", std::make_exception_ptr(core::services::GrpcPublicFailure(
                        14, core::services::GrpcPublicFailureKind::connection, true, false)),
       false},
      {"agent refused the space",
       std::make_exception_ptr(IdentityFailure(IdentityFailureReason::spaceUnavailable, QString())), true},
      {"other", std::make_exception_ptr(std::runtime_error("agent gone")), false},
  };
  loaded();
  for (const auto& c : cases) {
    auto task = controller().setSpace("s2");
    gateway_->answer.completeError(c.failure);
    gateway_->answer = core::async::Completer<ActiveSpaceSnapshot>();
    EXPECT_ANY_THROW(core::async::blockingWait(task)) << c.name;
    const auto after = state();
    EXPECT_FALSE(after.switching) << c.name;
    EXPECT_EQ(after.snapshot->revision, 7) << c.name;
    EXPECT_EQ(after.error, c.failure) << c.name;
    bool unavailable = false;
    try {
      std::rethrow_exception(after.error);
    } catch (const IdentityFailure& e) {
      unavailable = e.reason() == IdentityFailureReason::spaceUnavailable;
    } catch (...) {
    }
    EXPECT_EQ(unavailable, c.spaceUnavailable) << c.name;
  }
}

TEST(ProfileSpaceDefaultsTest, NoScopeAndTheUnavailableGatewayByDefault) {
  ProviderContainer container;
  EXPECT_FALSE(container.read(core::services::profileIdentityScopeProvider).has_value());
  (void)container.read(profileSpaceProvider(kSpaceScope));
  core::async::drainEvents();
  const auto state = container.read(profileSpaceProvider(kSpaceScope));
  EXPECT_FALSE(state.loading);
  ASSERT_TRUE(state.error);
  EXPECT_THROW(std::rethrow_exception(state.error), IdentityFailure);
}

}  // namespace
