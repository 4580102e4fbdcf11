// The sign-in path as App wires it (the root scope's overrides, the root view, the supervisor and
// its recovery, the fake node agent): the account across a node agent that ends under App (as a
// crash would) and a storage status that cannot be read.

#include "app/root_access.h"
#include "app/running_root_test_support.h"
#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/update/node_agent_recovery.h"
#include "core/update/node_agent_recovery_providers.h"
#include "core/update/supervised_fake_node_agent.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/testing/login_form_driver.h"
#include "features/shell/bars/user_menu_button.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>

namespace app {
namespace {

using core::connection::testing::spinUntil;
using features::storage_setup::StorageSetupGateView;

// A single rule without brackets of its own. scenario() puts them round its argument, so the last
// test can set another rule and a comma in front of this one.
constexpr char kReadyStorage[] = R"({"response": {"storageRoot": "/data", "storageInitialized": true,
  "runtimeReady": true, "runtimePhase": "STORAGE_RUNTIME_PHASE_READY"}})";

// The five fault domains of a recovery snapshot, all online.
QString recoveryDomains() {
  QStringList domains;
  for (const char* domain : {"JAVA_SERVER", "MODEL_SOURCE", "LAN", "DHT", "LOCAL"}) {
    // Wrapping the name in QByteArray compares the text; two plain char pointers would be compared
    // by address. For LAN the entry gets RECOVERY_FAULT_DOMAIN_LAN and READ_ONLY_AUTO, and only
    // DHT gets EXPLICIT_DHT_ONLY.
    const bool dht = QByteArray(domain) == "DHT";
    domains << QStringLiteral(R"({"domain": "RECOVERY_FAULT_DOMAIN_%1", "state": "RECOVERY_CONNECTIVITY_STATE_ONLINE",
      "replayPolicy": "RECOVERY_REPLAY_POLICY_%2", "revision": "1", "changedAt": "2026-12-15T08:30:00Z",
      "applicability": "RECOVERY_DOMAIN_APPLICABILITY_APPLICABLE"})")
                   .arg(QString::fromLatin1(domain),
                        dht ? QStringLiteral("EXPLICIT_DHT_ONLY") : QStringLiteral("READ_ONLY_AUTO"));
  }
  return QLatin1Char('[') + domains.join(QLatin1Char(',')) + QLatin1Char(']');
}

// One account that signs in, its active space, and held unread-count and recovery watches, after
// the given storage status rules.
// The node agent keeps its sign-in in its data folder, as the real one keeps it in its storage.
QString scenario(const QString& storageRules) {
  // Login sets the auth state to "in", and GetAuthStatus depends on it: its first rule answers
  // with Ann once that state is set, its second answers signed out otherwise. The persistFlags
  // entry names the same state, which is how the sign-in outlives a restart. Profile p1 with
  // generation 1 is repeated in the account, space and recovery answers, so change them together.
  return QStringLiteral(R"({"persistFlags": ["auth"], "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
    "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [%1],
    "/vantrel.facade.auth.AuthFacadeService/CreateAuthCaptcha": [{"response": {"challengeId": "c1", "imagePng": "iVBORw0KGgo="}}],
    "/vantrel.facade.auth.AuthFacadeService/Login": [{"setState": {"auth": "in"}, "response": {
      "success": true, "message": "ok", "user": {"userId": "u1", "email": "ann@example.com", "displayName": "Ann"}}}],
    "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [
      {"whenState": {"auth": "in"}, "response": {"loggedIn": true, "userId": "u1", "email": "ann@example.com",
        "displayName": "Ann", "activeProfileId": "p1", "profileRuntimeState": "PROFILE_RUNTIME_STATE_READY",
        "profileGeneration": "1"}},
      {"response": {"loggedIn": false}}],
    "/vantrel.facade.notification.NotificationService/WatchUnreadCount": [
      {"stream": [{"message": {"count": 2}}], "hold": true}],
    "/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace": [{"response": {"success": true, "snapshot": {
      "authority": {"profileId": "p1", "generation": "1"}, "spaceId": "public", "revision": "1",
      "updatedAt": "2026-12-15T08:00:00Z"}}}],
    "/vantrel.facade.recovery.RecoveryService/GetRecoverySnapshot": [{"response": {"success": true, "snapshot": {
      "authority": {"profileId": "p1", "generation": "1"}, "spaceId": "public", "spaceRevision": "1", "revision": "3",
      "updatedAt": "2026-12-15T08:30:00Z", "domains": %2}}}],
    "/vantrel.facade.recovery.RecoveryService/WatchRecoverySnapshot": [{"stream": [], "hold": true}]}})")
      .arg(storageRules, recoveryDomains());
}

// start() builds a chain in which each part uses the ones before it: agent, recovery, root
// container, window. The helpers dereference these members, so a test calls start() first.
class SignInWiring : public ::testing::Test {
 protected:
  void TearDown() override {
    // Reverse of the order in start(). The window reads from root, and root's overrides hold raw
    // pointers to recovery and to the agent's connector, so each user goes before what it points
    // to.
    running.reset();
    root.reset();
    recovery.reset();
    agent.reset();
  }

  // The node agent started by its supervisor, App's root view on it, its page area shown.
  void start(const QString& scenarioJson) {
    agent = std::make_unique<core::update::testing::SupervisedFakeNodeAgent>(
        scenarioJson, false, core::update::testing::quickReconnectDelays());
    recovery = core::update::testing::startWithRecovery(*agent);
    // App's own overrides come first, then two that point the root at the fake agent's connector
    // and at the same recovery object that restartTheNodeAgent() drives.
    auto overrides = rootScopeOverrides();
    overrides.push_back(core::connection::nodeAgentConnectorProvider.overrideWithValue(&agent->connector()));
    overrides.push_back(core::update::nodeAgentRecoveryProvider.overrideWithValue(recovery.get()));
    root = std::make_unique<core::state::ProviderContainer>(std::move(overrides));
    running = std::make_unique<testing::RunningRoot>(*root, [this](QObject* owner) {
      PluginChannelInitializer::Channels channels;
      // The channel hooks are replaced by counters. The lambdas capture nothing and take the
      // fixture as a parameter, because a coroutine frame copies its parameters but not the
      // captures of its closure.
      channels.initialize = core::async::bindFrame(
          [](auto* self) -> QCoro::Task<> {
            ++self->channelStarts;
            co_return;
          },
          this);
      channels.suspend = core::async::bindFrame(
          [](auto* self) -> QCoro::Task<> {
            ++self->channelSuspensions;
            co_return;
          },
          this);
      return std::make_unique<PluginChannelInitializer>(channels, owner);
    });
    ASSERT_NE(running->gate(), nullptr);
  }

  [[nodiscard]] bool gateShows(StorageSetupGateView view) {
    // Polls until the view matches or the time limit ends, so views the gate passes through on the
    // way don't fail the wait.
    return spinUntil([&] { return running->gate()->currentView() == view; }, 10'000);
  }
  features::shell::UserMenuButton* menu() { return running->window.findChild<features::shell::UserMenuButton*>(); }
  // Empty while the window has no user menu button, so a wait on the name can begin before the
  // page is built.
  QString menuName() { return menu() != nullptr ? menu()->buttonState().name : QString(); }

  // Signs in through the user menu's sign-in entry and its dialog, once its captcha is there.
  bool signInFromTheMenu() {
    // Counted before the click, so that a captcha request from an earlier dialog can't satisfy the
    // wait below. The menu button must exist by now: callers wait for its name or for the button
    // itself.
    const int captchas = requests("CreateAuthCaptcha");
    (void)menu()->select(QStringLiteral("login"));
    if (!spinUntil([&] { return features::auth::isAuthLoginDialogOpen() && requests("CreateAuthCaptcha") > captchas; },
                   5000)) {
      return false;
    }
    // The condition is never true, so this runs for its whole time limit. The journal proves that
    // the captcha was requested, not that its answer has reached the dialog.
    spinUntil([] { return false; }, 300);
    return features::auth::testing::submitLoginDialog();
  }

  // The journal lines of the method, from line `from` on.
  [[nodiscard]] int requests(const QString& method, int from = 0) const {
    // Reads the journal afresh on each call, as it grows while the test runs. The match is by
    // substring and a line counts once; a file that can't be opened counts as 0.
    QFile file(agent->journal());
    if (!file.open(QIODevice::ReadOnly)) {
      return 0;
    }
    const auto lines = file.readAll().split('\n');
    int count = 0;
    for (int i = from; i < lines.size(); ++i) {
      count += lines[i].contains(method.toUtf8()) ? 1 : 0;
    }
    return count;
  }
  [[nodiscard]] int journalLines() const {
    QFile file(agent->journal());
    // Counts line ends, which makes the result usable as `from` in requests(). With "a\nb\n" it is
    // 2, and the next line written lands at index 2 of the split text.
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
  }

  bool restartTheNodeAgent() { return core::update::testing::restartTheNodeAgent(*agent, *recovery); }

  // Declared in the order start() fills them, so that implicit destruction, last to first, agrees
  // with TearDown().
  std::unique_ptr<core::update::testing::SupervisedFakeNodeAgent> agent;
  std::unique_ptr<core::update::NodeAgentRecovery> recovery;
  std::unique_ptr<core::state::ProviderContainer> root;
  std::unique_ptr<testing::RunningRoot> running;
  int channelStarts = 0;
  int channelSuspensions = 0;
};

TEST_F(SignInWiring, ANodeAgentThatKeepsTheSignInKeepsTheUserSignedInAndItsWatchesAcrossItsRestart) {
  start(scenario(kReadyStorage));
  ASSERT_TRUE(gateShows(StorageSetupGateView::app));
  ASSERT_TRUE(spinUntil([&] { return menuName() == QString::fromUtf8("未登录"); }, 10'000));
  ASSERT_TRUE(signInFromTheMenu());
  ASSERT_TRUE(spinUntil([&] { return menuName() == "Ann"; }, 10'000)) << menuName().toStdString();
  // Both watches must be open before the restart. Otherwise a first opening that came late would
  // be taken for a reopening further down.
  ASSERT_TRUE(spinUntil(
      [&] { return requests("WatchUnreadCount") > 0 && requests("WatchRecoverySnapshot") > 0 && channelStarts == 1; },
      10'000));

  int signOuts = 0;
  // Listening starts once Ann is signed in, so the earlier signed-out state isn't counted. It also
  // catches a brief sign-out that the final check of the name would miss.
  auto follow = root->listen(features::auth::isLoggedInProvider, [&](const bool& in) { signOuts += in ? 0 : 1; });
  // Taken before the restart, so the counts below leave out what the first run of the agent was
  // asked. If it is 40, requests() starts at index 40.
  const int before = journalLines();
  ASSERT_TRUE(restartTheNodeAgent());
  EXPECT_TRUE(spinUntil([&] { return requests("GetAuthStatus", before) > 0; }, 10'000))
      << "the new node agent was never asked for the account";
  EXPECT_TRUE(spinUntil([&] { return requests("WatchUnreadCount", before) > 0; }, 15'000))
      << "the unread-count watch was not opened again";
  EXPECT_TRUE(spinUntil([&] { return requests("WatchRecoverySnapshot", before) > 0; }, 10'000))
      << "the recovery snapshot watch was not opened again";
  // scenario() has no rule for WatchApprovals; the check needs only the request's line in the
  // journal.
  EXPECT_TRUE(spinUntil([&] { return requests("WatchApprovals", before) > 0; }, 10'000))
      << "the approvals watch was not opened again";
  // Read after the waits above, so these three checks cover the time in which the account was
  // asked for again and the watches came back.
  EXPECT_EQ(menuName(), "Ann");
  EXPECT_EQ(signOuts, 0) << "the pages behind the sign-in were swapped for its prompt meanwhile";
  EXPECT_EQ(channelSuspensions, 0);
}

TEST_F(SignInWiring, ASignInAfterARestartShowsTheAccount) {
  start(scenario(kReadyStorage));
  ASSERT_TRUE(gateShows(StorageSetupGateView::app));
  ASSERT_TRUE(spinUntil([&] { return menuName() == QString::fromUtf8("未登录"); }, 10'000));
  // Nobody has signed in yet, so the restarted agent still answers signed out and the sign-in
  // below is the first.
  ASSERT_TRUE(restartTheNodeAgent());
  ASSERT_TRUE(gateShows(StorageSetupGateView::app));
  ASSERT_TRUE(signInFromTheMenu());
  EXPECT_TRUE(spinUntil([&] { return menuName() == "Ann"; }, 10'000)) << menuName().toStdString();
  // The counter runs from start(), so 1 means that neither the signed-out time nor the restart
  // started the channels.
  EXPECT_TRUE(spinUntil([&] { return channelStarts == 1; }, 5000));
}

// The first read of the storage status fails: the gate says so (and logs it), the account status
// is that failure rather than a signed-out account, and the gate's retry brings both back.
TEST_F(SignInWiring, AStorageStatusThatFailsOnceIsAnErrorUntilTheRetry) {
  // Must exist before start(), since the failing read happens while the gate comes up.
  core::connection::testing::LogCapture log;
  // Two rules in order: the error applies once, then the ready answer takes over. The first read
  // gets UNAVAILABLE and the one after the retry gets READY.
  start(scenario(QStringLiteral(R"({"times": 1, "error": {"code": "UNAVAILABLE", "message": "starting"}}, %1)")
                     .arg(kReadyStorage)));
  ASSERT_TRUE(gateShows(StorageSetupGateView::error));
  EXPECT_FALSE(log.containing(QStringLiteral("读取存储初始化状态失败")).isEmpty());
  // A status that is still loading would have neither error nor value, so the checks wait for it
  // to settle.
  ASSERT_TRUE(spinUntil([&] { return !root->read(features::auth::authStatusProvider).isLoading(); }, 5000));
  const auto failed = root->read(features::auth::authStatusProvider);
  EXPECT_TRUE(failed.hasError());
  EXPECT_FALSE(failed.hasValue()) << "a storage status that could not be read reads as signed out";
  // The failure comes from the storage status alone: the agent has not been asked for the account.
  // This must be checked before the retry, which leads to that request.
  EXPECT_EQ(requests("GetAuthStatus"), 0);

  auto* retry = running->gate()->findChild<QPushButton*>(QStringLiteral("storage_setup_retry"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(gateShows(StorageSetupGateView::app));
  EXPECT_TRUE(spinUntil([&] { return root->read(features::auth::authStatusProvider).hasValue(); }, 10'000));
  EXPECT_FALSE(root->read(features::auth::authStatusProvider).hasError());
  EXPECT_GT(requests("GetAuthStatus"), 0);
  // signInFromTheMenu() dereferences the button, and the gate can show the app view before the
  // button is found.
  ASSERT_TRUE(spinUntil([&] { return menu() != nullptr; }, 10'000));
  ASSERT_TRUE(signInFromTheMenu());
  EXPECT_TRUE(spinUntil([&] { return menuName() == "Ann"; }, 10'000)) << menuName().toStdString();
}

}  // namespace
}  // namespace app
