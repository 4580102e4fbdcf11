// The demo run's answers, read as the node agent's wire form, give the panel everything it can
// show: a revised plan, cost with an uncollected part, two tool calls, a sub-agent, an artifact, a
// question and a tool approval whose binding holds, and two connector actions.

#include "features/agent/data/services/runtime/llm_run_mappers.h"
#include "features/agent/workbench/data/run_workspace/run_workspace_wire.h"
#include "features/agent/workbench/presentation/run_workspace/run_approval_rules.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/llm/connectors.pb.h"
#include "vantrel/facade/llm/plan_graph.pb.h"
#include "vantrel/facade/llm/project_memory.pb.h"
#include "vantrel/facade/llm/runs.pb.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <google/protobuf/util/json_util.h>

#include <gtest/gtest.h>

namespace features::agent::run_workspace {
namespace {

namespace pb = ::vantrel::facade::llm;

// Reads the demo file afresh, takes the first rule for the method and parses its reply into the
// given message type. It uses EXPECT throughout because the ASSERT macros cannot be used in a
// function that returns a value; after a failure it goes on and returns whatever was parsed.
template <class Message>
Message answerOf(const char* method) {
  QFile file(QStringLiteral(RUN_WORKSPACE_DEMO_FRAGMENT));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  // A missing key anywhere in this chain yields an empty value, not an error, so the check for an
  // empty rule list below catches a bad file, a missing "methods" object and an unknown method
  // alike.
  const auto rules = QJsonDocument::fromJson(file.readAll())
                         .object()
                         .value(QStringLiteral("methods"))
                         .toObject()
                         .value(QString::fromLatin1(method))
                         .toArray();
  EXPECT_FALSE(rules.isEmpty()) << method;
  // A rule of the store answers its reply template; "$now" stands for the time of the answer.
  const QJsonObject rule = rules.first().toObject();
  // A rule with "live" holds its reply under options.reply; any other holds it under response.
  QJsonObject answer = rule.contains(QStringLiteral("live"))
                           ? rule.value(QStringLiteral("options")).toObject().value(QStringLiteral("reply")).toObject()
                           : rule.value(QStringLiteral("response")).toObject();
  // The quotes are part of the pattern, so only a whole string value is replaced: {"at":"$now"}
  // becomes something like {"at":"2027-03-20T08:00:00Z"}.
  const QByteArray body = QJsonDocument(answer).toJson(QJsonDocument::Compact).replace(
      "\"$now\"", ('"' + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + '"').toUtf8());
  Message message;
  // With default options the parser rejects unknown fields, so a misspelled field name in the demo
  // file fails here.
  const auto status = google::protobuf::util::JsonStringToMessage(body.toStdString(), &message);
  EXPECT_TRUE(status.ok()) << method << ": " << status.ToString();
  return message;
}

// Runs the answers through the mappers and rules, then compares the results with the demo file's
// content. The closing calls drop their messages: for them the test is that answerOf finds and
// parses a reply.
TEST(RunWorkspaceDemoScenario, TheRunShowsEverySection) {
  const RunWorkspace workspace = mapRunWorkspace(answerOf<pb::GetRunWorkspaceResponse>("/vantrel.facade.llm.RunService/GetRunWorkspace"));
  // ASSERT where the next lines dereference or index the result, so a missing part ends the test
  // instead of crashing it.
  ASSERT_TRUE(workspace.run);
  EXPECT_EQ(workspace.run->version, 5);
  EXPECT_EQ(workspace.run->instructionSources.size(), 2);
  EXPECT_TRUE(workspace.run->executionTiming);
  EXPECT_TRUE(workspace.contextWindow);
  EXPECT_EQ(workspace.toolCalls.size(), 2);
  ASSERT_TRUE(workspace.toolCalls.at(1).terminal);
  EXPECT_EQ(workspace.toolCalls.at(1).terminal->terminalMode, TerminalMode::pty);
  EXPECT_EQ(workspace.subAgents.size(), 1);
  EXPECT_EQ(workspace.artifacts.size(), 1);
  const QList<RunApproval> pending = workspace.pendingApprovals();
  ASSERT_EQ(pending.size(), 2);
  EXPECT_EQ(pending.at(0).questions.size(), 2);
  // The rules take the current time, so these checks depend on the time stamps filled in by
  // answerOf a moment earlier.
  EXPECT_EQ(approvalActionSet(pending.at(0), QDateTime::currentDateTimeUtc()), ApprovalActionSet::userInput);
  // The question resolves by itself after a while: its countdown shows from the answer on.
  EXPECT_GT(autoResolutionRemainingSeconds(pending.at(0), QDateTime::currentDateTimeUtc()), 60);
  EXPECT_EQ(approvalActionSet(pending.at(1), QDateTime::currentDateTimeUtc()), ApprovalActionSet::standard);

  const RunPlan plan = mapRunPlan(answerOf<pb::GetRunPlanGraphResponse>("/vantrel.facade.llm.RunService/GetRunPlanGraph"));
  EXPECT_TRUE(plan.hasActivity());
  EXPECT_EQ(plan.revision, 2);
  EXPECT_EQ(plan.nodes.size(), 4);
  EXPECT_EQ(answerOf<pb::ListRunPlanRevisionsResponse>("/vantrel.facade.llm.RunService/ListRunPlanRevisions").revisions_size(), 2);

  const RunCostSummary cost =
      mapRunCostSummary(answerOf<pb::GetRunCostSummaryResponse>("/vantrel.facade.llm.RunService/GetRunCostSummary").summary());
  EXPECT_EQ(cost.lines.size(), 2);
  EXPECT_EQ(cost.uncollectedAmount, 4);

  const auto actions = answerOf<pb::ListConnectorActionsResponse>("/vantrel.facade.llm.ConnectorBrowserService/ListConnectorActions");
  QList<WireMessageCopy> copies;
  // Each record is serialised again and read back through readConnectorActionRecords, the same
  // reader the connector section uses on its records.
  for (const auto& r : actions.records()) copies.append({protocol::common::deterministicBytes(r)});
  const auto records = readConnectorActionRecords(copies);
  ASSERT_EQ(records.size(), 2);
  EXPECT_TRUE(connectorCanStart(records.first()));
  // A SHA-256 digest has 32 bytes. Protobuf JSON writes bytes as base64, so the demo file needs 44
  // characters for it, padding included.
  EXPECT_EQ(records.first().action.actionSha256.size(), 32);

  (void)answerOf<pb::ConnectorActionResponse>("/vantrel.facade.llm.ConnectorBrowserService/StartConnectorAction");
  (void)answerOf<pb::ConnectorActionResponse>("/vantrel.facade.llm.ConnectorBrowserService/CancelConnectorAction");
  (void)answerOf<pb::InterruptRunSubAgentResponse>("/vantrel.facade.llm.RunService/InterruptRunSubAgent");
  (void)answerOf<pb::GuideRunResponse>("/vantrel.facade.llm.RunService/GuideRunSubAgent");
  (void)answerOf<pb::SetProjectMemoryTrustResponse>("/vantrel.facade.llm.ProjectService/SetProjectMemoryTrust");
  (void)answerOf<pb::RevokeProjectMemoryResponse>("/vantrel.facade.llm.ProjectService/RevokeProjectMemory");
  (void)answerOf<pb::CorrectProjectMemoryResponse>("/vantrel.facade.llm.ProjectService/CorrectProjectMemory");
}

}  // namespace
}  // namespace features::agent::run_workspace
