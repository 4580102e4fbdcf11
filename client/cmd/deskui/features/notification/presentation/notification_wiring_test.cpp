// The approvals as App wires them, against the node agent its supervisor runs: the connector and
// its recovery, the notification service on that connector, the providers and the bell. A watch
// whose row ended is a pause: the approval the node agent raises after an outage pops up, and a
// node agent that comes back after a restart is followed at once.

#include "features/notification/presentation/notification_bell.h"

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/i18n/i18n_providers.h"
#include "core/update/node_agent_recovery.h"
#include "core/update/supervised_fake_node_agent.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/notification/data/notification_grpc_service.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/presentation/tool_approval_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>

#include <csignal>

namespace features::notification {
namespace {

using namespace std::chrono_literals;
using core::connection::testing::spinUntil;
using core::update::testing::advanceUntil;
using core::update::testing::SupervisedFakeNodeAgent;

constexpr char kWatchApprovals[] = "/vantrel.facade.notification.NotificationService/WatchApprovals";

// The node agent serves, and its approvals watch either fails (the outage) or holds one approval;
// on a port of its own when one is given.
QString scenario(const char* approvalId, int port = 0) {
  const QString watch =
      approvalId == nullptr
          ? QStringLiteral(R"([{"error": {"code": "UNAVAILABLE", "message": "not answering"}}])")
          : QStringLiteral(R"([{"stream": [{"message": {"approvalId": "%1", "kind": "APPROVAL_KIND_TOOL_CALL",
              "toolName": "web_search", "spaceId": "public"}}], "hold": true}])")
                .arg(QString::fromLatin1(approvalId));
  return QStringLiteral(R"({"health": {"status": "SERVICE_STATUS_SERVING"}, "port": %3, "methods": {"%1": %2}})")
      .arg(QString::fromLatin1(kWatchApprovals), watch)
      .arg(port);
}

bool writeScenario(const QString& json) {
  QFile file(QString::fromUtf8(qgetenv("FAKE_NODE_AGENT_SCENARIO")));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(json.toUtf8()) >= 0;
}

int answersFor(const SupervisedFakeNodeAgent& agent, const char* approvalId) {
  QFile journal(agent.journal());
  if (!journal.open(QIODevice::ReadOnly)) return -1;
  int answered = 0;
  for (const QByteArray& line : journal.readAll().split('\n')) {
    answered += line.contains("RespondToApproval") && line.contains(approvalId) ? 1 : 0;
  }
  return answered;
}

int journalCount(const SupervisedFakeNodeAgent& agent, const char* text) {
  QFile file(agent.journal());
  return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count(text)) : 0;
}

// The running node agent reads its scenario again, as the fake does on a hang-up.
bool reload(const SupervisedFakeNodeAgent& agent, const QString& json) {
  QFile file(QString::fromUtf8(qgetenv("FAKE_NODE_AGENT_SCENARIO")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json.toUtf8()) < 0) return false;
  file.close();
  const int before = journalCount(agent, "\"reloaded\"");
  const auto pid = agent.agent();
  if (!pid || ::kill(static_cast<pid_t>(*pid), SIGHUP) != 0) return false;
  return spinUntil([&] { return journalCount(agent, "\"reloaded\"") > before; }, 10'000);
}

class NotificationWiring : public ::testing::Test {
 protected:
  NotificationWiring() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = std::make_unique<SupervisedFakeNodeAgent>(scenario(nullptr), false,
                                                      core::update::testing::quickReconnectDelays());
  }
  ~NotificationWiring() override {
    for (auto* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QDialog*>(w) != nullptr) delete w;
    }
    host.reset();
    scope.reset();
    recovery.reset();
    agent.reset();
  }

  // Started before the fake clock runs (the supervisor waits in real time), then connected under it.
  void start() {
    core::async::blockingWait(agent->supervisor().startIfNeeded());
    ASSERT_TRUE(agent->agent().has_value());
    useClock = std::make_unique<core::async::ScopedClockOverride>(clock);
    recovery = std::make_unique<core::update::NodeAgentRecovery>(agent->supervisor(), agent->connector());
    (void)agent->connector().initialize();
    ASSERT_TRUE(advanceUntil(clock, [&] {
      return agent->connector().state().status == core::connection::NodeAgentConnectionStatus::connected;
    }, 1));
    recovery->start();
    scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(&agent->connector()),
        features::auth::isLoggedInProvider.overrideWithValue(true),
        features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
    });
    host = std::make_unique<QWidget>();
    core::state::attachScope(*host, *scope);
    bell = new NotificationBell(host.get());
    host->show();
  }
  [[nodiscard]] const SharedWatch<ApprovalEvent>& approvals() const {
    return *dynamic_cast<const NotificationGrpcService&>(*scope->read(notificationGatewayProvider)).approvalWatch();
  }
  [[nodiscard]] QString onScreen() const {
    return bell->approvalDialog() != nullptr ? bell->approvalDialog()->event().approvalId : QString();
  }

  core::async::FakeClock clock;
  std::unique_ptr<core::async::ScopedClockOverride> useClock;
  std::unique_ptr<SupervisedFakeNodeAgent> agent;
  std::unique_ptr<core::update::NodeAgentRecovery> recovery;
  std::unique_ptr<core::state::ProviderContainer> scope;
  std::unique_ptr<QWidget> host;
  NotificationBell* bell = nullptr;
};

TEST_F(NotificationWiring, AnApprovalPopsUpAfterAnOutageAndAtOnceFromANodeAgentBackAfterARestart) {
  start();
  // 75 s of a node agent that does not answer the watch: its row of reopens ends meanwhile.
  const auto outage = clock.elapsed();
  ASSERT_TRUE(advanceUntil(clock, [&] { return clock.elapsed() - outage >= 75s; }));
  EXPECT_TRUE(approvals().hasEnded());
  const int tried = journalCount(*agent, kWatchApprovals);
  EXPECT_GE(tried, 11);
  EXPECT_LE(tried, 13) << "past its row the watch tries at its longest wait, not every 5 s";

  // It answers again with an approval: the watch, still tried, brings it up within its longest wait.
  ASSERT_TRUE(reload(*agent, scenario("ap-after-outage")));
  const auto answering = clock.elapsed();
  ASSERT_TRUE(advanceUntil(clock, [&] { return onScreen() == "ap-after-outage"; }))
      << "the approval never popped up after the outage";
  EXPECT_LE(clock.elapsed() - answering, 31s);
  bell->approvalDialog()->reject();
  ASSERT_TRUE(spinUntil([&] { return bell->approvalDialog() == nullptr; }));
  ASSERT_EQ(bell->waitingApprovals().size(), 1);

  // Another outage ends the row again; the node agent is then restarted with another approval.
  ASSERT_TRUE(reload(*agent, scenario(nullptr)));
  ASSERT_TRUE(advanceUntil(clock, [&] { return approvals().hasEnded(); }));
  ASSERT_TRUE(reload(*agent, scenario("ap-after-restart")));
  const auto restarting = clock.elapsed();
  ASSERT_TRUE(core::update::testing::restartTheNodeAgent(*agent, *recovery, core::update::testing::realTimeOn(clock)));
  ASSERT_TRUE(advanceUntil(clock, [&] { return onScreen() == "ap-after-restart"; }, 1, 15'000))
      << "the ended watch did not follow the node agent that came back";
  EXPECT_LT(clock.elapsed() - restarting, 30s) << "it waited for its longest wait instead of the return";
  // The approval the old node agent raised left with it.
  EXPECT_TRUE(bell->waitingApprovals().isEmpty());
}

// An approval dialog open when its node agent dies belongs to it: once the node agent that the
// supervisor starts again answers, the dialog closes unanswered, nothing is answered to the new
// node agent (which never raised it), and the new node agent's own approval pops up.
TEST_F(NotificationWiring, AnApprovalDialogOpenAcrossARestartLeavesUnansweredAndTheNewOnesApprovalShows) {
  QFile first(QString::fromUtf8(qgetenv("FAKE_NODE_AGENT_SCENARIO")));
  ASSERT_TRUE(first.open(QIODevice::WriteOnly | QIODevice::Truncate));
  first.write(scenario("ap-old").toUtf8());
  first.close();
  start();
  ASSERT_TRUE(advanceUntil(clock, [&] { return onScreen() == "ap-old"; })) << "the first approval never popped up";
  QPointer<ToolApprovalDialog> old = bell->approvalDialog();

  QFile next(QString::fromUtf8(qgetenv("FAKE_NODE_AGENT_SCENARIO")));
  ASSERT_TRUE(next.open(QIODevice::WriteOnly | QIODevice::Truncate));
  next.write(scenario("ap-new").toUtf8());
  next.close();
  ASSERT_TRUE(core::update::testing::restartTheNodeAgent(*agent, *recovery, core::update::testing::realTimeOn(clock)));
  ASSERT_TRUE(advanceUntil(clock, [&] { return onScreen() == "ap-new"; }, 1, 15'000))
      << "the new node agent's approval did not show";
  EXPECT_TRUE(old.isNull() || !old->isVisible()) << "the old node agent's dialog stayed on screen";
  EXPECT_TRUE(bell->waitingApprovals().isEmpty());
  // Its countdown long run out, nothing was answered for the approval the new node agent never
  // raised (the new one's own countdown answers for it alone).
  clock.advance(std::chrono::minutes(5));
  spinUntil([] { return false; }, 200);
  QFile journal(agent->journal());
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  int answeredOld = 0;
  for (const QByteArray& line : journal.readAll().split('\n')) {
    answeredOld += line.contains("RespondToApproval") && line.contains("ap-old") ? 1 : 0;
  }
  EXPECT_EQ(answeredOld, 0);
}

// A restart in place (the same port, another process): the old node agent's approval dialog closes
// the moment its process ends, before anything answers on the port again, and nothing is answered
// for it to the node agent that then answers there, neither by 批准 nor by the automatic refusal.
TEST_F(NotificationWiring, AnApprovalDialogClosesTheMomentItsNodeAgentEndsAcrossARestartInPlace) {
  const int port = core::connection::testing::FakeNodeAgentProcess::closedPort();
  ASSERT_TRUE(writeScenario(scenario("ap-old", port)));
  start();
  ASSERT_TRUE(advanceUntil(clock, [&] { return onScreen() == "ap-old"; })) << "the first approval never popped up";
  QPointer<ToolApprovalDialog> old = bell->approvalDialog();
  const auto first = agent->connector().nodeAgentInstance();
  ASSERT_GT(first, 0U);

  ASSERT_TRUE(writeScenario(scenario("ap-new", port)));
  std::optional<std::uint64_t> closedUnder;
  const auto realTime = core::update::testing::realTimeOn(clock);
  ASSERT_TRUE(core::update::testing::restartTheNodeAgent(*agent, *recovery, [&] {
    if (!closedUnder && (old.isNull() || !old->isVisible())) closedUnder = agent->connector().nodeAgentInstance();
    // 批准 pressed on the old dialog while it can still be pressed sends nothing.
    if (old && old->isVisible() && agent->connector().nodeAgentInstance() != first) old->respond(true);
    realTime();
  }));
  EXPECT_EQ(closedUnder, std::optional<std::uint64_t>(0)) << "the dialog waited for another node agent to answer";
  ASSERT_TRUE(advanceUntil(
      clock, [&] { return onScreen() == "ap-new"; }, 1, 15'000));
  EXPECT_NE(agent->connector().nodeAgentInstance(), first);
  // Long past its countdown: the old approval was never answered, to either node agent.
  clock.advance(std::chrono::minutes(5));
  spinUntil([] { return false; }, 200);
  EXPECT_EQ(answersFor(*agent, "ap-old"), 0);
}

}  // namespace
}  // namespace features::notification
