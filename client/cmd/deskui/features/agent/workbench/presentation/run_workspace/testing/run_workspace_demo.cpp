/*
 * Fills a RunWorkspaceData with one fixed example of a run in progress, section by section, from
 * the run itself to its route receipts. Two helpers build the nested pieces: the review inside the
 * tool approval and the serialized audit records of the connector actions. The sections are tied
 * together by repeated ids such as run-demo-1 and by figures that add up, so a change to one
 * number usually needs its partners changed too. The question's age and the connector event times
 * follow the caller's clock; the other values are constants.
 */
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_demo.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/llm/connectors.pb.h"

namespace features::agent::run_workspace::testing {

namespace {

namespace pb = ::vantrel::facade::llm;

// Serves as the review of the high-risk tool approval. Its recommendation asks for the user's
// decision, which fits an approval that is still pending.
RunApprovalReview review() {
  RunApprovalReview r;
  r.reviewerKind = RunApprovalReviewerKind::hostRules;
  r.recommendation = RunApprovalReviewRecommendation::requireUserReview;
  r.reasons = {RunApprovalReviewReason::permissionAsk, RunApprovalReviewReason::mediumRisk};
  r.advisoryOnly = true;
  r.hostPolicyFinal = true;
  // Filled by position, so the three numbers and two flags depend on the field order of the
  // summary type.
  r.parameterSafety = RunApprovalParameterSafetySummary{RunApprovalParameterValidationKind::hostPolicyAnalyzed, 2, 2, 1,
                                                        true, true};
  // A fixed UTC date, not one counted from now, so the history reads the same whatever clock the
  // caller passes.
  r.historyEvidence = RunApprovalHistoryEvidence{.approvedCount = 3,
                                                 .latestDecision = RunApprovalHistoryDecision::approved,
                                                 .latestResolvedAt = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC),
                                                 .observationLimit = 20,
                                                 .advisoryOnly = true};
  return r;
}

// Builds one action with a two-event history and returns it serialized, so a reader has to parse
// the bytes back into a ConnectorActionAuditRecord. The id also yields the approval id: "act-send"
// gives "ap-act-send". The time is in microseconds since the epoch.
WireMessageCopy record(const char* id, pb::ConnectorActionState state, pb::ConnectorActionApprovalState approval,
                       const char* origin, pb::AgentIntegrationOperation operation, qint64 micros) {
  pb::ConnectorActionAuditRecord r;
  auto* a = r.mutable_action();
  a->set_action_id(id);
  a->set_run_id("run-demo-1");
  a->set_integration_id("mail-work");
  a->set_operation(operation);
  a->mutable_target()->set_browser_origin(origin);
  a->set_state(state);
  // The field takes 32 raw bytes, the length of a SHA-256 digest, unlike the receipts further
  // down, which hold theirs as 64 hex characters.
  a->set_action_sha256(std::string(32, '\x3c'));
  a->set_approval_id(std::string("ap-") + id);
  r.set_approval_state(approval);
  // The loop counter doubles as the sequence number, so it starts at 1. The first event is
  // prepared and the second carries the record's own state, which keeps the end of the history in
  // step with the action.
  for (int i = 1; i <= 2; ++i) {
    auto* e = r.add_events();
    e->set_sequence(i);
    e->set_state(i == 1 ? pb::CONNECTOR_ACTION_STATE_PREPARED : state);
    e->mutable_action_snapshot()->set_request_id("req-prepare");
    // Both snapshots name the prepare request, but only the second names a start request, since
    // the first event stands before any start.
    if (i == 2) e->mutable_action_snapshot()->set_start_request_id("req-start");
    // The division drops the fraction of a second, then the events follow 3 seconds apart:
    // 10500000 microseconds become 10 seconds, and the events get 13 and 16.
    e->mutable_created_at()->set_seconds((micros / 1000000) + i * 3);
  }
  return {protocol::common::deterministicBytes(r)};
}

}  // namespace

// Assigns every list whole instead of appending, so a second call with the same clock leaves the
// same content. Fields not named here keep what the caller's data already held, so start from a
// fresh object for a predictable picture.
void fillDemoRun(RunWorkspaceData& d, const QDateTime& now) {
  RunInfo run;
  run.runId = QStringLiteral("run-demo-1");
  run.threadId = QStringLiteral("thread-demo-1");
  run.version = 5;
  run.status = QStringLiteral("running");
  run.instructionSources = {
      {QStringLiteral("src-platform"), RunInstructionSourceKind::platformPolicy, RunInstructionTrustLevel::platform,
       QStringLiteral("9f2c4e1a7b3d5f60819a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f70"), 1840, false},
      {QStringLiteral("src-project"), RunInstructionSourceKind::projectInstructions, RunInstructionTrustLevel::userConfigured,
       QStringLiteral("41d0a9c8b7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a0"), 2048, true}};
  RunExecutionTiming timing;
  // The phases add up to the total: 900 before the first request, 21400 sampling, 12600 tool
  // blocking, 3100 concurrent, 2200 between requests and 1000 after the last make 41200. Time to
  // first output is not part of that sum.
  timing.totalDurationMs = 41200;
  timing.timeToFirstOutputMs = 1800;
  timing.beforeFirstModelRequestMs = 900;
  timing.modelSamplingMs = 21400;
  timing.toolBlockingMs = 12600;
  timing.concurrentModelToolMs = 3100;
  timing.betweenModelRequestsMs = 2200;
  timing.afterLastModelRequestMs = 1000;
  timing.modelRequestCount = 4;
  timing.modelRetryCount = 1;
  timing.toolCallCount = 2;
  // Prompt and completion tokens make the total: 5320 + 1210 = 6530. The context window below
  // repeats 6530, so change them together.
  timing.promptTokenCount = 5320;
  timing.completionTokenCount = 1210;
  timing.totalTokenCount = 6530;
  timing.compactionAttemptCount = 1;
  run.executionTiming = timing;
  d.workspace.run = run;
  d.workspace.contextWindow = RunContextWindow{RunContextWindowMetadataSource::verifiedProvider, 32768, 6530, 26000, 24000,
                                               8000, false, QStringLiteral("window-7f3a91c2"),
                                               QStringLiteral("window-1b2c3d4e"), RunContextWindowLifecycle::checkpointCreated};

  RunToolCall search;
  search.toolCallId = QStringLiteral("call-1");
  search.toolName = QStringLiteral("knowledge_search");
  search.status = RunToolCallStatus::completed;
  search.success = true;
  search.source = ToolCallSource::model;
  search.outcome = ToolCallOutcome::completed;
  // The truncation flag and the original size go together: the size tells how large the result was
  // before it was cut.
  search.resultTruncated = true;
  search.resultOriginalBytes = 182340;
  RunToolCall shell;
  shell.toolCallId = QStringLiteral("call-2");
  shell.toolName = QStringLiteral("terminal");
  shell.status = RunToolCallStatus::running;
  shell.success = true;
  shell.source = ToolCallSource::subAgent;
  // Only this call carries a terminal block, and its process state matches the running status of
  // the call.
  shell.terminal = TerminalToolResult{.processState = TerminalProcessState::running,
                                      .isolationMode = TerminalIsolationMode::workspaceWrite,
                                      .terminalMode = TerminalMode::pty,
                                      .rows = 24,
                                      .columns = 80};
  d.workspace.toolCalls = {search, shell};

  d.workspace.subAgents = {{QStringLiteral("sa-charts"), QStringLiteral("run-demo-1"), QStringLiteral("analyst"),
                            QStringLiteral("Draw the quarterly revenue charts"), RunSubAgentStatus::running,
                            QStringLiteral("Rendering chart 2 of 3"), {}, false, false}};

  ArtifactInfo report;
  report.artifactId = QStringLiteral("art-1");
  report.kind = QStringLiteral("document");
  report.title = QStringLiteral("Q1 sales summary");
  report.path = QStringLiteral("reports/q1-summary.md");
  d.workspace.artifacts = {report};

  RunApproval question;
  question.approvalId = QStringLiteral("ap-question");
  question.projectId = QStringLiteral("proj-demo");
  question.runId = QStringLiteral("run-demo-1");
  question.type = RunApprovalType::userInput;
  question.status = RunApprovalStatus::pending;
  question.riskLevel = RunApprovalRiskLevel::low;
  question.title = QStringLiteral("Which region first?");
  question.description = QStringLiteral("The agent compares regions one at a time.");
  UserQuestionItem region;
  // The two items cover both input kinds used here: a single choice with three options, and free
  // text, which has none.
  region.questionId = QStringLiteral("region");
  region.question = QStringLiteral("Pick the region to analyse first");
  region.options = {{QStringLiteral("East")}, {QStringLiteral("North")}, {QStringLiteral("South")}};
  region.inputKind = UserInputKind::singleSelect;
  UserQuestionItem note;
  note.questionId = QStringLiteral("note");
  note.question = QStringLiteral("Anything to leave out?");
  note.inputKind = UserInputKind::text;
  question.questions = {region, note};
  // Created 8 seconds before now with a 60000 ms limit, the question has 52 seconds left at the
  // moment of now.
  question.createdAt = now.addSecs(-8);
  question.autoResolveAfter = std::chrono::milliseconds(60000);

  RunApproval tool;
  tool.approvalId = QStringLiteral("ap-tool");
  tool.projectId = QStringLiteral("proj-demo");
  tool.runId = QStringLiteral("run-demo-1");
  tool.type = RunApprovalType::toolExecution;
  tool.status = RunApprovalStatus::pending;
  tool.riskLevel = RunApprovalRiskLevel::high;
  tool.title = QStringLiteral("Run a shell command");
  // The details below repeat this id; the two must stay equal for the approval and its details to
  // speak of the same call.
  tool.relatedToolCallId = QStringLiteral("call-3");
  RunToolApprovalDetails details;
  details.toolCallId = QStringLiteral("call-3");
  details.toolName = QStringLiteral("terminal");
  details.approvalKind = 1;
  details.riskLevel = 3;
  details.callSource = 1;
  details.arguments = QStringLiteral("command=python3 charts.py, cwd=reports");
  details.command = QStringLiteral("python3 charts.py --region east");
  details.riskReasons = {RunToolApprovalRiskReason::unrestrictedInterpreter};
  details.review = review();
  // The details are assigned only once they are complete, review included; later edits to the
  // local would not reach the approval.
  tool.toolExecution = details;
  d.workspace.approvals = {question, tool};

  d.plan.runId = QStringLiteral("run-demo-1");
  d.plan.revision = 2;
  d.plan.source = RunPlanRevisionSource::userGuidance;
  d.plan.rationale = QStringLiteral("Charts come before the written summary, as you asked.");
  d.plan.reconciliation.status = RunPlanReconciliationStatus::revising;
  d.plan.reconciliation.summary = QStringLiteral("Step 3 was replaced after your correction.");
  // Each node shows a different status, and the closing number gives the positions 1 to 4. The
  // node waiting for the user matches the pending question about the region.
  d.plan.nodes = {
      {QStringLiteral("n1"), QStringLiteral("Collect the Q1 sales tables"), {}, RunPlanNodeStatus::succeeded,
       RunPlanAssigneeKind::currentAgent, 1},
      {QStringLiteral("n2"), QStringLiteral("Draw the revenue charts"), QStringLiteral("Three charts by region"),
       RunPlanNodeStatus::running, RunPlanAssigneeKind::childAgent, 2},
      {QStringLiteral("n3"), QStringLiteral("Pick the first region"), {}, RunPlanNodeStatus::waitingUser,
       RunPlanAssigneeKind::user, 3},
      {QStringLiteral("n4"), QStringLiteral("Write the summary"), {}, RunPlanNodeStatus::pending,
       RunPlanAssigneeKind::currentAgent, 4}};
  // Attempts refer to nodes by id. Only n1 has one, as it is the only node that has finished.
  d.plan.attempts = {{QStringLiteral("n1"), RunPlanAttemptOutcome::succeeded, QStringLiteral("4 tables, 1,208 rows")}};

  d.cost.runId = QStringLiteral("run-demo-1");
  d.cost.settlementState = RunCostSettlementState::partial;
  // The reserved amount splits into the other three: 26 + 10 + 4 = 40. The lines below add up to
  // the same totals: 10 + 30 reserved, 6 + 20 committed, 4 + 6 released and 0 + 4 uncollected.
  d.cost.reservedAmount = 40;
  d.cost.committedAmount = 26;
  d.cost.releasedAmount = 10;
  d.cost.uncollectedAmount = 4;
  d.cost.lines = {
      {QStringLiteral("search.web"), {{1, QStringLiteral("联网搜索")}, {3, QStringLiteral("Web search")}}, 10, 6, 4, 0, 3, 0,
       RunCostSettlementState::committed},
      {QStringLiteral("compute.remote"), {{1, QStringLiteral("远端推理")}, {3, QStringLiteral("Remote inference")}}, 30, 20,
       6, 4, 0, 5242880, RunCostSettlementState::uncollected}};

  // These figures span the thread's 6 runs, so they exceed those of the single run above, 22 model
  // requests against 4. The tokens again add up: 31200 + 7400 = 38600.
  d.metrics.threadId = QStringLiteral("thread-demo-1");
  d.metrics.maxRuns = 50;
  d.metrics.runCount = 6;
  d.metrics.promptTokenCount = 31200;
  d.metrics.completionTokenCount = 7400;
  d.metrics.totalTokenCount = 38600;
  d.metrics.modelRequestCount = 22;
  d.metrics.modelRetryCount = 2;
  d.metrics.toolCallCount = 14;
  d.metrics.toolFailedCount = 1;
  d.metrics.restartResumedCount = 1;

  d.graph.nodes = {{QStringLiteral("c1"), QStringLiteral("file"), QStringLiteral("Q1 sales.xlsx"), QStringLiteral("file:///reports/q1.xlsx")},
                   {QStringLiteral("c2"), QStringLiteral("term"), QStringLiteral("Revenue"), {}},
                   {QStringLiteral("c3"), QStringLiteral("decision"), QStringLiteral("East region first"), {}},
                   {QStringLiteral("c4"), QStringLiteral("task"), QStringLiteral("Quarterly report"), {}}};
  // Edges name their nodes by id, c1 to c2 and c3 to c4, so the graph falls into two separate
  // pairs. The first edge has a label and an explanation, the second a thread link instead.
  d.graph.edges = {{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("defines"), QStringLiteral("defines"),
                    QStringLiteral("Sheet 2 sums revenue by region"), {}},
                   {QStringLiteral("c3"), QStringLiteral("c4"), QStringLiteral("shapes"), {}, {}, QStringLiteral("thread://1")}};

  ProjectMemory memory;
  memory.itemId = QStringLiteral("mem-2");
  memory.text = QStringLiteral("Reports use the company's blue chart palette");
  memory.evidenceText = QStringLiteral("From your message on 3 March: \"always our blue palette\"");
  d.memories = {memory};

  // Milliseconds times 1000 give the microseconds that record() expects.
  const qint64 micros = now.toMSecsSinceEpoch() * 1000;
  // The second action lies 60000000 microseconds, one minute, before the first.
  d.connectorRecords = {
      record("act-send", pb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL, pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED,
             "https://mail.example.com", pb::AGENT_INTEGRATION_OPERATION_SEND, micros),
      record("act-read", pb::CONNECTOR_ACTION_STATE_SUCCEEDED, pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED,
             "https://mail.example.com", pb::AGENT_INTEGRATION_OPERATION_READ, micros - 60000000)};

  ExecutionRouteViewState routes;
  routes.phase = ExecutionRoutePhase::ready;
  ExecutionRouteReceiptView local;
  local.operationId = QStringLiteral("op-local-1");
  local.runId = QStringLiteral("run-demo-1");
  local.revision = 3;
  local.kind = RouteReceiptKind::local;
  local.state = RouteReceiptState::succeeded;
  local.cleanupState = RouteCleanupState::completed;
  local.resourceLimits = {1048576, 4194304, 2000, 30000, 20000, 0};
  local.attempts = {{RouteFailureStage::none, 0}};
  local.receiptSha256 = QStringLiteral("5be2c09a41f7d3e8b6a5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3");
  // Starts as a copy of the local receipt, so the run id, revision and resource limits are shared.
  // Whatever must differ has to be set again below, and the copy has to come after local is
  // complete.
  ExecutionRouteReceiptView dht = local;
  dht.operationId = QStringLiteral("op-dht-2");
  dht.kind = RouteReceiptKind::dht;
  dht.state = RouteReceiptState::running;
  dht.cleanupState = RouteCleanupState::pending;
  dht.dhtChargeDisposition = RouteDhtChargeDisposition::paid;
  // The charge of 3 units stays within this ceiling of 10.
  dht.dhtMaxCreditUnits = 10;
  dht.chargedCreditUnits = 3;
  dht.failureStage = RouteFailureStage::invocation;
  dht.failureReason = RouteFailureReason::timeout;
  // Two attempts against the local route's one: the first stopped at the invocation stage, as
  // failureStage says, and the second has no failure stage.
  dht.attempts = {{RouteFailureStage::invocation, 2}, {RouteFailureStage::none, 1}};
  dht.receiptSha256 = QStringLiteral("a07c3e51d9b2f4e6081a3c5e7f9b1d3f5a7c9e1b3d5f7a9c1e3b5d7f9a1c3e5b");
  routes.routes = {local, dht};
  d.routes = routes;
}

}  // namespace features::agent::run_workspace::testing
