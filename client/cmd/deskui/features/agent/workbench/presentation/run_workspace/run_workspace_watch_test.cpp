// The run workspace panel following a running run as App wires it: the chat session's gRPC
// gateways on the fake node agent, the run list read through the project catalogue, the run
// watch that a gap turns into a resync, and the re-read run list that opens the watch again.

#include "core/async/fake_clock.h"
#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/agent/data/services/runtime/llm_goal_service.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/llm_test_support.h"
#include "features/agent/data/services/session/chat_session_grpc_gateways.h"
#include "features/agent/domain/session/execution_route_state.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace features::agent::run_workspace {
namespace {

using namespace std::chrono_literals;
using features::agent::testing::GatewayOnFakeAgent;
using features::agent::testing::projectMethod;
using features::agent::testing::runMethod;
using features::agent::testing::threadMethod;

const QString kWatchRun = runMethod("WatchRun");
const QString kListRuns = runMethod("ListRuns");

QString event(int sequence, int delayMs = 0) {
  QString item = QStringLiteral(R"({"message": {"runId": "r1", "sequence": "%1", "type": "RUN_EVENT_TYPE_MESSAGE_DELTA"}})")
                     .arg(sequence);
  if (delayMs > 0) item = item.chopped(1) + QStringLiteral(R"(, "delayMs": %1})").arg(delayMs);
  return item;
}

// The first open: one good event, then one that skips a sequence, which the snapshot (through 2)
// resyncs; the watch then follows from 2.
QString firstGoodThenGap() {
  return QStringLiteral(R"({"times": 1, "stream": [%1, %2], "hold": true})").arg(event(1), event(3));
}

// Each open from 2 after a resync: one good event, then a gap again.
QString goodThenGap(int times, int gapDelayMs = 0) {
  return QStringLiteral(
             R"({"times": %1, "match": {"request": {"afterSequence": "2"}}, "stream": [%2, %3], "hold": true})")
      .arg(times)
      .arg(event(3), event(5, gapDelayMs));
}

std::vector<features::agent::testing::MethodRules> nodeAgent(const QString& watchRules) {
  return {
      {projectMethod("ListProjects"), R"([{"response": {"success": true, "projects": [{"projectId": "p1", "title": "P"}]}}])"},
      {threadMethod("ListThreads"), R"([{"response": {"success": true, "threads": [{"threadId": "t1", "projectId": "p1",
         "kind": "THREAD_KIND_USER", "lifecycleState": "THREAD_LIFECYCLE_STATE_ACTIVE", "version": "1"}]}}])"},
      {kListRuns, R"([{"response": {"success": true, "runs": [{"runId": "r1", "threadId": "t1",
         "status": "RUN_STATUS_RUNNING"}]}}])"},
      {runMethod("GetRunWorkspace"), R"([{"response": {"success": true, "run": {"runId": "r1", "threadId": "t1",
         "status": "RUN_STATUS_RUNNING"}}}])"},
      {projectMethod("GetProjectConceptGraph"), R"([{"response": {"success": true}}])"},
      {kWatchRun, QStringLiteral("[%1]").arg(watchRules)},
      {runMethod("GetRunSnapshot"), R"([{"times": 1000, "stream": [
         {"message": {"header": {"throughSequence": "2"}}},
         {"message": {"event": {"runId": "r1", "sequence": "1"}}},
         {"message": {"event": {"runId": "r1", "sequence": "2"}}}]}])"},
  };
}

class RunWatchOnFakeAgent {
 public:
  explicit RunWatchOnFakeAgent(const QString& watchRules)
      : fake(nodeAgent(watchRules)), runs(*fake.gateway), goals(*fake.gateway), session(overrides()) {
    ChatProject project;
    project.id = QStringLiteral("p1");
    project.threadId = QStringLiteral("t1");
    session.container.read(currentProjectProvider.notifier()).setProject(project);
    core::state::attachScope(host, session.container);
    auto* column = new QVBoxLayout(&host);
    panel = new RunWorkspacePanel(&host);
    column->addWidget(panel);
    host.resize(480, 640);
    host.show();
  }

  std::vector<core::state::Override> overrides() {
    auto gateways = makeGrpcChatSessionGateways(*fake.gateway, runs, goals);
    return {chatSessionGatewaysProvider.overrideWithValue(gateways),
            connectorGatewayProvider.overrideWithValue(static_cast<ConnectorGateway*>(&connectors)),
            currentExecutionRouteAuthorityProvider.overrideWithValue(std::nullopt),
            currentExecutionRouteStateProvider.overrideWithValue(std::nullopt),
            core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())};
  }

  // Turns the loop (the node agent answers in real time) until the condition holds.
  bool until(const std::function<bool()>& condition, int limitMs = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
      if (waited.elapsed() > limitMs) return false;
      session.clock.advance(0ms);
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  [[nodiscard]] int opens() const { return static_cast<int>(fake.agent.requests(kWatchRun).size()); }
  [[nodiscard]] int runListReads() const { return static_cast<int>(fake.agent.requests(kListRuns).size()); }
  // The wait before the next open, once the re-read run list asked for it.
  std::chrono::milliseconds nextWait() {
    EXPECT_TRUE(until([&] { return session.clock.pendingTimers() > 0; }));
    return session.clock.nextDue().value_or(-1ms);
  }
  QWidget* watchEnd() { return panel->findChild<QWidget*>(QStringLiteral("llm-run-workspace-watch-ended")); }

  GatewayOnFakeAgent fake;
  LLMRunService runs;
  LLMGoalService goals;
  testing::FakeConnectors connectors;
  features::agent::testing::ChatSession session;
  QWidget host;
  RunWorkspacePanel* panel = nullptr;
};

// A node agent that needs a resync after every open, one good event before each: every resync
// re-reads the run list and the watch opens again after a wait that grows by 200 ms; the good
// events reset nothing, and the eleventh resync ends the row, which the panel says with a way to
// follow the run again; beside it the watch goes on at its longest wait while the panel shows.
TEST(RunWorkspaceWatch, AResyncAfterEveryOpenIsReopenedPacedAndEndsOnThePanel) {
  RunWatchOnFakeAgent f(firstGoodThenGap() + QStringLiteral(", ") + goodThenGap(1000));
  ASSERT_TRUE(f.until([&] { return f.opens() == 1; }));
  std::vector<std::chrono::milliseconds> waits;
  for (int reopen = 1; reopen <= 10; ++reopen) {
    const auto wait = f.nextWait();
    waits.push_back(wait);
    EXPECT_EQ(f.opens(), reopen) << "opened before its wait";
    f.session.clock.advance(wait);
    ASSERT_TRUE(f.until([&] { return f.opens() == reopen + 1; })) << reopen;
  }
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{200ms, 400ms, 600ms, 800ms, 1000ms, 1200ms, 1400ms,
                                                            1600ms, 1800ms, 2000ms}));
  EXPECT_GE(f.runListReads(), 11);

  ASSERT_TRUE(f.until([&] { return f.watchEnd() != nullptr && f.watchEnd()->isVisible(); }));
  EXPECT_EQ(f.nextWait(), 5s);
  EXPECT_EQ(f.opens(), 11);
  QStringList shown;
  for (auto* label : f.watchEnd()->findChildren<QLabel*>()) shown.append(label->text());
  EXPECT_TRUE(shown.join('\n').contains(QStringLiteral("接连 10 次中断，之后每 5 秒再试一次")))
      << shown.join('\n').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("此运行已不再实时更新")));

  auto* again = f.watchEnd()->findChild<QPushButton*>(QStringLiteral("llm-run-workspace-follow-again"));
  ASSERT_NE(again, nullptr);
  again->click();
  ASSERT_TRUE(f.until([&] { return f.opens() == 12; })) << f.opens();
  EXPECT_EQ(f.nextWait(), 200ms);
}

// The node agent back (after an outage, or a new one after a restart): a watch whose row ended on
// the panel follows again at once, in a new row, as 重新跟随 would.
TEST(RunWorkspaceWatch, AnEndedWatchFollowsAgainWhenTheNodeAgentReturns) {
  RunWatchOnFakeAgent f(firstGoodThenGap() + QStringLiteral(", ") + goodThenGap(1000));
  ASSERT_TRUE(f.until([&] { return f.opens() == 1; }));
  for (int reopen = 1; reopen <= 10; ++reopen) {
    f.session.clock.advance(f.nextWait());
    ASSERT_TRUE(f.until([&] { return f.opens() == reopen + 1; })) << reopen;
  }
  ASSERT_TRUE(f.until([&] { return f.watchEnd() != nullptr && f.watchEnd()->isVisible(); }));
  f.session.container.read(core::connection::nodeAgentReturnsProvider.notifier()).setState(1);
  ASSERT_TRUE(f.until([&] { return f.opens() == 12; })) << f.opens();
  EXPECT_EQ(f.nextWait(), 200ms);
}

// Open a clean stretch after its last reopen, the watch starts a new row: the next resync waits
// the first pause again.
TEST(RunWorkspaceWatch, ACleanStretchStartsANewRow) {
  RunWatchOnFakeAgent f(firstGoodThenGap() + QStringLiteral(", ") + goodThenGap(1) + QStringLiteral(", ") +
                        goodThenGap(1, 1500) + QStringLiteral(", ") + goodThenGap(1000));
  ASSERT_TRUE(f.until([&] { return f.opens() == 1; }));
  EXPECT_EQ(f.nextWait(), 200ms);
  f.session.clock.advance(200ms);
  ASSERT_TRUE(f.until([&] { return f.opens() == 2; }));
  EXPECT_EQ(f.nextWait(), 400ms);
  f.session.clock.advance(400ms);
  // This open holds its gap back: the watch is open half a minute with nothing to reopen.
  ASSERT_TRUE(f.until([&] { return f.opens() == 3; }));
  f.session.clock.advance(31s);
  EXPECT_EQ(f.nextWait(), 200ms);
}

}  // namespace
}  // namespace features::agent::run_workspace
