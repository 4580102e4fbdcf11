// The panel's texts without a table: the fallbacks are the system's own wording.

#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"

#include "core/i18n/language.h"

#include <gtest/gtest.h>

namespace features::agent::run_workspace {
namespace {

// Hand-built records go into the panel's free functions, and the returned strings, numbers and
// enum values are compared. The one shared object is an empty table, const so that no test can
// alter it; the functions that word something take it and fall back to their built-in text, while
// others need no table. Small builders fill the fields a group of tests has in common, and each
// test then changes just the field whose effect it checks. No test depends on what another has
// done, so their order is free.
const TextTable kNoTable;

TEST(RunWorkspaceFormats, BytesDurationsAndWindowIds) {
  struct Case {
    // The values sit on both sides of each unit change. The unit follows the raw value, not the
    // rounded one: 1048575 / 1024 is 1023.999, which prints as 1024.0 but stays in KiB, and one
    // byte more turns it into 1.0 MiB.
    qint64 value;
    const char* bytes;
  } const bytes[] = {{1023, "1023 B"}, {1024, "1.0 KiB"}, {1048575, "1024.0 KiB"}, {1048576, "1.0 MiB"}};
  for (const auto& c : bytes) EXPECT_EQ(formatBytes(c.value), QString::fromUtf8(c.bytes)) << c.value;

  // Precision drops as the value grows: whole milliseconds below 1000, two decimals below ten
  // seconds (9994 gives 9.99), one decimal from there on (12345 gives 12.3).
  struct Duration {
    qint64 ms;
    const char* label;
  } const durations[] = {{999, "999 ms"}, {1000, "1.00 s"}, {9994, "9.99 s"}, {10000, "10.0 s"}, {12345, "12.3 s"}};
  for (const auto& c : durations) EXPECT_EQ(durationLabel(c.ms), QString::fromUtf8(c.label)) << c.ms;

  // Trimming comes before the cut to eight characters. The other way round, the two leading spaces
  // would use up two places and leave "abcdef".
  EXPECT_EQ(shortWindowId(QStringLiteral("  abcdefghijk ")), QStringLiteral("abcdefgh"));
  RunContextWindow window;
  window.windowId = QStringLiteral("  abcdefghijk ");
  // The detail line shortens the id by the same rule, and shows a dash after the arrow when no
  // other window is named.
  EXPECT_TRUE(contextWindowDetail(kNoTable, window).contains(QStringLiteral("窗口 abcdefgh ← -")));
}

TEST(RunWorkspaceFormats, BarsAreClampedShares) {
  // 150000 / 100000 is 1.5, held at 1.0 so that a bar cannot run past its end.
  EXPECT_EQ(fractionOf(150000, 100000), 1.0);
  // A total of zero or less gives 0.0 instead of a quotient; 5 / 0 would be infinite and 5 / -3
  // negative, and neither is a drawable share.
  EXPECT_EQ(fractionOf(5, 0), 0.0);
  EXPECT_EQ(fractionOf(5, -3), 0.0);
  EXPECT_DOUBLE_EQ(fractionOf(25, 100), 0.25);
}

TEST(RunWorkspaceCost, SettlementLinesAndWarning) {
  RunCostSummary committed;
  committed.settlementState = RunCostSettlementState::committed;
  // The amounts balance, 8 settled plus 2 released out of 10 reserved, so the line has no
  // uncollected part and is no error.
  committed.reservedAmount = 10;
  committed.committedAmount = 8;
  committed.releasedAmount = 2;
  EXPECT_EQ(costSummaryLine(kNoTable, committed), QStringLiteral("已结算 · 预留 10 · 已结算 8 · 已释放 2"));
  EXPECT_FALSE(costSummaryLineIsError(committed));

  // The copy differs in one field, so both the extra suffix and the error state must come from the
  // uncollected amount; the settlement state is still committed.
  RunCostSummary uncollected = committed;
  uncollected.uncollectedAmount = 3;
  EXPECT_TRUE(costSummaryLine(kNoTable, uncollected).endsWith(QStringLiteral(" · 未收 3")));
  // The amount is passed in directly. Just the filled-in number and the code are checked, so the
  // wording around them can change without breaking the test.
  const QString warning = costUncollectedWarning(kNoTable, 3);
  EXPECT_TRUE(warning.contains(QStringLiteral("有 3 积分")));
  EXPECT_TRUE(warning.contains(QStringLiteral("VT-8009")));

  // Here the state alone makes the line an error: no uncollected amount is set, and its part is
  // left out of the text.
  RunCostSummary partial;
  partial.settlementState = RunCostSettlementState::partial;
  EXPECT_TRUE(costSummaryLineIsError(partial));
  EXPECT_FALSE(costSummaryLine(kNoTable, partial).contains(QStringLiteral("未收")));

  RunCostLine line;
  // A cost line without usage gives an empty string, not "0 items". With usage set, the bytes are
  // worded as formatBytes does it: 2048 / 1024 is 2.0 KiB.
  EXPECT_TRUE(costUsageLine(kNoTable, line).isEmpty());
  line.usageItems = 4;
  line.usageBytes = 2048;
  EXPECT_EQ(costUsageLine(kNoTable, line), QStringLiteral("4 项 · 2.0 KiB"));
}

TEST(RunWorkspaceCost, AbilityNameFollowsLanguageThenId) {
  // English stands first in the list, so finding the Chinese label below shows that the lookup
  // goes by language and not by position.
  const QList<LocalizedText> labels{{static_cast<int>(core::i18n::LANGUAGE_EN_US), QStringLiteral("Web search")},
                                    {static_cast<int>(core::i18n::LANGUAGE_ZH_CN), QStringLiteral("联网搜索")}};
  EXPECT_EQ(costAbilityName(QStringLiteral("search.web"), labels, core::i18n::LANGUAGE_EN_US), QStringLiteral("Web search"));
  EXPECT_EQ(costAbilityName(QStringLiteral("search.web"), labels, core::i18n::LANGUAGE_ZH_CN), QStringLiteral("联网搜索"));
  // With no labels at all, the ability id itself is shown, so the name is not blank.
  EXPECT_EQ(costAbilityName(QStringLiteral("search.web"), {}, core::i18n::LANGUAGE_EN_US), QStringLiteral("search.web"));
}

TEST(RunWorkspaceTiming, PhasesAreSharesOfTheTotal) {
  RunExecutionTiming timing;
  const auto phases = timingPhases(kNoTable, timing);
  // The list has six phases even for a timing that has recorded nothing. The assert stops the test
  // here because the loop would pass without checking anything on an empty list.
  ASSERT_EQ(phases.size(), 6);
  // Shares of an empty timing must be plain zero. 0 / 0 would be NaN, which fractionOf prevents by
  // answering a zero total before it divides.
  for (const auto& phase : phases) EXPECT_EQ(fractionOf(phase.milliseconds, timing.totalDurationMs), 0.0);
  timing.restartRecoveryDecision = RunRestartRecoveryDecision::interruptedUnsafeToReplay;
  // The recovery decision is expected as the last count line; a line added after it would need
  // this check to change.
  EXPECT_TRUE(timingCountLines(kNoTable, timing).last().endsWith(QStringLiteral("不可安全重放，已中断")));
}

// Outcome, status and success are passed separately because the icon, badge and detail do not all
// follow the same one, and a test may combine values that disagree. The name "shell" comes back in
// the expected details and subtitle, so changing it here changes those texts too.
RunToolCall call(ToolCallOutcome outcome, RunToolCallStatus status, bool success) {
  RunToolCall c;
  c.toolCallId = QStringLiteral("call-1");
  c.toolName = QStringLiteral("shell");
  c.outcome = outcome;
  c.status = status;
  c.success = success;
  return c;
}

TEST(RunWorkspaceToolCalls, IconBadgeAndDetail) {
  struct Case {
    const char* name;
    RunToolCall call;
    const char* icon;
    const char* badge;
    const char* detail;  // a part the detail contains
  };
  // The call itself is marked failed, but its terminal process is still alive. The live process
  // wins: the row below expects the sync icon and the running badge, not the error ones.
  RunToolCall running = call(ToolCallOutcome::failed, RunToolCallStatus::failed, false);
  running.terminal = TerminalToolResult{.processState = TerminalProcessState::running};
  // Truncation leaves the icon and badge of a completed call alone and shows up just in the
  // detail, as the original size.
  RunToolCall truncated = call(ToolCallOutcome::completed, RunToolCallStatus::completed, true);
  truncated.resultTruncated = true;
  truncated.resultOriginalBytes = 4096;
  // The icon and the badge read different fields. The first row gets the error icon because
  // success is false, while its badge follows the pending status; the last row has success set and
  // gets the ordinary icon although its status is unknown.
  const Case cases[] = {
      {"pending without success", call(ToolCallOutcome::unspecified, RunToolCallStatus::pending, false), "error", "等待执行",
       "VT-2000"},
      {"terminal still running", running, "sync", "执行中", "后台终端进程仍在执行"},
      {"blocked", call(ToolCallOutcome::blocked, RunToolCallStatus::blocked, false), "shield", "已阻止", "shell 已被宿主安全策略阻止"},
      {"aborted", call(ToolCallOutcome::aborted, RunToolCallStatus::aborted, false), "cancel", "已取消", "shell 调用已取消"},
      {"truncated", truncated, "build", "已完成", "原始 4096 字节"},
      {"unknown", call(ToolCallOutcome::unspecified, RunToolCallStatus::unspecified, true), "build", "状态未知", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toolCallIcon(c.call), QString::fromLatin1(c.icon)) << c.name;
    EXPECT_EQ(toolCallBadge(kNoTable, c.call), QString::fromUtf8(c.badge)) << c.name;
    // Each string contains the empty string, so the "unknown" row really checks just the icon and
    // the badge.
    EXPECT_TRUE(toolCallDetail(kNoTable, c.call).contains(QString::fromUtf8(c.detail))) << c.name;
  }
}

TEST(RunWorkspaceToolCalls, SubtitlePartsInOrder) {
  RunToolCall c = call(ToolCallOutcome::completed, RunToolCallStatus::completed, true);
  c.source = ToolCallSource::model;
  c.replayed = true;
  // The rows are set before the columns, but the subtitle prints columns first: 80×24.
  c.terminal = TerminalToolResult{.isolationMode = TerminalIsolationMode::readOnly,
                                  .terminalMode = TerminalMode::pty,
                                  .rows = 24,
                                  .columns = 80};
  EXPECT_EQ(toolCallSubtitle(kNoTable, c), QStringLiteral("模型调用 · 只读隔离 · PTY 80×24 · shell 已从执行日志恢复"));
  // A call without a name reaches the placeholder through the two title functions chained
  // together, as a tile would use them.
  RunToolCall nameless;
  EXPECT_EQ(tileTitle(kNoTable, toolCallTitle(nameless)), QStringLiteral("未命名"));
}

TEST(RunWorkspaceEntities, ArtifactsSourcesAndConcepts) {
  ArtifactInfo draft;
  // With nothing but a draft path set, the path serves as both title and subtitle.
  draft.draftPath = QStringLiteral("drafts/report.md");
  EXPECT_EQ(artifactTitle(draft), draft.draftPath);
  EXPECT_EQ(artifactSubtitle(draft), draft.draftPath);

  RunInstructionSource source;
  source.trustLevel = RunInstructionTrustLevel::userConfigured;
  source.effectiveContentBytes = 2048;
  source.truncated = true;
  // This line gives the exact byte count, 2048 B, where formatBytes would give 2.0 KiB.
  EXPECT_EQ(instructionSourceFirstLine(kNoTable, source), QStringLiteral("用户配置 · 2048 B · 已截断"));

  ProjectConceptGraph graph;
  // Two nodes share the id "a". The later one decides the label, so the edge title starts with
  // README and not with "old".
  graph.nodes = {{QStringLiteral("a"), QStringLiteral("file"), QStringLiteral("old"), {}},
                 {QStringLiteral("a"), QStringLiteral("file"), QStringLiteral("README"), {}}};
  // "ghost" has no node in the graph; the edge then shows the raw id, so an incomplete graph still
  // gives a readable title.
  const ProjectConceptEdge edge{QStringLiteral("a"), QStringLiteral("ghost"), QStringLiteral("mentions"), {}, {},
                                QStringLiteral("file:///r")};
  const auto labels = conceptLabels(graph);
  EXPECT_EQ(conceptEdgeTitle(edge, labels), QStringLiteral("README → ghost"));
  EXPECT_EQ(conceptEdgeSubtitle(edge), QStringLiteral("file:///r"));
  EXPECT_EQ(conceptEdgeBadge(edge), QStringLiteral("mentions"));
}

TEST(RunWorkspacePlan, LatestAttemptDecidesTheStatus) {
  RunPlan plan;
  RunPlanNode node{QStringLiteral("n1"), QStringLiteral("Draft"), {}, RunPlanNodeStatus::blocked,
                   RunPlanAssigneeKind::unspecified, 1};
  plan.nodes = {node};
  // Both attempts belong to n1, and the one later in the list counts. Its success outranks the
  // blocked status stored on the node, and its summary is trimmed before it is shown.
  plan.attempts = {{QStringLiteral("n1"), RunPlanAttemptOutcome::failed, QStringLiteral("first")},
                   {QStringLiteral("n1"), RunPlanAttemptOutcome::succeeded, QStringLiteral(" second ")}};
  auto latest = latestAttempts(plan).value(QStringLiteral("n1"));
  EXPECT_EQ(effectiveNodeStatus(node, latest), RunPlanNodeStatus::succeeded);
  EXPECT_EQ(planNodeSubtitle(kNoTable, node, latest), QStringLiteral("second"));

  // latest is a copy, so the plan stays as it was. An unspecified outcome says nothing, and the
  // node's own status applies again; a summary of spaces counts as none, just like a missing
  // attempt.
  latest.outcome = RunPlanAttemptOutcome::unspecified;
  latest.resultSummary = QStringLiteral("   ");
  EXPECT_EQ(effectiveNodeStatus(node, latest), RunPlanNodeStatus::blocked);
  EXPECT_EQ(planStatusLabel(kNoTable, RunPlanNodeStatus::blocked), QStringLiteral("受阻"));
  EXPECT_EQ(planStatusIcon(RunPlanNodeStatus::blocked), QStringLiteral("warning_amber_outlined"));
  EXPECT_TRUE(planNodeSubtitle(kNoTable, node, latest).isEmpty());
  EXPECT_TRUE(planNodeSubtitle(kNoTable, node, std::nullopt).isEmpty());

  EXPECT_EQ(reconciliationTone(RunPlanReconciliationStatus::interrupted), Tone::error);
  EXPECT_EQ(reconciliationTone(RunPlanReconciliationStatus::current), Tone::onSurfaceVariant);
}

// The state is fixed to failed and the fields for shared computing stay unset, so a test adds the
// ones its kind needs. The hash has 64 hex digits, which makes the shortened form in the facts
// easy to recognise.
ExecutionRouteReceiptView receipt(RouteReceiptKind kind) {
  ExecutionRouteReceiptView r;
  r.operationId = QStringLiteral("op-1");
  r.kind = kind;
  r.state = RouteReceiptState::failed;
  r.receiptSha256 = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  return r;
}

TEST(RunWorkspaceRoutes, ReceiptLabelsAndFacts) {
  // A local receipt reads out three parts: kind, state and cleanup. The full label of the dht
  // receipt below has seven, the extra four being stage, reason, charge and credits.
  const ExecutionRouteReceiptView local = receipt(RouteReceiptKind::local);
  EXPECT_EQ(routeReceiptAccessibleLabel(kNoTable, local).split(QStringLiteral("，")).size(), 3);
  EXPECT_EQ(routeReceiptSubtitleParts(kNoTable, local).size(), 2);
  EXPECT_EQ(routeReceiptFacts(kNoTable, local).size(), 4);
  // The receipt hash comes last and is cut to its first 12 digits.
  EXPECT_TRUE(routeReceiptFacts(kNoTable, local).last().endsWith(QStringLiteral("回执 0123456789ab")));

  ExecutionRouteReceiptView dht = receipt(RouteReceiptKind::dht);
  dht.dhtChargeDisposition = RouteDhtChargeDisposition::paid;
  dht.chargedCreditUnits = 3;
  dht.dhtMaxCreditUnits = 10;
  dht.failureReason = RouteFailureReason::timeout;
  dht.failureStage = RouteFailureStage::invocation;
  // The stage is read before the reason, and the credits as charged over maximum, 3/10.
  EXPECT_EQ(routeReceiptAccessibleLabel(kNoTable, dht),
            QStringLiteral("共享算力执行，失败，资源清理：不适用，调用，超时，付费共享算力，3/10"));
  // A receipt that breaks the protocol and one with no failure code get different texts: the first
  // failed its integrity check, the second could not be read.
  EXPECT_EQ(routeFailureLabel(kNoTable, ExecutionRouteFailureCode::protocolViolation), QStringLiteral("回执完整性校验失败"));
  EXPECT_EQ(routeFailureLabel(kNoTable, std::nullopt), QStringLiteral("无法读取权威回执"));
  EXPECT_EQ(routeStateLabel(kNoTable, RouteReceiptState::timedOut), QStringLiteral("已超时"));
}

TEST(RunWorkspaceSubAgents, TitlesStatesAndActivity) {
  // The flag, not the status value, makes an agent a background one. A backgrounded status without
  // the flag is active but labelled unknown, pending or unspecified with the flag reads as
  // background, and completed wins over the flag.
  struct Case {
    const char* name;
    RunSubAgentStatus status;
    bool backgrounded;
    bool active;
    const char* label;
  } const cases[] = {
      {"running", RunSubAgentStatus::running, false, true, "运行中"},
      {"backgrounded without flag", RunSubAgentStatus::backgrounded, false, true, "状态未知"},
      {"backgrounded flag", RunSubAgentStatus::pending, true, true, "后台运行"},
      {"unspecified with flag", RunSubAgentStatus::unspecified, true, true, "后台运行"},
      {"unspecified", RunSubAgentStatus::unspecified, false, false, "状态未知"},
      {"completed", RunSubAgentStatus::completed, true, false, "已完成"},
  };
  for (const auto& c : cases) {
    // The values are given by position, so a field added to the struct before the last one would
    // shift the flag.
    RunSubAgent a{QStringLiteral("s1"), QStringLiteral("r1"), {}, {}, c.status, {}, {}, false, c.backgrounded};
    EXPECT_EQ(isSubAgentActive(a), c.active) << c.name;
    EXPECT_EQ(subAgentStatusLabel(kNoTable, a), QString::fromUtf8(c.label)) << c.name;
  }
  // The fourth value is blank, so the title falls back to the trimmed role, and to the placeholder
  // once the role is cleared too.
  RunSubAgent a{QStringLiteral("s1"), QStringLiteral("r1"), QStringLiteral(" reviewer "), QStringLiteral("  "),
                RunSubAgentStatus::running};
  EXPECT_EQ(subAgentTitle(kNoTable, a), QStringLiteral("reviewer"));
  a.role.clear();
  EXPECT_EQ(subAgentTitle(kNoTable, a), QStringLiteral("未命名子任务"));
  EXPECT_EQ(subAgentVisibleSummary(kNoTable, a), QStringLiteral("等待进度更新"));
  // Guidance needs a second argument above zero as well as an active agent; 0 refuses it even
  // while the agent runs.
  EXPECT_FALSE(canGuideSubAgent(a, 0));
  EXPECT_TRUE(canGuideSubAgent(a, 3));
  a.status = RunSubAgentStatus::completed;
  EXPECT_TRUE(subAgentVisibleSummary(kNoTable, a).isEmpty());
  // Without a run id an agent does not count as active, whatever its status says.
  a.runId.clear();
  a.status = RunSubAgentStatus::running;
  EXPECT_FALSE(isSubAgentActive(a));
}

TEST(RunWorkspaceConnectors, ButtonsFollowStateAndApproval) {
  struct Case {
    int state;
    int approval;
    bool start;
    bool cancel;
  } const cases[] = {{kConnectorPrepared, 0, true, true},
                     {kConnectorWaitingApproval, 1, false, true},
                     {kConnectorWaitingApproval, kConnectorApprovalApproved, true, true},
                     {kConnectorRunning, 0, false, true},
                     {kConnectorSucceeded, 0, false, false},
                     {kConnectorOrphaned, kConnectorApprovalApproved, false, false}};
  for (const auto& c : cases) {
    ConnectorActionRecordView r;
    r.action.state = c.state;
    r.approvalState = c.approval;
    EXPECT_EQ(connectorCanStart(r), c.start) << c.state << "/" << c.approval;
    EXPECT_EQ(connectorCanCancel(r), c.cancel) << c.state << "/" << c.approval;
  }
  ConnectorActionView snapshot;
  snapshot.requestId = QStringLiteral("r");
  snapshot.startRequestId = QStringLiteral("s");
  snapshot.cancelRequestId = QStringLiteral("c");
  // All three request ids are set, and the cancel one takes precedence.
  EXPECT_EQ(auditEventRequestId(snapshot), QStringLiteral("c"));
  // 0xab is negative where char is signed. Each byte must still give exactly two digits, so 32
  // bytes make 64.
  EXPECT_EQ(hexOf(QByteArray(32, '\xab')), QStringLiteral("ab").repeated(32));
}

TEST(RunWorkspaceConnectors, AuditTimeKeepsMicrosecondsOnlyWhenSet) {
  // The time is built in local time, so the expected text holds in any time zone. Times 1000 turns
  // milliseconds into microseconds; adding 45 extends .120 to .120045, and with no remainder the
  // three extra digits are dropped.
  const qint64 base = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 5, 120), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
  EXPECT_EQ(auditEventTime(base), QStringLiteral("2026-03-01T08:30:05.120"));
  EXPECT_EQ(auditEventTime(base + 45), QStringLiteral("2026-03-01T08:30:05.120045"));
}

TEST(RunWorkspacePanelBlocks, StatusDotAndTileGeometry) {
  // The prefixed upper-case form and the short lower-case form are both understood. An empty
  // status is treated as a run in progress, in the tone and in the tooltip.
  EXPECT_EQ(runStatusTone(QStringLiteral("RUN_STATUS_COMPLETED")), Tone::success);
  EXPECT_EQ(runStatusTone(QStringLiteral("failed")), Tone::error);
  EXPECT_EQ(runStatusTone(QStringLiteral("waiting_user")), Tone::warning);
  EXPECT_EQ(runStatusTone(QString()), Tone::primary);
  EXPECT_EQ(runStatusTooltip(kNoTable, QString()), QStringLiteral("运行中"));
  // The limit itself counts as wide: 599 is compact, 600 is not.
  EXPECT_TRUE(isCompactTileWidth(599));
  EXPECT_FALSE(isCompactTileWidth(600));
  // The column width is bounded. 300 gives 84, or 28 percent; that share would be 168 at 600 and
  // 56 at 200, where 104 and 72 are expected instead.
  EXPECT_EQ(tileBadgeColumnWidth(600), 104);
  EXPECT_EQ(tileBadgeColumnWidth(200), 72);
  EXPECT_EQ(tileBadgeColumnWidth(300), 84);
}

}  // namespace
}  // namespace features::agent::run_workspace
