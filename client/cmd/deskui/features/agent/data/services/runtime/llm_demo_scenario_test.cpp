/*
 * Plays the demo data through a fake node agent and reads it with the gateways and the run
 * service, so demo answers that no longer fit the mapping fail here. The agent must be running and
 * the connector initialized before any gateway is used. One run is then read as route receipts, as
 * an event stream and as a plan, next to the project's pending approvals.
 */
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/llm_test_support.h"
#include "features/agent/data/services/runtime/route/execution_route_grpc_gateway.h"

#include <QFile>

namespace features::agent {
namespace {

using core::connection::testing::spinUntil;

// The demo run's answers of this feature, as `make run` serves them.
QString demoScenario() {
  QFile file(QStringLiteral(LLM_DEMO_FRAGMENT));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  // Only the methods come from the file; the machine id and health state are added here. If the
  // file cannot be opened, the test is marked failed but carries on with no methods.
  const auto methods = QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject();
  QJsonObject scenario{{"machineId", "demo"}, {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                       {"methods", methods}};
  return QString::fromUtf8(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
}

TEST(DemoScenario, TheStreamedRunAndItsSealedReceiptPassTheGateway) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(demoScenario()));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  LLMGrpcService gateway(connector);

  ExecutionRouteGrpcGateway routes(connector);
  ExecutionRouteAuthority authority;
  authority.scope = {QStringLiteral("profile-demo"), 1};
  authority.spaceId = QStringLiteral("public");
  authority.spaceRevision = 1;
  // The stream and the plan below use this same run id, so all three describe one run.
  authority.runId = QStringLiteral("run-demo-2");
  const auto views = core::async::blockingWait(routes.listForRun(authority));
  ASSERT_EQ(views.size(), 1);
  EXPECT_EQ(views[0].state, RouteReceiptState::succeeded);
  EXPECT_EQ(views[0].kind, RouteReceiptKind::local);

  LLMRunService runs(gateway);
  std::vector<StreamEvent> events;
  bool done = false;
  auto subscription = runs.resumeRunStream(QStringLiteral("run-demo-2"))
                          .events.listen([&](const StreamEvent& e) { events.push_back(e); }, {}, [&] { done = true; });
  // The flag is set only when the stream ends, so the list is complete before it is counted.
  ASSERT_TRUE(spinUntil([&] { return done; }, 30000));
  ASSERT_EQ(events.size(), 15U);  // the reset, then the fourteen events of the snapshot
  EXPECT_TRUE(events[2].agentPlan.has_value());
  // The reset holds index 0, so index 6 is the sixth event of the snapshot.
  EXPECT_EQ(events[6].phase, StreamPhase::awaitingApproval);
  EXPECT_EQ(events[8].phase, StreamPhase::routeInvalidation);
  EXPECT_EQ(events.back().phase, StreamPhase::completed);

  const auto approvals = core::async::blockingWait(runs.listPendingRunApprovals(QStringLiteral("proj-demo")));
  ASSERT_EQ(approvals.size(), 1);
  EXPECT_EQ(approvals[0].toolExecution->riskReasons.size(), 2);
  EXPECT_TRUE(core::async::blockingWait(runs.getRunPlan(QStringLiteral("run-demo-2"))).hasActivity());
}

}  // namespace
}  // namespace features::agent
