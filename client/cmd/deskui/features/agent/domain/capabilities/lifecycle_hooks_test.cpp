/*
 * Checks the failure-policy rule, the load and save paths of the hook notifier, and the pairing
 * drafts and device labels of remote control. The notifier tests run against a fake gateway that
 * records its calls and fails the methods named in its failing set. Coroutines are driven to their
 * end with blockingWait, so each expectation sees a settled state.
 */
#include "features/agent/domain/capabilities/lifecycle_hooks.h"

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "features/agent/domain/capabilities/remote_control.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::FakeHookGateway;

TEST(LifecycleHookRules, FailPolicyOnlyBeforeToolExecution) {
  // 29 and 31 sit on either side of the one kind that may fail a run, so a range check in place of
  // equality would show here.
  const int kinds[] = {0, 1, 10, 29, 30, 31, 42, 99};
  for (const int kind : kinds) {
    EXPECT_EQ(normalizedHookFailurePolicy(kind, kHookFailurePolicyFailRun),
              kind == kHookEventToolBeforeExecute ? kHookFailurePolicyFailRun : kHookFailurePolicyContinue)
        << kind;
    EXPECT_EQ(normalizedHookFailurePolicy(kind, kHookFailurePolicyContinue), kHookFailurePolicyContinue) << kind;
  }
}

struct Hooks {
  Hooks() : container({lifecycleHookGatewayProvider.overrideWithValue(&gateway)}),
            notifier(container.read(lifecycleHookProvider.notifier())) {}
  LifecycleHookState state() { return container.read(lifecycleHookProvider); }

  // Declaration order matters: the container is given the gateway's address and the notifier
  // refers into the container, so the gateway is built first and destroyed last.
  FakeHookGateway gateway;
  core::state::ProviderContainer container;
  LifecycleHookNotifier& notifier;
};

TEST(LifecycleHookState, AFailedLoadKeepsTheListsAndClearsMoreAudits) {
  Hooks f;
  f.gateway.handlers = {LifecycleHookHandler{"audit-log", {1, 30}}};
  f.gateway.configs = {LifecycleHookConfig{"h1", "audit-log", true, {1}, {}}};
  f.gateway.audits = LifecycleHookAuditPage{{LifecycleHookAuditRecord{"h1", "inv-1", 1, 2, 12}}, true};
  core::async::blockingWait(f.notifier.load());
  EXPECT_TRUE(f.state().hasMoreAudits);
  EXPECT_EQ(f.state().audits.size(), 1);

  // One failing list is enough: the other two calls could still answer, but nothing is published
  // unless all three succeed, so the lists of the first load stay.
  f.gateway.failing = {"listHandlers"};
  core::async::blockingWait(f.notifier.load());
  const auto failed = f.state();
  EXPECT_FALSE(failed.loading);
  EXPECT_EQ(failed.handlers.size(), 1);
  EXPECT_EQ(failed.configs.size(), 1);
  EXPECT_EQ(failed.audits.size(), 1);
  EXPECT_FALSE(failed.hasMoreAudits);
  ASSERT_TRUE(failed.error.has_value());
}

TEST(LifecycleHookState, EverySaveHasItsOwnRequestIdAndReloads) {
  // The clock is frozen so that both saves fall in the same millisecond; the second id can then
  // differ only through the notifier's own counting.
  core::async::FakeClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
  core::async::ScopedClockOverride useClock(clock);
  Hooks f;
  LifecycleHookConfigPreview preview;
  preview.sealedConfig.hookId = QStringLiteral("h1");
  core::async::blockingWait(f.notifier.save(preview));
  core::async::blockingWait(f.notifier.save(preview));
  EXPECT_EQ(f.gateway.saveRequestIds,
            (QStringList{"hook-save-1700000000123000", "hook-save-1700000000123001"}));
  // One reload for each of the two successful saves.
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listConfigs")), 2);

  // A failed save is both raised and recorded, and it skips the reload, so the listConfigs count
  // below stays at 2.
  f.gateway.failing = {"save"};
  EXPECT_THROW(core::async::blockingWait(f.notifier.save(preview)), testing::TestFailure);
  EXPECT_TRUE(f.state().error.has_value());
  EXPECT_FALSE(f.state().loading);
  EXPECT_EQ(f.gateway.calls.count(QStringLiteral("listConfigs")), 2);
}

TEST(RemotePairing, AFailedAttemptKeepsItsDraftUntilOneSucceeds) {
  testing::FakeRemoteGateway gateway;
  RemotePairingAttempts attempts;
  const RemotePairingScope scope{"p", "t", "r"};
  const auto first = attempts.draftFor(scope, gateway);
  // Asking again for the same scope before a success returns the stored draft, so a retry repeats
  // its request id and pairing code and the gateway makes no second draft.
  EXPECT_EQ(attempts.draftFor(scope, gateway), first);
  EXPECT_EQ(gateway.drafts, 1);
  attempts.succeeded();
  const auto next = attempts.draftFor(scope, gateway);
  EXPECT_NE(next.requestId, first.requestId);
  EXPECT_NE(next.pairingCode, first.pairingCode);
  EXPECT_EQ(next.runId, "r");
}

TEST(RemoteDevices, LabelsPlatformsAndPresence) {
  RemoteDevice device;
  device.deviceId = QStringLiteral("dev-9");
  EXPECT_EQ(device.label(), "dev-9");
  EXPECT_EQ(device.platformKey(), "unknown");
  EXPECT_EQ(device.presenceWord(), "never_connected");
  device.hasDescriptor = true;
  // A label of blanks counts as empty after trimming, so the device id is shown even though a
  // descriptor is present.
  device.displayLabel = QStringLiteral("   ");
  device.platform = 2;
  EXPECT_EQ(device.label(), "dev-9");
  EXPECT_EQ(device.platformKey(), "ios");
  device.displayLabel = QStringLiteral("  Pixel 8 ");
  device.latestSessionState = 1;
  EXPECT_EQ(device.label(), "Pixel 8");
  EXPECT_TRUE(device.isOnline());
  // Platform 9 has no known name and falls back to "unknown", the same key as for a device without
  // a descriptor.
  device.platform = 9;
  device.latestSessionState = 3;
  EXPECT_EQ(device.platformKey(), "unknown");
  EXPECT_EQ(device.presenceWord(), "expired");
}

}  // namespace
}  // namespace features::agent
