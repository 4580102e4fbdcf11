/*
 * Runs the gRPC service wrappers against a fake node agent process whose answers are scripted in
 * JSON by method path. A test starts the agent through `Connected`, calls a wrapper over the
 * connector's channel and checks the result, the captured log, the access events and the requests
 * the agent recorded. Watch tests replace the clock with a `FakeClock`, so the pauses between
 * reopens pass only when the test advances them, while the calls themselves are real and have to
 * be waited for. Whether `Connected` is built before or after the clock override decides which
 * clock its heartbeat uses. That order differs between tests on purpose.
 */
#include "core/services/base_grpc_service.h"
#include "core/connection/rpc_test_support.h"
#include "core/services/public_failure_wire.h"
#include "core/services/system_info_grpc_service.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/paging/reopen_policy.h"
#include "core/services/state_error.h"
#include "vantrel/facade/system_info/system_info.pb.h"

#include <QCryptographicHash>
#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

namespace {

using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;
using core::services::SystemInfo;

// The path is also the key under which a scenario scripts its answers and under which the agent
// records requests, so the three spellings have to agree.
constexpr core::connection::UnaryMethod<vantrel::facade::system_info::GetSystemInfoRequest,
                                        vantrel::facade::system_info::SystemInfoResponse>
    kGet{"/vantrel.facade.system_info.SystemInfoService/GetSystemInfo"};
constexpr core::connection::ServerStreamMethod<vantrel::facade::system_info::WatchSystemInfoRequest,
                                               vantrel::facade::system_info::SystemInfoResponse>
    kProbeWatch{"/vantrel.facade.system_info.SystemInfoService/WatchSystemInfo"};

// A wrapper of the tests: the base's mapping on the connector's channel. `ran` counts the steps
// of its own code that ran after an answer.
class ProbeGrpcService final : public core::services::BaseGrpcService {
 public:
  // `ran` may be null, in which case nothing is counted. Otherwise the integer has to outlive the
  // wrapper and each handler it has registered.
  explicit ProbeGrpcService(core::connection::NodeAgentConnector& c, int* ran = nullptr)
      : BaseGrpcService("ProbeGrpcService", c), ran_(ran) {}
  // The count comes before the status check, so it rises for a failed answer as well as for a good
  // one; a coroutine that is never resumed leaves it unchanged.
  QCoro::Task<bool> call() {
    const auto result = co_await client().unary(kGet, {}, createCallOptions());
    count();
    if (!result.ok()) {
      // `handleGrpcError` logs and returns the public failure but does not throw it; the wrapper
      // has to do that.
      throw handleGrpcError(result.status);
    }
    co_return true;
  }
  // Opens the stream a single time, with no reopening after its end. Both handlers capture `this`
  // and the caller owns the returned stream, so the stream can outlive the wrapper; one of the
  // tests below relies on that.
  std::unique_ptr<core::connection::ServerStream> watch() {
    return core::connection::WatchReopener::openOnce(client(), [&](const core::connection::StreamKey& key) {
      return client().serverStream(key, kProbeWatch, {},
                                   core::connection::StreamHandlers<vantrel::facade::system_info::SystemInfoResponse>{
                                       [this](const vantrel::facade::system_info::SystemInfoResponse&) { count(); },
                                       [this](const core::connection::RpcStatus&) { count(); }},
                                   createCallOptions());
    });
  }
  [[nodiscard]] core::connection::RpcStub stub() const { return client(); }

 private:
  // Const because it changes the integer behind the pointer and not the wrapper.
  void count() const {
    if (ran_ != nullptr) {
      ++*ran_;
    }
  }
  int* ran_;
};

// `methods` is the inside of a JSON object, without its braces: pairs of a method path and a list
// of answers, joined by commas.
QString scenarioWith(const QString& methods) {
  return QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {%1}})")
      .arg(methods);
}

// Starts the agent first and then waits until the connector is initialised, so a test body begins
// with a usable channel. The endpoint reset is a static call and comes before the new connector is
// made.
struct Connected {
  explicit Connected(const QString& scenario) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    EXPECT_TRUE(agent.start(scenario));
    connector = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
  }
  // The node agent restarted in place under another scenario and reached again: a return (the
  // journal goes on).
  bool restartAs(const QString& scenario) {
    // The order matters: the old process has to be gone before the new one starts, and the
    // connector reconnects last. False means that the start or the reconnection failed.
    agent.stop();
    if (!agent.start(scenario)) return false;
    return core::async::blockingWait(connector->reconnect());
  }
  // Declared before the connector and therefore destroyed after it, so the connector closes while
  // its agent still exists.
  FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
};

// The timeout is stored in milliseconds whatever unit the caller passes: 3600 seconds read back as
// 3600000.
TEST(BaseGrpcService, CallOptionsDefaultToThirtySeconds) {
  EXPECT_EQ(core::services::BaseGrpcService::createCallOptions().timeout, std::chrono::milliseconds(30000));
  EXPECT_EQ(core::services::BaseGrpcService::createCallOptions(std::chrono::seconds(3600)).timeout,
            std::chrono::milliseconds(3600000));
  EXPECT_TRUE(core::services::BaseGrpcService::createCallOptions().metadata.empty());
}

// The log line names the transport code and the public code but leaves out the agent's message,
// here "secret text". An outage is no matter of access, so no sign-in event may follow.
TEST(BaseGrpcService, UnavailableLogsOneErrorLineAndRaisesNothing) {
  Connected c(scenarioWith(QStringLiteral(
      R"("/vantrel.facade.system_info.SystemInfoService/GetSystemInfo": [{"error": {"code": "UNAVAILABLE", "message": "secret text"}}])")));
  LogCapture log;
  (void)core::connection::GrpcAuthRequiredEvents::takePending();
  // Any event left pending by an earlier test was taken just before this, so the last check speaks
  // of this call alone.
  ProbeGrpcService service(*c.connector);
  EXPECT_THROW(core::async::blockingWait(service.call()), core::services::GrpcPublicFailure);
  const auto lines = log.containing(QStringLiteral("gRPC 调用失败 ["));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral(
      "ERROR  [gRPC] - gRPC 调用失败 [ProbeGrpcService] transportCode=UNAVAILABLE publicCode=ERROR_CODE_CONNECTION_FAILED "
      "diagnosticId=VT-4001 retryable=true completionUnknown=true")))
      << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains("secret"));
  EXPECT_FALSE(core::connection::GrpcAuthRequiredEvents::takePending().has_value());
}

// A single failing call notifies the listener twice but writes one log line, so code that listens
// has to cope with repeats. The line is a warning here, whereas an outage is logged as an error.
TEST(BaseGrpcService, UnauthenticatedThroughAnInterceptedStubReachesTheListenerTwice) {
  Connected c(scenarioWith(QStringLiteral(
      R"("/vantrel.facade.system_info.SystemInfoService/GetSystemInfo": [{"error": {"code": "UNAUTHENTICATED"}}])")));
  LogCapture log;
  int events = 0;
  auto subscription = core::connection::GrpcAuthRequiredEvents::stream().listen(
      [&](const core::connection::GrpcAuthRequiredEvent&) { ++events; });
  ProbeGrpcService service(*c.connector);
  EXPECT_THROW(core::async::blockingWait(service.call()), core::services::GrpcPublicFailure);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(log.containing(QStringLiteral("WARN   [gRPC] - gRPC 调用失败 [ProbeGrpcService] transportCode=UNAUTHENTICATED")).size(), 1);
}

// A wrapper destroyed while its calls wait for the node agent: none of its code runs on the late
// answers (not even the failure log), the awaiting callers learn that the owner is gone, and a stub
// kept past it sends nothing.
TEST(BaseGrpcService, AnswersAfterTheWrapperIsGoneRunNoneOfItsCode) {
  const QString get = QString::fromLatin1(kGet.path);
  const QString watch = QString::fromLatin1(kProbeWatch.path);
  // The first unary answer is a success and the later ones fail, each 400 ms late, so that both
  // outcomes are still under way when the wrapper is destroyed. The stream sends its first message
  // at once and its second after the same delay.
  Connected c(scenarioWith(
      QStringLiteral(R"("%1": [{"times": 1, "delayMs": 400, "response": {}},
                               {"delayMs": 400, "error": {"code": "UNAVAILABLE"}}],
                        "%2": [{"stream": [{"message": {"cpuPercent": 1}}, {"delayMs": 400, "message": {"cpuPercent": 2}}],
                                "hold": true}])")
          .arg(get, watch)));
  LogCapture log;
  int ran = 0;
  auto service = std::make_unique<ProbeGrpcService>(*c.connector, &ran);
  auto answered = service->call();
  auto refused = service->call();
  const auto stream = service->watch();
  ASSERT_TRUE(spinUntil([&] { return ran == 1; }));  // the stream's first message
  // Both requests have to be at the agent before the wrapper goes; otherwise the test could pass
  // without a late answer ever being sent.
  ASSERT_TRUE(c.agent.waitForRequests(get, 2));
  // Copied out now, as `stub()` cannot be called on the wrapper once it is destroyed.
  const auto kept = service->stub();
  service.reset();

  EXPECT_THROW(core::async::blockingWait(std::move(answered)), core::connection::CallOwnerGoneError);
  EXPECT_THROW(core::async::blockingWait(std::move(refused)), core::connection::CallOwnerGoneError);
  // This wait is expected to run out: 800 ms is twice the delay of the second message, so a
  // handler that still ran would have counted by then.
  EXPECT_FALSE(spinUntil([&] { return ran > 1; }, 800));  // the second message came meanwhile
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(log.containing(QStringLiteral("gRPC 调用失败")).isEmpty());

  EXPECT_THROW(core::async::blockingWait(kept.unary(kGet, {})), core::connection::CallOwnerGoneError);
  // The two calls made before the destruction are the only ones on record; the kept stub failed on
  // the client's side without reaching the agent.
  EXPECT_EQ(c.agent.requests(get).size(), 2U);
}

// No agent is started and the connector is never initialised, since mapping a common error needs
// no channel. The error travelled inside an answer, so a permission refusal is logged but raises
// no event, unlike one that arrives as a gRPC status.
TEST(BaseGrpcService, CommonErrorLogsAndRaisesNoEvent) {
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  ProbeGrpcService service(connector);
  LogCapture log;
  int events = 0;
  auto subscription = core::connection::GrpcPermissionDeniedEvents::stream().listen(
      [&](const core::connection::GrpcPermissionDeniedEvent&) { ++events; });
  vantrel::client::common::Error error;
  error.set_code(vantrel::client::common::ERROR_CODE_PERMISSION_DENIED);
  const auto failure = service.handleCommonError(&error);
  EXPECT_EQ(failure.code(), 3006);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(log.containing(QStringLiteral(
                "业务调用失败 [ProbeGrpcService] publicCode=ERROR_CODE_PERMISSION_DENIED diagnosticId=VT-3006 retryable=false"))
                .size(),
            1);
  // Without a channel the call fails with a `StateError` and not with a public gRPC failure,
  // because no status ever came back.
  EXPECT_THROW(core::async::blockingWait(service.call()), core::services::StateError);
}

// Byte counts are strings in the scenario because protobuf's JSON form writes 64-bit integers that
// way. Sizes are formatted in steps of 1024, so 1536 bytes read "1.5 KB".
TEST(SystemInfoGrpcService, ConvertsTheReport) {
  Connected c(scenarioWith(QStringLiteral(
      R"("/vantrel.facade.system_info.SystemInfoService/GetSystemInfo": [{"response": {"cpuPercent": 12.5, "memoryUsedBytes": "1536", "processMemoryBytes": "0", "goroutineCount": 40, "workspaces": [{"spaceId": "s1", "isDefault": true, "notAfter": "2030-01-01T00:00:00Z"}, {"spaceId": "s2", "label": "团队"}], "activeProfileId": "p1", "profileRuntimeState": "ready"}}])")));
  core::services::SystemInfoGrpcService service(*c.connector);
  const SystemInfo info = core::async::blockingWait(service.getSystemInfo());
  EXPECT_EQ(info.cpuPercent, 12.5);
  // The scripted answer names no active space, and the conversion fills in "public".
  EXPECT_EQ(info.activeSpaceId, "public");
  EXPECT_EQ(info.routineCount, 40);
  EXPECT_EQ(info.memoryUsedFormatted(), "1.5 KB");
  EXPECT_EQ(info.processMemoryFormatted(), "0 B");
  ASSERT_EQ(info.workspaces.size(), 2);
  // Workspace s1 has no label, so its id stands in for one; s2 keeps its own.
  EXPECT_EQ(info.workspaces[0].label, "s1");
  EXPECT_EQ(info.workspaces[0].notAfter->toUTC(), QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(info.workspaces[1].label, "团队");
  EXPECT_FALSE(info.workspaces[1].notAfter.has_value());
}

TEST(SystemInfoGrpcService, WithoutAChannelGetFailsAndTheWatchSaysSo) {
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  core::services::SystemInfoGrpcService service(connector);
  try {
    core::async::blockingWait(service.getSystemInfo());
    // Reached if the call returned without throwing, which would mean that a missing channel went
    // unnoticed.
    FAIL();
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), "本地处理服务不可用");
  }
  bool stopped = false;
  // The watch has no return value to fail with, so the missing channel arrives through the error
  // handler. An exception of another type leaves `stopped` false and the wait below runs out.
  auto sub = service.watchSystemInfo().listen({}, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const core::services::StateError& failure) {
      stopped = failure.message() == QStringLiteral("本地处理服务不可用");
    } catch (...) {
    }
  });
  EXPECT_TRUE(spinUntil([&] { return stopped; }));
}

TEST(SystemInfoGrpcService, WatchOpensAgainAfterItEnded) {
  Connected c(scenarioWith(QStringLiteral(
      R"("/vantrel.facade.system_info.SystemInfoService/WatchSystemInfo": [{"stream": [{"message": {"cpuPercent": 1}}]}])")));
  // Installed after `Connected`, so the connector's heartbeat stays on the real clock and the
  // timers counted here belong to the watch. Declared before the service, so the override is still
  // in place when the subscription and the service are destroyed.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  core::services::SystemInfoGrpcService service(*c.connector);
  std::vector<double> seen;
  bool failed = false;
  auto sub = service.watchSystemInfo().listen([&](const SystemInfo& s) { seen.push_back(s.cpuPercent); },
                                              [&](std::exception_ptr) { failed = true; });
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; })) << clock.pendingTimers();
  // The pause has to be scheduled before the clock moves. Advancing earlier would spend the time
  // before the timer exists, and the second call would never come.
  ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() > 0; })) << clock.pendingTimers();
  clock.advance(core::services::SystemInfoGrpcService::kWatchReopenDelay);
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
  EXPECT_FALSE(failed);
  const auto watches = c.agent.requests("/vantrel.facade.system_info.SystemInfoService/WatchSystemInfo");
  ASSERT_GE(watches.size(), 2U);
  EXPECT_EQ(watches[0].value("body").toObject().value("interval").toString(), "3s");
  // The watch carries the default deadline of 30 seconds; the tolerance covers the time the
  // request spends on its way.
  EXPECT_NEAR(watches[0].value("deadlineMs").toDouble(), 30000, 1000);
}

const QString kWatch = QStringLiteral("/vantrel.facade.system_info.SystemInfoService/WatchSystemInfo");

// The answer has no "times" limit, so each call to the watch fails in the same way until the
// scenario is replaced.
QString failingWatch(const QString& code) {
  return scenarioWith(QStringLiteral(R"("%1": [{"error": {"code": "%2"}}])").arg(kWatch, code));
}

// While the node agent fails the watch, each pause doubles up to the longest; a call that brings
// a figure and ends at once does not make it short again, and ten reopens in a row end the row
// with the failure, after which the watch goes on at its longest pause instead of reopening
// faster. The same connection's heartbeats open nothing; the connector connected anew starts a
// new row at once.
TEST(SystemInfoGrpcService, WatchBacksOffWhileItFailsEndsItsRowGoesOnAtItsLongestPauseAndFollowsAgainOnANewConnection) {
  Connected c(failingWatch(QStringLiteral("UNAVAILABLE")));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  core::services::SystemInfoGrpcService service(*c.connector);
  std::vector<double> seen;
  bool done = false;
  bool failure = false;
  auto sub = service.watchSystemInfo().listen(
      [&](const SystemInfo& s) { seen.push_back(s.cpuPercent); },
      [&](std::exception_ptr e) {
        // Only the `ReopenFailure` that ends a row is recorded; another error would leave the flag
        // false and fail the test further down.
        try {
          std::rethrow_exception(e);
        } catch (const core::paging::ReopenFailure&) {
          failure = true;
        } catch (...) {
        }
      },
      [&] { done = true; });
  std::vector<long> pauses;
  // Seven calls are enough to see the pause grow and then stay at its limit. The loop leaves the
  // seventh pause waiting, to be used once the agent answers again.
  for (int call = 1; call <= 7; ++call) {
    ASSERT_TRUE(c.agent.waitForRequests(kWatch, call));
    ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); })) << call;
    pauses.push_back(static_cast<long>(clock.nextDue()->count()));
    if (call == 7) {
      break;
    }
    // Stops one millisecond short to show that the call does not come early, then lets the last
    // millisecond pass.
    clock.advance(*clock.nextDue() - std::chrono::milliseconds(1));
    EXPECT_EQ(c.agent.requests(kWatch).size(), static_cast<size_t>(call));
    clock.advance(std::chrono::milliseconds(1));
  }
  // 2000 doubles to 16000 in three steps; the next doubling would be 32000, which is cut to 30000
  // and repeated from there.
  EXPECT_EQ(pauses, (std::vector<long>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));

  const QString answering =
      scenarioWith(QStringLiteral(R"("%1": [{"stream": [{"message": {"cpuPercent": 7}}]}])").arg(kWatch));
  // Changes the script of the running process, so the connection stays up and the agent's recovery
  // does not count as a return.
  ASSERT_TRUE(c.agent.reload(answering));
  clock.advance(*clock.nextDue());
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
  ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); }));
  // The eighth call brought a figure and ended at once, yet the pause is still the longest and not
  // back at 2000.
  EXPECT_EQ(*clock.nextDue(), core::services::SystemInfoGrpcService::kWatchReopenMaxDelay);
  // Calls 9 to 11 finish the row: the first call plus ten reopens make eleven. Figures began with
  // call 8, hence `call - 7`, which is 4 at call 11.
  for (int call = 9; call <= 11; ++call) {
    ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); })) << call;
    clock.advance(*clock.nextDue());
    ASSERT_TRUE(c.agent.waitForRequests(kWatch, call));
    ASSERT_TRUE(spinUntil([&] { return seen.size() == static_cast<size_t>(call - 7); }));
  }
  ASSERT_TRUE(spinUntil([&] { return failure; }));
  // The subscription is told of the failure but not closed, so the same listener receives what
  // follows.
  EXPECT_FALSE(done);
  // Past its row the watch goes on at the longest pause: the node agent answers its pings, and
  // nothing else would bring the figures back.
  for (int beat = 1; beat <= 4; ++beat) {
    ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); })) << beat;
    EXPECT_EQ(*clock.nextDue(), core::services::SystemInfoGrpcService::kWatchReopenMaxDelay) << beat;
    clock.advance(*clock.nextDue());
    ASSERT_TRUE(c.agent.waitForRequests(kWatch, 11 + beat));
    ASSERT_TRUE(spinUntil([&] { return seen.size() == static_cast<std::size_t>(4 + beat); })) << beat;
  }
  // Runs the event loop for 50 ms without moving the clock, giving an unexpected extra call the
  // chance to show up in the count.
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(c.agent.requests(kWatch).size(), 15U);

  // The node agent's return opens it at once, in a new row.
  ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); }));
  // A restart is a return. The pause is waiting at this point and the clock is not advanced, so
  // call 16 can come only from the reconnection.
  EXPECT_TRUE(c.restartAs(answering));
  ASSERT_TRUE(c.agent.waitForRequests(kWatch, 16));
  EXPECT_TRUE(spinUntil([&] { return seen.size() == 9; })) << seen.size();
  ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); }));
  // The new row starts with the shortest pause again, although the row before it had reached the
  // longest.
  EXPECT_EQ(*clock.nextDue(), core::services::SystemInfoGrpcService::kWatchReopenDelay);
  EXPECT_FALSE(done);
}

// The connector says "connected" on every heartbeat of the connection it keeps: a watch the node
// agent keeps failing still ends its row though the connection never went.
TEST(SystemInfoGrpcService, HeartbeatsOfTheSameConnectionStartNoNewRow) {
  // Installed before `Connected`, the reverse of the test above, so the heartbeat runs on the fake
  // clock and beats when the test advances it.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  Connected c(failingWatch(QStringLiteral("UNAVAILABLE")));  // its heartbeat on the test's clock
  core::services::SystemInfoGrpcService service(*c.connector);
  int heartbeats = 0;
  auto beats = c.connector->connectionStateStream().listen([&](const core::connection::NodeAgentConnectionState& s) {
    if (s.status == core::connection::NodeAgentConnectionStatus::connected) ++heartbeats;
  });
  // The baseline for the loop below: more pending timers than this means that a pause of the watch
  // is waiting too.
  const auto idle = clock.pendingTimers();  // the heartbeat's
  // Opened between two heartbeats, so that one falls inside a pause of the row.
  core::async::Duration elapsed{10000};
  // With the first call at 10 s, the next come at 12, 16, 24 and 40 s, so the heartbeat at 30 s
  // falls in the fourth pause.
  clock.advance(elapsed);
  bool stopped = false;
  auto sub = service.watchSystemInfo().listen({}, [&](std::exception_ptr) { stopped = true; });
  // The limit of 40 calls keeps the loop finite if heartbeats did start new rows and the failure
  // never came.
  for (std::size_t calls = 1; !stopped && calls <= 40; ++calls) {
    ASSERT_TRUE(c.agent.waitForRequests(kWatch, calls));
    ASSERT_TRUE(spinUntil([&] { return stopped || clock.pendingTimers() > idle; })) << calls;
    // Through the pause to the next call, answering each heartbeat on the way.
    while (!stopped && clock.pendingTimers() > idle) {
      // Read before the clock moves, since the heartbeat may be answered during the advance.
      const int before = heartbeats;
      elapsed += *clock.nextDue();
      clock.advance(*clock.nextDue());
      // `elapsed` mirrors the fake clock, so a multiple of the period means a heartbeat has just
      // fallen due. Its answer is awaited before the next step, or the clock could run ahead of a
      // real call.
      if (elapsed.count() % core::connection::NodeAgentConnector::kHeartbeatPeriod.count() == 0) {
        ASSERT_TRUE(spinUntil([&] { return heartbeats > before; }));
      }
    }
  }
  EXPECT_TRUE(stopped);
  EXPECT_GT(heartbeats, 2);
  // One call and ten reopens, the same length as a row without any heartbeat in it.
  EXPECT_EQ(c.agent.requests(kWatch).size(), 11U);
}

// A node agent whose ping names another node id every time is still the same process (its pid
// file says so): its heartbeats are no returns, so its failing watch, which goes on at its longest
// pause, gets no more calls than a steady node agent's would.
TEST(SystemInfoGrpcService, ANodeAgentThatChangesItsIdOnEveryPingGetsNoMoreCallsThanASteadyOne) {
  // Plays ten minutes of fake time against an agent that fails the watch and returns how many
  // calls the watch made, so the two kinds of agent can be compared.
  const auto callsOver = [](bool changingId) {
    core::async::FakeClock clock;
    core::async::ScopedClockOverride use(clock);
    QString methods = QStringLiteral(R"("%1": [{"error": {"code": "UNAVAILABLE"}}])").arg(kWatch);
    if (changingId) {
      QStringList pings;
      // Each answer is used once and names a different node. Ten minutes hold about 20 heartbeats,
      // so 40 answers do not run out.
      for (int i = 1; i <= 40; ++i) {
        pings << QStringLiteral(R"({"times": 1, "response": {"targetId": "node-%1", "status": "SERVICE_STATUS_SERVING"}})")
                     .arg(i);
      }
      methods += QStringLiteral(R"(, "/vantrel.client.health.HealthService/Ping": [%1])").arg(pings.join(","));
    }
    Connected c(scenarioWith(methods));
    core::services::SystemInfoGrpcService service(*c.connector);
    int heartbeats = 0;
    auto beats = c.connector->connectionStateStream().listen([&](const core::connection::NodeAgentConnectionState& s) {
      if (s.status == core::connection::NodeAgentConnectionStatus::connected) ++heartbeats;
    });
    auto sub = service.watchSystemInfo().listen({}, [](std::exception_ptr) {});
    const auto heartbeat = core::connection::NodeAgentConnector::kHeartbeatPeriod.count();
    // Stops after ten minutes on the fake clock; the limit of 400 steps ends the loop even if time
    // hardly moves.
    for (int step = 0; step < 400 && clock.elapsed() < std::chrono::minutes(10); ++step) {
      // Settled: the heartbeat and the watch's pause are both waiting.
      EXPECT_TRUE(spinUntil([&] { return clock.pendingTimers() >= 2; })) << step;
      const auto due = *clock.nextDue();
      // Worked out before the advance: the next timer is a heartbeat when it falls on a multiple
      // of the period. The pause of the watch may be due at the same moment.
      const bool beat = (clock.elapsed() + due).count() % heartbeat == 0;
      const int before = heartbeats;
      clock.advance(due);
      if (beat) EXPECT_TRUE(spinUntil([&] { return heartbeats > before; })) << step;
    }
    // A new id in the ping is not enough to count as a return.
    EXPECT_EQ(c.connector->returns(), 0U);
    return c.agent.requests(kWatch).size();
  };
  const auto steady = callsOver(false);
  // A row is eleven calls long, so a higher count shows that the watch went on after its row had
  // ended.
  EXPECT_GT(steady, 11U);
  // Real calls under a moving clock may land a pause or two apart on a loaded machine; a return at
  // each heartbeat would start a new row every 30 s and cost several calls each time.
  EXPECT_LE(callsOver(true), steady + 4);
}

// The restarted agent fails the watch again, so the second call proves that the reconnection
// opened it, whatever the answer.
TEST(SystemInfoGrpcService, AWaitingWatchOpensAtOnceWhenTheConnectorIsConnectedAgain) {
  Connected c(failingWatch(QStringLiteral("UNAVAILABLE")));
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  core::services::SystemInfoGrpcService service(*c.connector);
  auto sub = service.watchSystemInfo().listen([](const SystemInfo&) {});
  ASSERT_TRUE(c.agent.waitForRequests(kWatch, 1));
  // The watch must be in its pause before the restart; this is the wait that the return cuts
  // short.
  ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); }));
  EXPECT_TRUE(c.restartAs(failingWatch(QStringLiteral("UNAVAILABLE"))));
  EXPECT_TRUE(c.agent.waitForRequests(kWatch, 2));  // without the clock moving
}

// A refusal of the session or of the permission ends the row at once, told: the watch opens
// again only at its longest pause, never faster, and goes on at it (a sign-in or a return opens it
// at once).
TEST(SystemInfoGrpcService, ARefusedSessionOrPermissionEndsTheRowAndGoesOnAtTheLongestPause) {
  // Both refusals follow the same path. The two listeners add to one counter, so exactly one event
  // of either kind is expected per refused call.
  for (const auto* code : {"UNAUTHENTICATED", "PERMISSION_DENIED"}) {
    SCOPED_TRACE(code);
    Connected c(failingWatch(QString::fromLatin1(code)));
    core::async::FakeClock clock;
    core::async::ScopedClockOverride use(clock);
    int events = 0;
    auto auth = core::connection::GrpcAuthRequiredEvents::stream().listen(
        [&](const core::connection::GrpcAuthRequiredEvent&) { ++events; });
    auto denied = core::connection::GrpcPermissionDeniedEvents::stream().listen(
        [&](const core::connection::GrpcPermissionDeniedEvent&) { ++events; });
    core::services::SystemInfoGrpcService service(*c.connector);
    bool done = false;
    int failures = 0;
    auto sub = service.watchSystemInfo().listen({}, [&](std::exception_ptr) { ++failures; }, [&] { done = true; });
    // The first refusal is reported at once, without the ten reopens an outage is allowed.
    ASSERT_TRUE(spinUntil([&] { return failures == 1; }));
    ASSERT_TRUE(spinUntil([&] { return clock.nextDue().has_value(); }));
    EXPECT_EQ(*clock.nextDue(), core::services::SystemInfoGrpcService::kWatchReopenMaxDelay);
    clock.advance(core::services::SystemInfoGrpcService::kWatchReopenMaxDelay - std::chrono::milliseconds(1));
    // Lets queued work run, so that a call opened too early would be on record before the count is
    // checked.
    core::async::drainEvents();
    EXPECT_EQ(c.agent.requests(kWatch).size(), 1U);
    EXPECT_TRUE(spinUntil([&] { return events == 1; }));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(c.agent.waitForRequests(kWatch, 2));
    EXPECT_FALSE(done);
  }
}

// A bundle is accepted when its content agrees with the stated size and digest. The text is 12
// bytes long, so the first answer fits, while the second has the right digest but claims 13 bytes
// and is refused.
TEST(SystemInfoGrpcService, AcceptsOnlyWholeBundles) {
  const QByteArray bytes("bundle-bytes");
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  const QString b64 = QString::fromLatin1(bytes.toBase64());
  Connected c(scenarioWith(QStringLiteral(
      R"("/vantrel.facade.system_info.SystemInfoService/GenerateDiagnosticBundle": [
        {"match": {"request": {"includeKnowledge": true}}, "response": {"bundle": "%1", "sha256": "%2", "size": "12", "generatedAt": "2025-01-02T03:04:05.600Z"}},
        {"response": {"bundle": "%1", "sha256": "%2", "size": "13"}}])")
                          .arg(b64, digest)));
  core::services::SystemInfoGrpcService service(*c.connector);
  // The first argument becomes `includeKnowledge`, which selects the first scripted answer; the
  // call with false falls through to the second.
  const auto bundle = core::async::blockingWait(service.generateDiagnosticBundle(true, false));
  EXPECT_EQ(bundle.bytes, bytes);
  // The agent's time has a fraction of 600 ms, and the expected value shows that it is cut to
  // whole seconds, not rounded up.
  EXPECT_EQ(bundle.generatedAt, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));
  EXPECT_THROW(core::async::blockingWait(service.generateDiagnosticBundle(false, false)), core::services::StateError);
}

// gRPC's default receive limit (4 MiB) refused a diagnostic bundle of any real size.
TEST(SystemInfoGrpcService, TakesBundlesOverTheDefaultReceiveLimit) {
  // 6 MiB is above gRPC's default, so the call succeeds only if the channel or the call raises
  // that limit.
  const QByteArray bytes(6 * 1024 * 1024, 'b');
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  // The payload and the digest are inserted in one step and the size after them. Base64 and hex
  // contain no percent sign, so the inserted text cannot be taken for a placeholder.
  Connected c(scenarioWith(QStringLiteral(
      R"("/vantrel.facade.system_info.SystemInfoService/GenerateDiagnosticBundle": [
        {"response": {"bundle": "%1", "sha256": "%2", "size": "%3"}}])")
                          .arg(QString::fromLatin1(bytes.toBase64()), digest).arg(bytes.size())));
  core::services::SystemInfoGrpcService service(*c.connector);
  EXPECT_EQ(core::async::blockingWait(service.generateDiagnosticBundle(false, false)).bytes.size(), bytes.size());
}

// Both failures arrive as RESOURCE_EXHAUSTED, and the status message is what tells them apart. The
// limit in it, 134217728, is 128 times 1024 times 1024, the "128 MB" of the public text.
TEST(GrpcPublicFailure, AnAnswerOverTheLimitSaysSo) {
  const auto failure = core::services::grpcPublicFailureFromError(
      grpc::Status(grpc::RESOURCE_EXHAUSTED, "Received message larger than max (200000000 vs. 134217728)"));
  EXPECT_TRUE(failure.answerTooLarge());
  // Differs from the usual mapping of this status, which is retryable, as the second failure below
  // still is.
  EXPECT_FALSE(failure.retryable());
  EXPECT_TRUE(failure.safeFallbackMessage().contains(QStringLiteral("128 MB"))) << failure.what();
  // The node agent's own exhaustion keeps its message.
  const auto busy = core::services::grpcPublicFailureFromError(grpc::Status(grpc::RESOURCE_EXHAUSTED, "quota"));
  EXPECT_FALSE(busy.answerTooLarge());
  EXPECT_TRUE(busy.retryable());
}

}  // namespace
