/*
 * Checks when the status is read, when it is polled and how errors spread, using a fake gateway
 * that counts calls and a fake clock that moves only when told. Each test overrides the connection
 * and the gateway, keeps the status provider listened to where polling matters, then advances the
 * clock and drains the event loop so that the timer, the reconnect and the re-read run in turn.
 */
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "features/storage_setup/testing/storage_setup_test_support.h"

#include <gtest/gtest.h>

namespace features::storage_setup {
namespace {

using testing::FakeStorageSetupGateway;

class StorageReadiness : public ::testing::Test {
 protected:
  // The container takes the gateway held at this moment, so a test that swaps `gateway` must do so
  // before calling this.
  std::unique_ptr<core::state::ProviderContainer> container(bool connected) {
    return std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::isConnectedProvider.overrideWithValue(connected),
        storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<StorageSetupGateway>(gateway)),
    });
  }
  // Keeps the status provider computed, as the gate does.
  core::state::ProviderSubscription follow(core::state::ProviderContainer& c) {
    return c.listen(storageSetupStatusProvider, [](const core::state::AsyncValue<StorageSetupStatus>&) {});
  }
  StorageSetupStatus status(core::state::ProviderContainer& c) {
    return core::async::blockingWait(c.read(storageSetupStatusProvider.future()));
  }

  // The clock is declared before the override that refers to it, so it is also destroyed after it.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<FakeStorageSetupGateway> gateway = std::make_shared<FakeStorageSetupGateway>();
};

TEST_F(StorageReadiness, NotConnectedReadsTheEmptyStatusWithoutACall) {
  // A ready answer is on offer, so a read made by mistake would show up as a status other than the
  // empty one.
  gateway->answer(testing::readyStatus());
  auto c = container(false);
  EXPECT_EQ(status(*c), StorageSetupStatus::empty());
  EXPECT_FALSE(core::async::blockingWait(c->read(storageSetupReadyProvider.future())));
  EXPECT_EQ(gateway->statusReads, 0);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(StorageReadiness, OnlyAConfiguredRuntimeThatIsNotReadyIsPolled) {
  struct Case {
    const char* name;
    StorageSetupStatus status;
    bool ready;
    bool polled;
  };
  for (const Case& c : {Case{"ready", testing::readyStatus(), true, false},
                        Case{"set-up required", testing::setupRequiredStatus(), false, false},
                        Case{"starting", testing::startingStatus(), false, true},
                        Case{"runtime failed", testing::failedRuntimeStatus(), false, true}}) {
    // A new gateway per case starts the counters at zero. The clock is shared, though: the re-read
    // in the starting case arms another timer, and if it outlived its container the next case
    // would count 2 pending timers instead of 1.
    gateway = std::make_shared<FakeStorageSetupGateway>();
    gateway->answer(c.status);
    auto scope = container(true);
    auto sub = follow(*scope);
    EXPECT_EQ(status(*scope), c.status) << c.name;
    EXPECT_EQ(core::async::blockingWait(scope->read(storageSetupReadyProvider.future())), c.ready) << c.name;
    EXPECT_EQ(clock.pendingTimers(), c.polled ? 1 : 0) << c.name;
    clock.advance(std::chrono::seconds(1));
    core::async::drainEvents();
    EXPECT_EQ(gateway->reconnects, c.polled ? 1 : 0) << c.name;
    EXPECT_EQ(gateway->statusReads, c.polled ? 2 : 1) << c.name;
  }
}

TEST_F(StorageReadiness, PollReadsAgainEverySecondUntilReady) {
  gateway->answer(testing::startingStatus());
  gateway->answer(testing::failedRuntimeStatus());
  gateway->answer(testing::readyStatus());
  auto c = container(true);
  auto sub = follow(*c);
  EXPECT_EQ(status(*c).runtimePhase, StorageRuntimePhase::starting);
  // 999 ms must not fire the poll and the following 1 ms must, which pins the interval at exactly
  // one second.
  clock.advance(std::chrono::milliseconds(999));
  core::async::drainEvents();
  EXPECT_EQ(gateway->reconnects, 0);
  clock.advance(std::chrono::milliseconds(1));
  core::async::drainEvents();
  EXPECT_EQ(status(*c).runtimePhase, StorageRuntimePhase::error);
  clock.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  EXPECT_TRUE(status(*c).isReady());
  // A ready status is not polled again.
  clock.advance(std::chrono::seconds(10));
  core::async::drainEvents();
  // Three reads are the first one and one per poll; the two reconnects each came before a re-read.
  EXPECT_EQ(gateway->statusReads, 3);
  EXPECT_EQ(gateway->reconnects, 2);
}

TEST_F(StorageReadiness, InvalidatedDuringThePollsReconnectTheOldComputationStaysQuiet) {
  gateway->answer(testing::startingStatus());
  gateway->holdReconnect = true;
  auto c = container(true);
  auto sub = follow(*c);
  (void)status(*c);
  // The first poll fires here and stops inside the held reconnect, so the invalidation below meets
  // a computation whose timer has already run.
  clock.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  ASSERT_EQ(gateway->reconnects, 1);
  c->invalidate(storageSetupStatusProvider);
  core::async::drainEvents();
  EXPECT_EQ(gateway->statusReads, 2);  // the invalidation's own read
  // Letting the old reconnect finish must not invalidate again, so the count stays at 2.
  gateway->heldReconnect->complete(true);
  core::async::drainEvents();
  EXPECT_EQ(gateway->statusReads, 2);
  // The new computation polls on its own schedule.
  gateway->holdReconnect = false;
  // The second computation armed its timer when it read at 1 s, so its poll falls at 2 s and makes
  // the third read.
  clock.advance(std::chrono::seconds(1));
  core::async::drainEvents();
  EXPECT_EQ(gateway->statusReads, 3);
}

TEST_F(StorageReadiness, AFailedReadFailsBothProvidersAndIsNotPolled) {
  gateway->fail();
  auto c = container(true);
  auto sub = follow(*c);
  EXPECT_THROW(status(*c), testing::StatusReadFailed);
  // The ready provider awaits the status provider's future, so it throws the same exception type
  // instead of reporting false.
  EXPECT_THROW(core::async::blockingWait(c->read(storageSetupReadyProvider.future())), testing::StatusReadFailed);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

}  // namespace
}  // namespace features::storage_setup
