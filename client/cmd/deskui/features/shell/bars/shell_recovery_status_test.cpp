/*
 * Runs the status item inside a provider container whose scope, authority and gateway the tests
 * control. The first test moves between the connection indicator and the recovery pill by changing
 * the link and the profile. The fixture tests then feed snapshots through a fake gateway and press
 * the pill's button, completing each pending call by hand so that the busy state can be observed.
 * The last test uses the pill alone to follow its announcement flag. Provider changes reach the
 * widgets through the event loop, so events are drained before each look.
 */
#include "features/shell/bars/shell_recovery_status.h"

#include "core/async/event_loop.h"
#include "core/services/profile_identity_scope.h"
#include "features/recovery/domain/shell_recovery.h"
#include "features/recovery/testing/fake_recovery_gateway.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;
using features::shell::ShellRecoveryStatus;

// A settable source behind the overridden scope provider: the override watches it, so setState on
// its notifier acts like signing in. It starts out empty, as nobody signed in.
inline const core::state::StateProvider<std::optional<core::services::ProfileIdentityScope>> testScope(
    [](core::state::Ref&) { return std::optional<core::services::ProfileIdentityScope>(); });

TEST(ShellRecoveryStatus, ConnectionIndicatorUntilLinkedWithAProfileThenTheRecoveryState) {
  core::state::ProviderContainer container({core::services::profileIdentityScopeProvider.overrideWith(
      [](core::state::Ref& ref) { return ref.watch(testScope); })});
  QWidget window;
  // The widget finds its providers through the window, so the scope is attached before the child
  // is created.
  core::state::attachScope(window, container);
  auto retry = []() -> QCoro::Task<bool> { co_return true; };
  auto* status = new ShellRecoveryStatus(true, {NodeAgentConnectionStatus::error, 0, 0}, retry, &window);
  window.show();
  core::async::drainEvents();
  ASSERT_NE(status->connectionIndicator(), nullptr);
  EXPECT_NE(status->connectionIndicator()->retryControl(), nullptr);

  // Linked but nobody signed in: the indicator, online, without a retry.
  status->setState(NodeAgentConnectionState::connected());
  core::async::drainEvents();
  // Fetched anew after each change: going from an indicator with retry to one without deletes the
  // old widget.
  ASSERT_NE(status->connectionIndicator(), nullptr);
  EXPECT_EQ(status->connectionIndicator()->retryControl(), nullptr);
  EXPECT_FALSE(status->showsRecoveryStatus());

  container.read(testScope.notifier()).setState(core::services::ProfileIdentityScope{"p1", 1});
  core::async::drainEvents();
  EXPECT_TRUE(status->showsRecoveryStatus());
  EXPECT_EQ(status->connectionIndicator(), nullptr);

  // The link drops again: back to the indicator with its retry.
  status->setState({NodeAgentConnectionStatus::disconnected, 0, 0});
  core::async::drainEvents();
  ASSERT_NE(status->connectionIndicator(), nullptr);
  EXPECT_NE(status->connectionIndicator()->retryControl(), nullptr);
}

}  // namespace

namespace {

using features::recovery::RecoveryAuthority;
using features::recovery::RecoveryFaultDomain;
using features::recovery::RecoveryShellPhase;
using features::recovery::RecoverySnapshot;
using features::shell::RecoveryStatusIndicator;
using features::recovery::testing::FakeRecoveryGateway;
namespace rec = features::recovery;

const RecoveryAuthority kAuthority{{"p1", 1}, "space-a", 2};

inline const core::state::StateProvider<std::optional<RecoveryAuthority>> testAuthority(
    [](core::state::Ref&) { return std::optional<RecoveryAuthority>(); });

// Builds one record for each of the five domains in a fixed order, so index 2 is the LAN; a test
// below relies on that. The snapshot has revision 5 by default, and each record has 4.
RecoverySnapshot snapshotWith(std::optional<RecoveryFaultDomain> offline, qint64 revision = 5) {
  RecoverySnapshot s;
  s.authority = kAuthority;
  s.revision = revision;
  s.updatedAt = QDateTime::fromSecsSinceEpoch(1765789260, Qt::UTC);
  for (auto d : {RecoveryFaultDomain::javaServer, RecoveryFaultDomain::modelSource, RecoveryFaultDomain::lan,
                 RecoveryFaultDomain::dht, RecoveryFaultDomain::local}) {
    rec::RecoveryDomainSnapshot r;
    r.domain = d;
    // Only the DHT is marked as explicit, which is why it gets no button later although it is
    // offline.
    r.replayPolicy = d == RecoveryFaultDomain::dht ? rec::RecoveryReplayPolicy::explicitDhtOnly : rec::RecoveryReplayPolicy::readOnlyAuto;
    r.revision = 4;
    r.changedAt = s.updatedAt;
    // An empty optional equals no domain, so std::nullopt leaves every record without a fault.
    if (offline == d) {
      r.state = rec::RecoveryConnectivityState::offline;
      r.failureReason = rec::RecoveryFailureReason::unreachable;
    }
    s.domains.append(r);
  }
  return s;
}

// The link is up and the profile set from the start, while the authority is still empty. Each test
// therefore begins at the pill in its checking phase.
class RecoveryStatusTest : public ::testing::Test {
 protected:
  RecoveryStatusTest() {
    core::state::attachScope(window_, container_);
    status_ = new ShellRecoveryStatus(true, NodeAgentConnectionState::connected(), {}, &window_);
    window_.show();
    core::async::drainEvents();
  }
  // Drains events first, so callers see the result of their last step. Gives null while the
  // connection indicator is on show.
  RecoveryStatusIndicator* pill() {
    core::async::drainEvents();
    return status_->recoveryIndicator();
  }
  void authorise() {
    container_.read(testAuthority.notifier()).setState(kAuthority);
    core::async::drainEvents();
  }
  // Answers the newest pending read, which after a reload is the second one. The assert ends only
  // this helper, not the test that calls it.
  void loaded(const RecoverySnapshot& s) {
    ASSERT_FALSE(gateway_->pendingGets.isEmpty());
    gateway_->pendingGets.last()->complete(s);
    core::async::drainEvents();
  }

  // Declared before the container because the overrides copy this pointer while the container is
  // initialised. The window follows the container, so it is destroyed first, with its widgets,
  // while their scope still exists.
  std::shared_ptr<FakeRecoveryGateway> gateway_ = std::make_shared<FakeRecoveryGateway>();
  core::state::ProviderContainer container_{{
      core::services::profileIdentityScopeProvider.overrideWithValue(
          std::optional<core::services::ProfileIdentityScope>(core::services::ProfileIdentityScope{"p1", 1})),
      rec::recoveryAuthorityProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testAuthority); }),
      rec::recoveryTransportStatusProvider.overrideWithValue(NodeAgentConnectionStatus::connected),
      rec::recoveryGatewayProvider.overrideWithValue(std::shared_ptr<rec::RecoveryGateway>(gateway_)),
  }};
  QWidget window_;
  ShellRecoveryStatus* status_ = nullptr;
};

TEST_F(RecoveryStatusTest, ChecksWithoutAButtonUntilTheSpaceIsKnownThenOffersRecoveryOfTheOfflineDomain) {
  ASSERT_NE(pill(), nullptr);
  EXPECT_EQ(pill()->projection().phase, RecoveryShellPhase::checking);
  EXPECT_EQ(pill()->actionButton(), nullptr);
  EXPECT_EQ(pill()->objectName(), "recovery_status");

  authorise();
  loaded(snapshotWith(RecoveryFaultDomain::lan));
  EXPECT_EQ(pill()->projection().phase, RecoveryShellPhase::offline);
  // It says what is offline, and so does its accessible name.
  EXPECT_EQ(pill()->label(), QString::fromUtf8("离线：局域网"));
  EXPECT_TRUE(pill()->accessibleName().contains(QString::fromUtf8("离线：局域网")));
  ASSERT_NE(pill()->actionButton(), nullptr);
  EXPECT_EQ(pill()->actionButton()->objectName(), "recovery_retry");
  const QString tryNow = pill()->actionButton()->text();
  pill()->actionButton()->click();
  core::async::drainEvents();
  ASSERT_EQ(gateway_->requestCalls.size(), 1);
  EXPECT_EQ(gateway_->requestCalls[0].first, RecoveryFaultDomain::lan);
  // The fake request stays open until the test completes it, so the button must remain disabled
  // with its other text.
  EXPECT_TRUE(pill()->busy());
  EXPECT_FALSE(pill()->actionButton()->isEnabled());
  EXPECT_NE(pill()->actionButton()->text(), tryNow);
  auto recovered = snapshotWith(std::nullopt, 6);
  // Both revisions go up with the recovery: the snapshot from 5 to 6 and the LAN record at index 2
  // from 4 to 5, so the answer is newer than what was loaded.
  recovered.domains[2].revision = 5;
  gateway_->pendingRequests[0]->complete(recovered);
  core::async::drainEvents();
  EXPECT_EQ(pill()->projection().phase, RecoveryShellPhase::online);
  EXPECT_EQ(pill()->label(), QString::fromUtf8("在线"));
  // With the domain back there is nothing left to recover, so the action is empty and the button
  // goes.
  EXPECT_EQ(pill()->actionButton(), nullptr);
}

TEST_F(RecoveryStatusTest, AFailedStateReloadsFromTheButtonAndAnOfflineDhtOffersNothing) {
  authorise();
  loaded(snapshotWith(RecoveryFaultDomain::dht));
  EXPECT_EQ(pill()->projection().phase, RecoveryShellPhase::offline);
  EXPECT_EQ(pill()->actionButton(), nullptr);

  // The end of the event stream puts the recovery state into its failed phase, so the button now
  // offers a reload in place of a domain recovery.
  gateway_->watches.last().events->close();
  core::async::drainEvents();
  EXPECT_EQ(pill()->projection().phase, RecoveryShellPhase::actionRequired);
  ASSERT_NE(pill()->actionButton(), nullptr);
  pill()->actionButton()->click();
  core::async::drainEvents();
  // The first read came from authorise(), the second from the reload behind the button.
  EXPECT_EQ(gateway_->getCalls.size(), 2);
  EXPECT_TRUE(pill()->busy());
  // Completing the second read ends the action's wait, so busy falls and the phase returns to
  // online in one step.
  loaded(snapshotWith(std::nullopt));
  EXPECT_FALSE(pill()->busy());
  EXPECT_EQ(pill()->projection().phase, RecoveryShellPhase::online);
}

TEST(RecoveryStatusIndicator, AnnouncesEachNewPhaseOnceButNotAFirstOnline) {
  QWidget window;
  window.show();
  auto* online = new RecoveryStatusIndicator(true, rec::RecoveryShellProjection::online(), {}, &window);
  EXPECT_FALSE(online->announcesStatusChanges());
  auto* pill = new RecoveryStatusIndicator(false, rec::RecoveryShellProjection::checking(), {}, &window);
  EXPECT_TRUE(pill->announcesStatusChanges());
  // Lets the frame callback run that lowers the flag.
  core::async::drainEvents();
  EXPECT_FALSE(pill->announcesStatusChanges());
  pill->setProjection(rec::RecoveryShellProjection::online(), {});
  EXPECT_TRUE(pill->announcesStatusChanges());
  core::async::drainEvents();
  EXPECT_FALSE(pill->announcesStatusChanges());
  // The same phase again is not news, so the flag must stay down.
  pill->setProjection(rec::RecoveryShellProjection::online(), {});
  EXPECT_FALSE(pill->announcesStatusChanges());
  // Narrow: no label on show, and the accessible name still names the phase.
  EXPECT_TRUE(pill->accessibleName().contains(pill->label()));
  // The label widget keeps its text in the compact form and is only hidden, so the check is that
  // it is not visible with that text.
  EXPECT_FALSE(pill->findChildren<QLabel*>().last()->isVisible() && pill->findChildren<QLabel*>().last()->text() == pill->label());
}

}  // namespace
