#include "features/agent/data/services/runtime/route/execution_route_grpc_gateway.h"

#include "core/paging/pager.h"
#include "features/agent/data/services/runtime/llm_test_support.h"
#include "features/agent/data/services/runtime/route/route_receipt_test_builder.h"

namespace features::agent {
namespace {

using testing::GatewayOnFakeAgent;

const QString kList = QStringLiteral("/vantrel.facade.route.ExecutionRouteService/ListExecutionRoutesForRun");

// A resolved standard receipt that passes every check once the fake node agent has sealed it.
QString receipt(const QString& operationId, const QString& model = QStringLiteral("qwen2.5-7b")) {
  return QStringLiteral(
             R"({"decision": {"decisionId": "decision-%1", "operation": {"operationId": "%1", "revision": "1", "kind": "MANAGED_COMPUTE_OPERATION_KIND_TYPED_UNARY", "workerType": "WORKER_TYPE_LLM", "modelId": "%2", "requestSha256": "ERERERERERERERERERERERERERERERERERERERERERE=", "requestBytes": "2048", "runId": "run-1", "runSnapshotSha256": "IiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiI="}, "authority": {"profileId": "p", "profileGeneration": "3", "spaceId": "s", "policy": {"policyId": "policy-1", "revision": "1", "digestSha256": "MzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzM="}, "ceiling": "EXECUTION_ROUTE_CEILING_LOCAL_LAN", "dataClass": "EXECUTION_DATA_CLASS_GENERAL", "resourceLimits": {"maxRequestBytes": "1048576", "maxResponseBytes": "4194304", "maxQueueMilliseconds": "30000", "maxExecutionMilliseconds": "600000", "maxCpuMilliseconds": "600000", "maxGpuMemoryBytes": "8589934592"}, "spaceRevision": "7"}, "intent": "EXECUTION_ROUTE_INTENT_STANDARD_LB", "candidates": [{"kind": "EXECUTION_ROUTE_KIND_LOCAL", "local": {"capabilityRevision": "4"}, "pool": "EXECUTION_CANDIDATE_POOL_STANDARD"}], "expiresAt": "2030-01-01T00:00:00Z", "selectedPool": "EXECUTION_CANDIDATE_POOL_STANDARD"}, "revision": "2", "state": "EXECUTION_ROUTE_STATE_RESOLVED", "updatedAt": "2024-05-01T10:00:00Z"})")
      .arg(operationId, model);
}

QString cursor(qint64 ms, const QString& operationId) {
  return QStringLiteral(R"({"createdAtUnixMilliseconds": "%1", "operationId": "%2"})").arg(ms).arg(operationId);
}

// Page n answers the request whose cursor is `after` (none on the first page).
QString page(const QString& after, const QStringList& receipts, const QString& next) {
  QString rule = QStringLiteral(R"({"seal": "executionRoutes", "times": 1, )");
  if (!after.isEmpty()) {
    rule += QStringLiteral(R"("match": {"request": {"after": %1}}, )").arg(after);
  }
  rule += QStringLiteral(R"("response": {"receipts": [%1])").arg(receipts.join(QStringLiteral(", ")));
  if (!next.isEmpty()) {
    rule += QStringLiteral(R"(, "next": %1)").arg(next);
  }
  return rule + QStringLiteral("}}");
}

ExecutionRouteAuthority authority() { return testing::receiptAuthority(); }

ExecutionRouteFailureCode failureOf(QCoro::Task<QList<ExecutionRouteReceiptView>>&& task) {
  try {
    core::async::blockingWait(std::move(task));
  } catch (const ExecutionRouteFailure& failure) {
    return failure.code();
  }
  ADD_FAILURE() << "no failure";
  return ExecutionRouteFailureCode::internal;
}

TEST(ExecutionRouteListing, PagesAreReadThenEveryReceiptVerified) {
  const QString second = cursor(1000, "op-b");
  GatewayOnFakeAgent f({{kList, QStringLiteral("[%1, %2]")
                                    .arg(page(second, {receipt("op-a"), receipt("op-b")}, {}),
                                         page({}, {receipt("op-a")}, second))}});
  ExecutionRouteGrpcGateway gateway(*f.connector);
  const auto views = core::async::blockingWait(gateway.listForRun(authority()));
  ASSERT_EQ(views.size(), 2);
  EXPECT_EQ(views[0].operationId, QStringLiteral("op-a"));
  EXPECT_EQ(views[1].operationId, QStringLiteral("op-b"));
  EXPECT_EQ(views[0].kind, RouteReceiptKind::pending);
  const auto bodies = f.bodies(kList);
  ASSERT_EQ(bodies.size(), 2U);
  EXPECT_EQ(bodies[0].value("pageSize").toInt(), 100);
  EXPECT_EQ(bodies[0].value("authority").toObject().value("expectedSpaceRevision").toString(), "7");
  EXPECT_FALSE(bodies[0].contains("after"));
  EXPECT_NEAR(f.deadlineSeconds(kList), 15.0, 1.0);
}

TEST(ExecutionRouteListing, CursorsMustMoveForward) {
  struct Case {
    const char* name;
    QString first;
    QString second;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"same time, greater operation id", cursor(1000, "op-b"), cursor(1000, "op-c"), true},
      {"same time, same operation id", cursor(1000, "op-b"), cursor(1000, "op-b"), false},
      {"same time, lower operation id", cursor(1000, "op-b"), cursor(1000, "op-a"), false},
      {"back in time", cursor(1000, "op-b"), cursor(999, "op-z"), false},
      {"no time", cursor(0, "op-b"), {}, false},
  };
  for (const auto& c : cases) {
    QStringList rules{page({}, {receipt("op-a")}, c.first)};
    if (!c.second.isEmpty()) {
      rules.append(page(c.first, {}, c.second));
      rules.append(page(c.second, {}, {}));
    }
    GatewayOnFakeAgent f({{kList, QStringLiteral("[%1]").arg(rules.join(QStringLiteral(", ")))}});
    ExecutionRouteGrpcGateway gateway(*f.connector);
    if (c.accepted) {
      EXPECT_EQ(core::async::blockingWait(gateway.listForRun(authority())).size(), 1) << c.name;
    } else {
      EXPECT_EQ(failureOf(gateway.listForRun(authority())), ExecutionRouteFailureCode::protocolViolation) << c.name;
    }
  }
}

// A node agent whose every page names a later one: the read stops at the pager's cap instead of
// holding the route view for ever.
TEST(ExecutionRouteListing, AnEndlessRunOfCursorsStopsAtThePageCap) {
  QStringList rules{page({}, {receipt("op-a")}, cursor(1, "op-b"))};
  for (int i = 1; i <= core::paging::kMaxPages + 5; ++i) {
    rules.append(page(cursor(i, "op-b"), {}, cursor(i + 1, "op-b")));
  }
  GatewayOnFakeAgent f({{kList, QStringLiteral("[%1]").arg(rules.join(QStringLiteral(", ")))}});
  ExecutionRouteGrpcGateway gateway(*f.connector);
  EXPECT_EQ(failureOf(gateway.listForRun(authority())), ExecutionRouteFailureCode::protocolViolation);
  EXPECT_EQ(f.agent.requests(kList).size(), static_cast<std::size_t>(core::paging::kMaxPages));
}

// A node agent whose cursors come round to a page already read: the read fails there instead of
// reading the same pages again.
TEST(ExecutionRouteListing, ACursorThatComesBackToAnEarlierPageFailsTheRead) {
  const QString first = cursor(1000, "op-b");
  const QString second = cursor(2000, "op-c");
  GatewayOnFakeAgent f({{kList, QStringLiteral("[%1, %2, %3]")
                                    .arg(page({}, {receipt("op-a")}, first), page(first, {}, second),
                                         page(second, {}, first))}});
  ExecutionRouteGrpcGateway gateway(*f.connector);
  EXPECT_EQ(failureOf(gateway.listForRun(authority())), ExecutionRouteFailureCode::protocolViolation);
  EXPECT_EQ(f.agent.requests(kList).size(), 3U);
}

TEST(ExecutionRouteListing, ADifferentReceiptUnderAKnownOperationFailsTheRead) {
  const QString next = cursor(1000, "op-b");
  GatewayOnFakeAgent f({{kList, QStringLiteral("[%1, %2]")
                                    .arg(page(next, {receipt("op-a", "other-model")}, {}),
                                         page({}, {receipt("op-a")}, next))}});
  ExecutionRouteGrpcGateway gateway(*f.connector);
  EXPECT_EQ(failureOf(gateway.listForRun(authority())), ExecutionRouteFailureCode::protocolViolation);
}

TEST(ExecutionRouteListing, TransportCodesAndAMissingChannel) {
  for (const auto& [code, expected] : std::vector<std::pair<const char*, ExecutionRouteFailureCode>>{
           {"UNAVAILABLE", ExecutionRouteFailureCode::transport},
           {"DEADLINE_EXCEEDED", ExecutionRouteFailureCode::timeout},
           {"NOT_FOUND", ExecutionRouteFailureCode::notFound},
           {"FAILED_PRECONDITION", ExecutionRouteFailureCode::authorityChanged},
           {"UNIMPLEMENTED", ExecutionRouteFailureCode::unavailable},
           {"DATA_LOSS", ExecutionRouteFailureCode::internal},
       }) {
    GatewayOnFakeAgent f({{kList, QStringLiteral(R"([{"error": {"code": "%1"}}])").arg(code)}});
    ExecutionRouteGrpcGateway gateway(*f.connector);
    EXPECT_EQ(failureOf(gateway.listForRun(authority())), expected) << code;
  }
  core::connection::NodeAgentConnector unconnected(core::connection::nodeAgentFilesIn("/nonexistent"));
  ExecutionRouteGrpcGateway gateway(unconnected);
  EXPECT_EQ(failureOf(gateway.listForRun(authority())), ExecutionRouteFailureCode::internal);
}

}  // namespace
}  // namespace features::agent
