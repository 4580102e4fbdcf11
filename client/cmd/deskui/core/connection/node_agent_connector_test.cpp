#include "core/connection/node_agent_connector.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/health_methods.h"
#include "core/connection/watch_reopener.h"
#include "core/services/state_error.h"
#include "core/state/session.h"
#include "core/state/state.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace core::connection {
struct NodeAgentConnectorTestAccess {
  static QString target(const NodeAgentConnector& connector) { return connector.channelTarget(); }
};
}  // namespace core::connection

namespace {

using namespace std::chrono_literals;
using core::async::Duration;
using core::connection::NodeAgentConnectionState;
using core::connection::NodeAgentConnectionStatus;
using core::connection::NodeAgentConnector;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;
using Status = NodeAgentConnectionStatus;

const QString kPing = QStringLiteral("/vantrel.client.health.HealthService/Ping");
const QString kCheck = QStringLiteral("/vantrel.client.health.HealthService/Check");

QString scenario(const QString& status = QStringLiteral("SERVICE_STATUS_SERVING"), const QString& extra = {}) {
  return QStringLiteral(R"({"machineId": "agent-m1", "version": "  2.4.0 \n", "health": {"status": "%1"}%2})")
      .arg(status, extra);
}

QCoro::Task<bool> answered(bool told) { co_return told; }

struct Recorded {
  NodeAgentConnectionState state;
  Duration at;
};

class ConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override { NodeAgentConnector::resetEndpointForTesting(); }

  std::unique_ptr<NodeAgentConnector> makeConnector() {
    auto connector = std::make_unique<NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    subscription = connector->connectionStateStream().listen(
        [this](const NodeAgentConnectionState& s) { states.push_back({s, core::async::elapsed()}); });
    return connector;
  }

  // Waits until the connector has published a state that satisfies the test.
  bool waitForState(NodeAgentConnector& c, const std::function<bool(const NodeAgentConnectionState&)>& test) {
    return spinUntil([&] { return test(c.state()); });
  }

  // The error is published before the retry's timer is set: a fake clock moved in between would
  // pass that timer by.
  bool waitForRetryArmed(NodeAgentConnector& c) {
    return spinUntil([&] { return c.state().status == Status::error && c.isReconnecting(); });
  }

  std::vector<NodeAgentConnectionState> plainStates() const {
    std::vector<NodeAgentConnectionState> out;
    for (const auto& r : states) {
      out.push_back(r.state);
    }
    return out;
  }

  FakeNodeAgentProcess agent;
  LogCapture log;
  std::vector<Recorded> states;
  core::async::Subscription subscription;
};

TEST_F(ConnectorTest, InitializeConnectsPingsInSequenceAndStartsTheHeartbeat) {
  ASSERT_TRUE(agent.start(scenario()));
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  EXPECT_EQ(connector->state(), NodeAgentConnectionState::connected());
  EXPECT_TRUE(connector->isInitialized());
  EXPECT_TRUE(connector->heartbeatRunning());
  EXPECT_EQ(core::connection::NodeAgentConnectorTestAccess::target(*connector), QStringLiteral("127.0.0.1:%1").arg(agent.port()));
  EXPECT_EQ(NodeAgentConnector::host(), "127.0.0.1");
  EXPECT_EQ(connector->nodeId(), std::optional<QString>("agent-m1"));
  EXPECT_EQ(log.containing(QStringLiteral("从端口文件加载: 127.0.0.1:%1").arg(agent.port())).size(), 1);

  core::async::blockingWait(connector->initialize());  // once only
  EXPECT_TRUE(core::async::blockingWait(connector->reconnect()));
  ASSERT_TRUE(agent.waitForRequests(kPing, 2));
  const auto pings = agent.requests(kPing);
  ASSERT_EQ(pings.size(), 2U);
  const auto body = pings[0].value("body").toObject();
  EXPECT_EQ(body.value("sequence").toString(), "1");
  EXPECT_EQ(body.value("sourceId").toString(), "tessel_ui");
  EXPECT_EQ(body.value("sourceType").toString(), "SOURCE_TYPE_TESSEL_UI");
  EXPECT_FALSE(body.contains("machineId"));
  EXPECT_NEAR(pings[0].value("deadlineMs").toDouble(), 2000, 500);
  EXPECT_TRUE(pings[0].value("metadata").toObject().keys().filter("x-").isEmpty());
  EXPECT_EQ(pings[1].value("body").toObject().value("sequence").toString(), "2");
  EXPECT_EQ(connector->pingSequence(), 2U);

  // The reconnect of a node agent that answers where it did keeps it connected throughout.
  spinUntil([&] { return states.size() >= 4; });
  EXPECT_EQ(plainStates(), (std::vector<NodeAgentConnectionState>{
                               NodeAgentConnectionState::connectingStart(),
                               {Status::connecting, 0, 1},
                               NodeAgentConnectionState::connected(),
                               NodeAgentConnectionState::connected()}));
}

TEST_F(ConnectorTest, ConcurrentFirstInitializeCallsConnectOnce) {
  ASSERT_TRUE(agent.start(scenario()));
  auto connector = makeConnector();
  auto first = connector->initialize();
  auto second = connector->initialize();
  core::async::blockingWait(second);
  core::async::blockingWait(first);
  EXPECT_EQ(connector->pingSequence(), 1U);
  EXPECT_EQ(connector->state().status, Status::connected);
}

TEST_F(ConnectorTest, StartingIsNotServing) {
  ASSERT_TRUE(agent.start(scenario(QStringLiteral("SERVICE_STATUS_STARTING"))));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  EXPECT_EQ(connector->state(), (NodeAgentConnectionState{Status::error, 2002, 1}));
  EXPECT_EQ(connector->state().diagnosticId(), std::optional<QString>("VT-2002"));
  EXPECT_EQ(log.containing(QStringLiteral("首次连接失败，已进入有界指数退避: code=VT-2002")).size(), 1);
}

TEST_F(ConnectorTest, UnreachableAgentFollowsTheTimetableAndStaysInErrorUntilReconnect) {
  agent.writePortFile(FakeNodeAgentProcess::closedPort());
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  EXPECT_EQ(connector->state(), (NodeAgentConnectionState{Status::error, 4001, 1}));
  for (int attempt = 2; attempt <= 6; ++attempt) {
    ASSERT_TRUE(clock.nextDue().has_value());
    clock.advance(*clock.nextDue());
    ASSERT_TRUE(waitForState(*connector, [&](const auto& s) {
      return s.status == Status::error && s.attempt == attempt;
    })) << attempt;
  }
  spinUntil([&] { return !states.empty() && states.back().state.attempt == 6 && states.back().state.status == Status::error; });
  clock.advance(120s);  // heartbeat ticks in error send nothing; nothing retries by itself
  core::async::drainEvents();
  EXPECT_EQ(connector->pingSequence(), 6U);
  EXPECT_EQ(connector->state(), (NodeAgentConnectionState{Status::error, 4001, 6}));

  std::vector<Duration> attemptTimes;
  for (const auto& r : states) {
    if (r.state.status == Status::connecting && r.state.attempt > 0) {
      attemptTimes.push_back(r.at);
    }
  }
  EXPECT_EQ(attemptTimes, (std::vector<Duration>{0s, 2s, 6s, 14s, 30s, 60s}));
  EXPECT_EQ(log.containing(QStringLiteral("Ping 失败: grpc_code=UNAVAILABLE diagnostic=VT-4001")).size(), 6);
  EXPECT_EQ(log.containing(QStringLiteral("首次连接失败，已进入有界指数退避: code=VT-4001")).size(), 1);

  ASSERT_TRUE(agent.start(scenario()));
  EXPECT_TRUE(core::async::blockingWait(connector->reconnect()));
  EXPECT_EQ(connector->state(), NodeAgentConnectionState::connected());
  EXPECT_EQ(log.containing(QStringLiteral("端口变化")).size(), 0);  // reconnect always rebuilds, silently
}

// A node agent whose process ends is lost at once, not at the next heartbeat, and the one that
// takes its place is asked as soon as its pid file names it, on the port it chose.
TEST_F(ConnectorTest, AnEndedProcessIsLostAtOnceAndANewPortIsFollowed) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  ASSERT_EQ(connector->state().status, Status::connected);
  const int oldPort = agent.port();

  agent.stop();
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::error; }));
  EXPECT_EQ(clock.elapsed(), Duration::zero()) << "the loss waited for the clock";
  EXPECT_EQ(log.containing(QStringLiteral("本地服务进程已退出，立即重新连接")).size(), 1);
  EXPECT_EQ(connector->nodeAgentInstance(), 0U);

  // The new process names itself in the pid file: asked at once, not at the schedule's next try.
  ASSERT_TRUE(agent.start(scenario()));
  ASSERT_NE(agent.port(), oldPort);
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::connected; }));
  EXPECT_EQ(clock.elapsed(), Duration::zero());
  EXPECT_EQ(log.containing(QStringLiteral("端口变化 %1 → %2，重建 channel").arg(oldPort).arg(agent.port())).size(), 1);
  EXPECT_EQ(core::connection::NodeAgentConnectorTestAccess::target(*connector), QStringLiteral("127.0.0.1:%1").arg(agent.port()));
  EXPECT_EQ(connector->returns(), 1U);
  EXPECT_EQ(connector->nodeAgentInstance(), 2U);
}

// Another process's return waits for the gate App set (that process saying who is signed in on
// it), and is told once the gate ends; the return of the same process after an outage is told at once.
TEST_F(ConnectorTest, AnotherProcesssReturnWaitsForTheGateAndTheSameProcesssDoesNot) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  std::vector<std::uint64_t> gated;
  auto open = std::make_shared<core::async::Completer<bool>>();
  connector->setReturnGate([&gated, open](std::uint64_t instance) -> QCoro::Task<bool> {
    gated.push_back(instance);
    return open->future();
  });
  core::async::blockingWait(connector->initialize());
  ASSERT_EQ(connector->nodeAgentInstance(), 1U);
  std::vector<std::uint64_t> told;
  auto heard = connector->returnStream().listen([&](std::uint64_t r) { told.push_back(r); });

  agent.stop();
  ASSERT_TRUE(agent.start(scenario()));
  ASSERT_TRUE(waitForState(*connector, [&](const auto& s) {
    return s.status == Status::connected && connector->nodeAgentInstance() == 2;
  }));
  core::async::drainEvents();
  EXPECT_EQ(gated, (std::vector<std::uint64_t>{2}));
  EXPECT_TRUE(told.empty()) << "told before the gate ended";
  open->complete(true);
  ASSERT_TRUE(spinUntil([&] { return !told.empty(); }, 3000));
  EXPECT_EQ(told, (std::vector<std::uint64_t>{1}));

  // The same process back after an outage the heartbeat found: no gate.
  ASSERT_TRUE(agent.reload(scenario(QStringLiteral("SERVICE_STATUS_NOT_SERVING"))));
  clock.advance(NodeAgentConnector::kHeartbeatPeriod);
  ASSERT_TRUE(waitForRetryArmed(*connector));
  ASSERT_TRUE(agent.reload(scenario()));
  clock.advance(1s);
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::connected; }));
  ASSERT_TRUE(spinUntil([&] { return told.size() == 2; }, 3000)) << connector->returns();
  EXPECT_EQ(gated.size(), 1U);
}

// A gate that has not been told (a failed or late status read) holds the return and is asked again
// on the connection's schedule, its last delay on and on; the connection to that process lost and
// back asks it at once and tells nothing by itself; the first answer tells the return once.
TEST_F(ConnectorTest, AGateNotToldIsAskedAgainOnTheConnectionsScheduleUntilItIs) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  std::vector<Duration> asked;
  bool answers = false;
  connector->setReturnGate([&](std::uint64_t) {
    asked.push_back(clock.elapsed());
    return answered(answers);
  });
  core::async::blockingWait(connector->initialize());
  std::vector<std::uint64_t> told;
  auto heard = connector->returnStream().listen([&](std::uint64_t r) { told.push_back(r); });

  agent.stop();
  ASSERT_TRUE(agent.start(scenario()));
  ASSERT_TRUE(waitForState(*connector, [&](const auto& s) {
    return s.status == Status::connected && connector->nodeAgentInstance() == 2;
  }));
  core::async::drainEvents();
  ASSERT_EQ(asked.size(), 1U);
  const auto start = asked.front();
  // 1, 2, 4, 8, 16 and 30 s apart, then 30 s on: nine asks in the first two and a half minutes.
  for (int step = 0; step < 150; ++step) {
    clock.advance(1s);
    core::async::drainEvents();
  }
  std::vector<Duration> gaps;
  for (std::size_t i = 1; i < asked.size(); ++i) gaps.push_back(asked[i] - asked[i - 1]);
  EXPECT_EQ(gaps, (std::vector<Duration>{1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s})) << (asked.back() - start).count();
  EXPECT_TRUE(told.empty()) << "a gate not told let the return through";
  EXPECT_TRUE(connector->returnHeld());

  // The same process after an outage the heartbeat found: asked at once, still held.
  const auto beforeOutage = asked.size();
  ASSERT_TRUE(agent.reload(scenario(QStringLiteral("SERVICE_STATUS_NOT_SERVING"))));
  clock.advance(NodeAgentConnector::kHeartbeatPeriod);
  ASSERT_TRUE(waitForRetryArmed(*connector));
  ASSERT_TRUE(agent.reload(scenario()));
  clock.advance(1s);
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::connected; }));
  ASSERT_TRUE(spinUntil([&] { return asked.size() > beforeOutage; }, 3000));
  core::async::drainEvents();
  EXPECT_TRUE(told.empty()) << "the outage's return went past the gate";
  EXPECT_TRUE(connector->returnHeld());

  answers = true;
  clock.advance(30s);
  ASSERT_TRUE(spinUntil([&] { return !told.empty(); }, 3000));
  clock.advance(5min);
  core::async::drainEvents();
  EXPECT_EQ(told, (std::vector<std::uint64_t>{1}));
  EXPECT_FALSE(connector->returnHeld());
}

// A watch of the account due to open while another process's return waits for its gate opens
// nothing there, neither at the end of its wait nor on a restart; the return told once the gate
// ends opens it. A watch of the machine goes on meanwhile.
TEST_F(ConnectorTest, AWatchOfTheAccountAsksAnotherProcessNothingBeforeItsGateEnds) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  auto gate = std::make_shared<core::async::Completer<bool>>();
  connector->setReturnGate([gate](std::uint64_t) -> QCoro::Task<bool> { return gate->future(); });
  core::async::blockingWait(connector->initialize());
  core::state::ProviderContainer container(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get()),
       core::state::sessionScopeProvider.overrideWith(
           [](core::state::Ref&) { return std::optional<core::state::SessionScope>(core::state::SessionScope{1}); })});
  struct Watch {
    explicit Watch(const char* name) : reopener(QString::fromUtf8(name), {.first = 100ms, .longest = 100ms}) {
      reopener.setHooks({.open = [this](const core::connection::StreamKey&) {
        ++opens;
        reopener.opened();
      }});
    }
    core::connection::WatchReopener reopener;
    int opens = 0;
  };
  Watch account("account");
  Watch machine("machine");
  account.reopener.followSession(container);
  machine.reopener.followReturns(container);
  for (auto* w : {&account, &machine}) {
    w->reopener.restart();
    ASSERT_EQ(w->opens, 1);
  }

  // From the old process's end on, and once the new one connected until its gate ends, a wait's
  // end and a restart open nothing of the account.
  agent.stop();
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::error; }));
  for (auto* w : {&account, &machine}) (void)w->reopener.reopen(core::paging::ReopenCause::failed);
  clock.advance(100ms);
  core::async::drainEvents();
  EXPECT_EQ(account.opens, 1);
  EXPECT_TRUE(account.reopener.heldForReturn());
  EXPECT_EQ(machine.opens, 2);
  ASSERT_TRUE(agent.start(scenario()));
  ASSERT_TRUE(waitForState(*connector, [&](const auto& s) {
    return s.status == Status::connected && connector->nodeAgentInstance() == 2;
  }));
  core::async::drainEvents();
  ASSERT_TRUE(connector->returnHeld());
  account.reopener.restart();
  EXPECT_EQ(account.opens, 1) << "a restart asked the new process before its gate ended";

  gate->complete(true);
  ASSERT_TRUE(spinUntil([&] { return account.opens == 2; }, 3000));
  EXPECT_TRUE(account.reopener.running());
  EXPECT_EQ(machine.opens, 2);
}

// A node agent that stops answering while its process lives is found by the heartbeat, which waits
// a second before it asks again.
TEST_F(ConnectorTest, FailedHeartbeatWaitsOneSecond) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  ASSERT_TRUE(agent.reload(scenario(QStringLiteral("SERVICE_STATUS_NOT_SERVING"))));
  clock.advance(30s);  // heartbeat
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::error; }));
  EXPECT_EQ(connector->state().attempt, 0);
  EXPECT_EQ(log.containing(QStringLiteral("心跳检测到断连，进入重连循环")).size(), 1);
  ASSERT_TRUE(agent.reload(scenario()));
  clock.advance(999ms);
  EXPECT_EQ(connector->state().status, Status::error);
  clock.advance(1ms);
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::connected; }));
  // The same process all along: a return of the connection, not a new node agent.
  EXPECT_EQ(connector->returns(), 1U);
  EXPECT_EQ(connector->nodeAgentInstance(), 1U);
}

// A restart in place (the same port, another process): what the old one raised is gone the moment
// its process ends, before anything answers on the port again; the new one is a new instance, and
// it is counted once.
TEST_F(ConnectorTest, ARestartInPlaceEndsTheOldInstanceTheMomentItsProcessEnds) {
  const int port = FakeNodeAgentProcess::closedPort();
  const QString fixed = scenario(QStringLiteral("SERVICE_STATUS_SERVING"), QStringLiteral(R"(, "port": %1)").arg(port));
  ASSERT_TRUE(agent.start(fixed));
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  ASSERT_EQ(connector->nodeAgentInstance(), 1U);
  std::vector<std::uint64_t> instances;
  auto heard = connector->nodeAgentInstanceStream().listen([&](std::uint64_t i) { instances.push_back(i); });

  agent.stop();
  ASSERT_TRUE(spinUntil([&] { return connector->nodeAgentInstance() == 0; }, 3000));
  ASSERT_TRUE(agent.start(fixed));
  ASSERT_EQ(agent.port(), port);
  ASSERT_TRUE(spinUntil([&] { return connector->nodeAgentInstance() == 2; }, 10000));
  ASSERT_TRUE(spinUntil([&] { return connector->returns() == 1U; }, 3000)) << "its return waited for the schedule";
  EXPECT_EQ(instances, (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(connector->returns(), 1U);
}

// A hostile node agent: its ping names another node id every time and its pid file another
// process (one that does not run). The process that answers is the one watched: no heartbeat is a
// return, and the instance stays.
TEST_F(ConnectorTest, ANewIdAndAnotherPidFileAtEveryPingAreNoNewNodeAgent) {
  QStringList pings;
  for (int i = 1; i <= 12; ++i) {
    pings << QStringLiteral(R"({"times": 1, "response": {"targetId": "node-%1", "status": "SERVICE_STATUS_SERVING"}})")
                 .arg(i);
  }
  ASSERT_TRUE(agent.start(scenario(QStringLiteral("SERVICE_STATUS_SERVING"),
                                   QStringLiteral(R"(, "methods": {"%1": [%2]})").arg(kPing, pings.join(",")))));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto files = core::connection::nodeAgentFilesIn(agent.dataDir());
  auto real = files.readProcessId;
  auto reads = std::make_shared<int>(0);
  // The first read is the running process; every later one names a pid that runs nowhere.
  files.readProcessId = [real, reads]() -> QCoro::Task<std::optional<qint64>> {
    if ((*reads)++ == 0) return real();
    return [](int n) -> QCoro::Task<std::optional<qint64>> { co_return qint64{4'000'000} + n; }(*reads);
  };
  NodeAgentConnector connector(files);
  core::async::blockingWait(connector.initialize());
  for (int beat = 1; beat <= 10; ++beat) {
    clock.advance(NodeAgentConnector::kHeartbeatPeriod);
    ASSERT_TRUE(agent.waitForRequests(kPing, beat + 1));
    ASSERT_TRUE(spinUntil([&] { return *reads > beat; }));
  }
  core::async::drainEvents();
  EXPECT_EQ(connector.returns(), 0U);
  EXPECT_EQ(connector.nodeAgentInstance(), 1U);
}

// A pid file that names, from the first read on, a process that runs nowhere (another at every
// read) is not followed: no told end asks the node agent again, only the heartbeat pings it.
TEST_F(ConnectorTest, APidFileNamingNoRunningProcessIsNotFollowed) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto files = core::connection::nodeAgentFilesIn(agent.dataDir());
  auto reads = std::make_shared<int>(0);
  files.readProcessId = [reads]() -> QCoro::Task<std::optional<qint64>> {
    return [](int n) -> QCoro::Task<std::optional<qint64>> { co_return qint64{4'000'000} + n; }(++*reads);
  };
  NodeAgentConnector connector(files);
  core::async::blockingWait(connector.initialize());
  spinUntil([] { return false; }, 300);
  EXPECT_EQ(agent.requests(kPing).size(), 1U);
  for (int beat = 1; beat <= 3; ++beat) {
    clock.advance(NodeAgentConnector::kHeartbeatPeriod);
    ASSERT_TRUE(agent.waitForRequests(kPing, beat + 1));
  }
  spinUntil([] { return false; }, 200);
  EXPECT_EQ(agent.requests(kPing).size(), 4U);
  EXPECT_EQ(connector.returns(), 0U);
  EXPECT_EQ(connector.state().status, core::connection::NodeAgentConnectionStatus::connected);
}

// A connection checked again (a reconnect asked while connected) that reaches the same process is
// no return; once that process is replaced, the reconnect that reaches the new one is.
TEST_F(ConnectorTest, AReconnectToTheSameProcessIsNoReturn) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
  ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
  core::async::drainEvents();
  EXPECT_EQ(connector->returns(), 0U);
  EXPECT_EQ(connector->nodeAgentInstance(), 1U);

  agent.stop();
  ASSERT_TRUE(agent.start(scenario()));
  // The new process is asked at once (another test holds that); on a loaded machine the first ask
  // can come before it answers, which leaves the next to the schedule, so the clock goes on here.
  ASSERT_TRUE(spinUntil([&] {
    if (connector->returns() == 1U) return true;
    clock.advance(50ms);
    return false;
  })) << log.lines().join(u'\n').toStdString();
  ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
  core::async::drainEvents();
  EXPECT_EQ(connector->returns(), 1U);
  EXPECT_EQ(connector->nodeAgentInstance(), 2U);
}

TEST_F(ConnectorTest, WithoutAPortFileTheDefaultEndpointStays) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  EXPECT_THROW((void)connector->channel(), core::services::StateError);
  EXPECT_THROW((void)connector->pluginManagementStatusClient(), core::services::StateError);
  core::async::blockingWait(connector->initialize());
  EXPECT_EQ(core::connection::NodeAgentConnectorTestAccess::target(*connector), "localhost:20000");
  EXPECT_EQ(log.containing(QStringLiteral("端口文件不存在或无效，使用默认配置")).size(), 1);
  EXPECT_NO_THROW((void)connector->channel());
}

TEST_F(ConnectorTest, AReconnectAttemptWithoutAPortFileKeepsTheChannel) {
  ASSERT_TRUE(agent.start(scenario()));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());
  const auto target = core::connection::NodeAgentConnectorTestAccess::target(*connector);
  agent.removePortFile();
  ASSERT_TRUE(agent.reload(scenario(QStringLiteral("SERVICE_STATUS_NOT_SERVING"))));
  clock.advance(30s);
  ASSERT_TRUE(waitForRetryArmed(*connector));
  ASSERT_TRUE(agent.reload(scenario()));
  clock.advance(1s);
  ASSERT_TRUE(waitForState(*connector, [](const auto& s) { return s.status == Status::connected; }));
  EXPECT_EQ(core::connection::NodeAgentConnectorTestAccess::target(*connector), target);
  EXPECT_TRUE(log.containing(QStringLiteral("端口变化")).isEmpty());
}

TEST_F(ConnectorTest, ServingPongWithoutTargetIdKeepsTheNodeIdAndSameMachineAnswer) {
  ASSERT_TRUE(agent.start(scenario()));
  agent.writeMachineId(QStringLiteral("agent-m1\n"));
  auto connector = makeConnector();
  EXPECT_FALSE(core::async::blockingWait(connector->isSameMachine()));  // no node id yet
  core::async::blockingWait(connector->initialize());
  EXPECT_TRUE(core::async::blockingWait(connector->isSameMachine()));
  agent.writeMachineId(QStringLiteral("other"));
  ASSERT_TRUE(agent.reload(scenario(QStringLiteral("SERVICE_STATUS_SERVING"),
                                    QStringLiteral(R"(, "methods": {"%1": [{"response": {"status": "SERVICE_STATUS_SERVING"}}]})")
                                        .arg(kPing))));
  EXPECT_TRUE(core::async::blockingWait(connector->reconnect()));
  EXPECT_EQ(connector->nodeId(), std::optional<QString>("agent-m1"));
  EXPECT_TRUE(core::async::blockingWait(connector->isSameMachine()));  // still cached
}

TEST_F(ConnectorTest, CheckHealthSnapshots) {
  auto connector = makeConnector();
  const auto before = core::async::blockingWait(connector->checkHealth());
  EXPECT_EQ(before.errorCode, 2002);
  EXPECT_EQ(before.roundTrip.count(), 0);
  EXPECT_EQ(before.serviceStatus, vantrel::client::health::SERVICE_STATUS_NOT_SERVING);
  EXPECT_FALSE(before.isHealthy());

  ASSERT_TRUE(agent.start(scenario()));
  core::async::blockingWait(connector->initialize());
  const auto healthy = core::async::blockingWait(connector->checkHealth());
  EXPECT_TRUE(healthy.isHealthy());
  EXPECT_EQ(healthy.version, "2.4.0");
  EXPECT_EQ(healthy.machineId, "agent-m1");
  EXPECT_EQ(healthy.retryCount, 0);
  EXPECT_EQ(healthy.diagnosticId(), "VT-0001");
  EXPECT_EQ(healthy.checkTime.timeSpec(), Qt::UTC);
  EXPECT_EQ(healthy.profile, "");
  const auto checks = agent.requests(kCheck);
  ASSERT_EQ(checks.size(), 1U);
  EXPECT_EQ(checks[0].value("body").toObject().value("sourceType").toString(), "SOURCE_TYPE_TESSEL_UI");
  EXPECT_NEAR(checks[0].value("deadlineMs").toDouble(), 3000, 500);

  const auto enriched = healthy.withRuntimeStatus("p1", "space-a", 1, 3, 2, 5, "ready");
  EXPECT_EQ(enriched.activeSpace, "space-a");
  EXPECT_EQ(enriched.certificatesExpired, 1);
  EXPECT_EQ(enriched.certificateTotal, 3);
  EXPECT_EQ(enriched.pluginsTotal, 5);
  EXPECT_EQ(enriched.version, "2.4.0");

  ASSERT_TRUE(agent.reload(QStringLiteral(
      R"({"machineId": "agent-m1", "health": {"status": "SERVICE_STATUS_SERVING", "checkStatus": "SERVICE_STATUS_STOPPING"}})")));
  const auto stopping = core::async::blockingWait(connector->checkHealth());
  EXPECT_EQ(stopping.errorCode, 2002);
  EXPECT_EQ(stopping.serviceStatus, vantrel::client::health::SERVICE_STATUS_STOPPING);
  EXPECT_EQ(stopping.version, "");

  ASSERT_TRUE(agent.reload(scenario(QStringLiteral("SERVICE_STATUS_SERVING"),
                                    QStringLiteral(R"(, "methods": {"%1": [{"error": {"code": "UNAUTHENTICATED"}}]})")
                                        .arg(kCheck))));
  const auto refused = core::async::blockingWait(connector->checkHealth());
  EXPECT_EQ(refused.errorCode, 3004);
  EXPECT_EQ(log.containing(QStringLiteral("健康检查失败: grpc_code=UNAUTHENTICATED diagnostic=VT-3004")).size(), 1);
  EXPECT_EQ(connector->state().status, Status::connected);
}

// The connection lifetime: a call more than 5 s after the connection opened goes out on a new one,
// while a call still running on the old connection finishes there.
TEST_F(ConnectorTest, ChannelOpensANewConnectionForCallsAfterFiveSeconds) {
  ASSERT_TRUE(agent.start(scenario(
      QStringLiteral("SERVICE_STATUS_SERVING"),
      QStringLiteral(R"(, "methods": {"%1": [{"times": 1, "delayMs": 1500, "response": {"status": "SERVICE_STATUS_SERVING", "version": "slow"}}]})")
          .arg(kCheck))));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto connector = makeConnector();
  core::async::blockingWait(connector->initialize());  // opens the connection at 0 s
  clock.advance(4s);
  auto slowCheck = connector->checkHealth();  // 4 s: still the first connection
  ASSERT_TRUE(agent.waitForRequests(kCheck, 1));
  clock.advance(2s);
  const auto fast = core::async::blockingWait(connector->checkHealth());  // 6 s: a new connection
  EXPECT_EQ(fast.errorCode, 1);
  const auto slow = core::async::blockingWait(slowCheck);
  EXPECT_EQ(slow.errorCode, 1);
  EXPECT_EQ(slow.version, "slow");

  const auto pings = agent.requests(kPing);
  const auto checks = agent.requests(kCheck);
  ASSERT_EQ(pings.size(), 1U);
  ASSERT_EQ(checks.size(), 2U);
  const auto peer = [](const QJsonObject& o) { return o.value("peer").toString(); };
  EXPECT_EQ(peer(checks[0]), peer(pings[0]));
  EXPECT_NE(peer(checks[1]), peer(pings[0]));
}

}  // namespace
