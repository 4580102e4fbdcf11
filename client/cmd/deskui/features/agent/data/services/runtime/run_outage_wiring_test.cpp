// A streaming answer across a long outage, as App follows it: the run's event watch on the
// connector of a node agent that its supervisor runs, and the recovery that starts a lost one
// again. The watch's row of reopens ends during the outage; that end is a pause, and the answer
// finishes once the node agent is back.

#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_run_service.h"

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/update/node_agent_recovery.h"
#include "core/update/supervised_fake_node_agent.h"

#include <gtest/gtest.h>

#include <QFile>

namespace features::agent {
namespace {

using namespace std::chrono_literals;
using core::update::testing::advanceUntil;
using core::update::testing::SupervisedFakeNodeAgent;

const QString kWatchRun = QStringLiteral("/vantrel.facade.llm.RunService/WatchRun");

QString delta(int sequence) {
  return QStringLiteral(R"({"message": {"runId": "r1", "sequence": "%1", "type": "RUN_EVENT_TYPE_MESSAGE_DELTA",
    "textDelta": "t%1"}})")
      .arg(sequence);
}

// The run starts; its watch streams `first` events and then fails, and so does every later watch:
// the node agent answers its pings, but not the run.
QString stalledAgent(int first) {
  QStringList events;
  for (int i = 1; i <= first; ++i) events << delta(i);
  return QStringLiteral(R"({"health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
    "/vantrel.facade.llm.RunService/StartRun": [{"response": {"success": true, "run": {"runId": "r1"}}}],
    "%1": [{"times": 1, "stream": [%2], "error": {"code": "UNAVAILABLE"}},
           {"error": {"code": "UNAVAILABLE", "message": "not answering"}}]}})")
      .arg(kWatchRun, events.join(QStringLiteral(", ")));
}

// The node agent back with the run: the watch from where the answer stood brings the rest.
QString answeringAgent(int from) {
  const QString completed = QStringLiteral(R"({"message": {"runId": "r1", "sequence": "%1",
    "type": "RUN_EVENT_TYPE_RUN_COMPLETED", "streamPhase": "STREAM_PHASE_COMPLETED"}})")
                                .arg(from + 2);
  return QStringLiteral(R"({"health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
    "%1": [{"match": {"request": {"afterSequence": "%2"}}, "stream": [%3, %4]}]}})")
      .arg(kWatchRun)
      .arg(from)
      .arg(delta(from + 1), completed);
}

int journalCount(const SupervisedFakeNodeAgent& agent, const QString& text) {
  QFile file(agent.journal());
  return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count(text.toUtf8())) : 0;
}

TEST(RunOutageWiring, AnAnswerStreamingThroughA110SecondOutageFinishesOnceTheNodeAgentIsBack) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  SupervisedFakeNodeAgent agent(stalledAgent(10), false, core::update::testing::quickReconnectDelays());
  // Started before the fake clock runs (the supervisor waits in real time), then followed under it.
  core::async::blockingWait(agent.supervisor().startIfNeeded());
  ASSERT_TRUE(agent.agent().has_value());
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  core::update::NodeAgentRecovery recovery(agent.supervisor(), agent.connector());
  (void)agent.connector().initialize();
  ASSERT_TRUE(advanceUntil(clock, [&] {
    return agent.connector().state().status == core::connection::NodeAgentConnectionStatus::connected;
  }, 1));
  recovery.start();

  LLMGrpcService gateway(agent.connector());
  LLMRunService runs(gateway);
  QStringList shown;
  bool done = false;
  bool failed = false;
  auto answer = core::async::blockingWait(runs.startRunStream(StartRunInput{})).events.listen(
      [&](const StreamEvent& e) {
        shown << (e.phase == StreamPhase::connectionInterrupted ? QStringLiteral("interrupted") : e.contentDelta);
      },
      [&](std::exception_ptr) { failed = true; }, [&] { done = true; });

  // 110 s in which the node agent does not answer the run: the watch's row of reopens ends after
  // 103 s, and past it the watch goes on every 5 s (one more call by 110 s).
  const auto outage = clock.elapsed();
  ASSERT_TRUE(advanceUntil(clock, [&] { return clock.elapsed() - outage >= 110s; }));
  const int cap = LLMRunService::kOutageReopens.maxReopens;
  // The node agent journals a call a moment after it came: waited for at the pace of real time.
  ASSERT_TRUE(advanceUntil(clock, [&] { return journalCount(agent, kWatchRun) >= cap + 2; }, 1));
  EXPECT_EQ(journalCount(agent, kWatchRun), cap + 2) << "past its row the watch goes on at its longest wait";
  EXPECT_FALSE(done || failed) << "the answer was given up";
  ASSERT_GE(shown.size(), 11);
  EXPECT_EQ(shown[9], QStringLiteral("t10"));
  EXPECT_EQ(shown.last(), QStringLiteral("interrupted"));

  // The node agent back, after its supervisor started it again: the answer finishes at once.
  QFile scenario(QString::fromLocal8Bit(qgetenv("FAKE_NODE_AGENT_SCENARIO")));
  ASSERT_TRUE(scenario.open(QIODevice::WriteOnly | QIODevice::Truncate));
  scenario.write(answeringAgent(10).toUtf8());
  scenario.close();
  const auto restarting = clock.elapsed();
  ASSERT_TRUE(core::update::testing::restartTheNodeAgent(agent, recovery, core::update::testing::realTimeOn(clock)));
  ASSERT_TRUE(advanceUntil(clock, [&] { return done; }, 1, 15'000))
      << "the answer did not follow the node agent that came back";
  EXPECT_FALSE(failed);
  EXPECT_LT(clock.elapsed() - restarting, 30s);
  EXPECT_EQ(shown.mid(shown.size() - 2), (QStringList{QStringLiteral("t11"), QString()}));
  EXPECT_EQ(shown.count(QStringLiteral("t10")), 1);
}

}  // namespace
}  // namespace features::agent
