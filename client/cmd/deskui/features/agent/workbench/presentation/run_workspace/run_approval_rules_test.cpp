// The approval tile's rules on records alone: bindings, decisions, countdown, subtitles, answers.

#include "features/agent/workbench/presentation/run_workspace/run_approval_rules.h"

#include "core/i18n/language.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/llm/connectors.pb.h"
#include "vantrel/facade/llm/permissions.pb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace features::agent::run_workspace {
namespace {

namespace pb = ::vantrel::facade::llm;
// No translations are loaded, so the expected labels below are the texts the rules fall back on.
const TextTable kNoTable;
// A fixed UTC instant keeps the countdown cases independent of the machine's clock and time zone.
const QDateTime kCreated(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// Serializes an access the way the approval record carries it. The bytes are deterministic, so two
// accesses built from the same operation and scope come out byte for byte equal, which the hook
// and duplicate cases below rely on.
WireMessageCopy fileAccess(pb::AgentFileSystemOperation operation,
                           pb::AgentFileSystemScope scope = pb::AGENT_FILE_SYSTEM_SCOPE_PROJECT_WORKSPACE) {
  pb::AgentResourceAccess access;
  access.mutable_file_system()->set_operation(operation);
  access.mutable_file_system()->set_scope(scope);
  return {protocol::common::deterministicBytes(access)};
}

// Wraps an access in a permission rule by parsing its bytes back into the rule's access field. The
// rule therefore names exactly the access it was made from, and a hook's evaluations can be lined
// up with its required accesses.
WireMessageCopy ruleFor(const WireMessageCopy& access) {
  pb::AgentPermissionRule rule;
  rule.mutable_access()->ParseFromArray(access.bytes.constData(), static_cast<int>(access.bytes.size()));
  rule.set_decision(pb::AGENT_PERMISSION_DECISION_ASK);
  return {protocol::common::deterministicBytes(rule)};
}

// A review that passes the identity check as it stands. Cases take a copy and change a single
// field, so a refusal can be put down to that field.
RunApprovalReview trustedReview() {
  RunApprovalReview review;
  review.reviewerKind = RunApprovalReviewerKind::hostRules;
  review.recommendation = RunApprovalReviewRecommendation::requireUserReview;
  review.advisoryOnly = true;
  review.hostPolicyFinal = true;
  // The 2 and the 3 come back in the tool subtitle as "2 top-level fields, 3 bounded".
  review.parameterSafety = RunApprovalParameterSafetySummary{RunApprovalParameterValidationKind::boundedStructure, 2, 3, 1,
                                                             true, true};
  // An empty history: no decisions counted and no latest decision. The two have to agree, so
  // setting just one of them makes the review untrusted.
  review.historyEvidence = RunApprovalHistoryEvidence{.observationLimit = 20, .advisoryOnly = true};
  return review;
}

// The part shared by each type: pending, with a run id and a description, but without creation
// time or delay, so no countdown runs unless a test adds one. Types that need evidence get it from
// the builders below.
RunApproval approvalOf(RunApprovalType type) {
  RunApproval a;
  a.approvalId = QStringLiteral("ap-1");
  a.projectId = QStringLiteral("p1");
  a.runId = QStringLiteral("run-1");
  a.type = type;
  a.status = RunApprovalStatus::pending;
  a.description = QStringLiteral("Needs a decision");
  return a;
}

// The approval's related call id and the id inside the details are both "call-1". That match is
// what binds the approval to one call; changing either side alone breaks it.
RunApproval toolApproval() {
  RunApproval a = approvalOf(RunApprovalType::toolExecution);
  a.relatedToolCallId = QStringLiteral("call-1");
  RunToolApprovalDetails d;
  d.toolCallId = QStringLiteral("call-1");
  d.toolName = QStringLiteral("shell");
  d.approvalKind = 1;
  d.riskLevel = 2;
  d.callSource = 1;
  d.arguments = QStringLiteral("cmd=ls");
  d.review = trustedReview();
  a.toolExecution = d;
  return a;
}

// The 32-byte digest and the file count of 2 stay fixed while the accesses vary, so the accesses
// alone decide whether the record passes. The count reappears in the subtitle.
RunApproval fileApproval(QList<WireMessageCopy> accesses) {
  RunApproval a = approvalOf(RunApprovalType::fileChanges);
  a.fileChanges = RunFileChangesApprovalDetails{QByteArray(32, 'd'), std::move(accesses), 2};
  return a;
}

// Required and evaluated accesses are passed separately so that a case can make them differ in
// order or in length.
RunApproval hookApproval(QList<WireMessageCopy> required, QList<WireMessageCopy> evaluated) {
  RunApproval a = approvalOf(RunApprovalType::lifecycleHook);
  RunLifecycleHookApprovalDetails d;
  d.invocationId = QStringLiteral("inv");
  d.hookId = QStringLiteral("hook");
  d.handlerId = QStringLiteral("handler");
  d.eventKind = RunLifecycleHookEventKind::runFailed;
  d.requiredAccesses = std::move(required);
  d.review = trustedReview();
  d.review->permissionEvaluations = std::move(evaluated);
  a.lifecycleHook = d;
  return a;
}

// The related artifact id repeats the action id, and each digest has the full 32 bytes. The target
// is stored serialized; its browser origin is the address the subtitle shows.
RunApproval connectorApproval() {
  RunApproval a = approvalOf(RunApprovalType::connectorAction);
  a.relatedArtifactId = QStringLiteral("act-1");
  pb::ConnectorActionTarget target;
  target.set_browser_origin("https://mail.example.com");
  a.connectorAction = RunConnectorActionApprovalDetails{QStringLiteral("act-1"), QByteArray(32, 'a'),
                                                         QStringLiteral("mail"), 2, 5,
                                                         {protocol::common::deterministicBytes(target)}, 3,
                                                         QByteArray(32, 'c'), 4, QByteArray(32, 'p')};
  return a;
}

// Each refused record differs from an accepted one in one respect, so the name of a failing case
// points to the rule that changed.
TEST(RunApprovalIdentity, BindingsMustBeCompleteAndConsistent) {
  const auto write = fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE);
  const auto remove = fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_DELETE);
  const auto read = fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_READ);
  RunApproval otherCall = toolApproval();
  otherCall.relatedToolCallId = QStringLiteral("call-2");
  RunApproval historyWithoutLatest = toolApproval();
  // One approval is counted but no latest decision is set. The next record is the reverse: a
  // latest decision with all counts left as they were.
  historyWithoutLatest.toolExecution->review->historyEvidence->approvedCount = 1;
  RunApproval emptyHistoryWithLatest = toolApproval();
  emptyHistoryWithLatest.toolExecution->review->historyEvidence->latestDecision = RunApprovalHistoryDecision::approved;
  RunApproval otherAction = connectorApproval();
  otherAction.relatedArtifactId = QStringLiteral("act-2");
  RunApproval shortDigest = connectorApproval();
  // One byte short of the 32 a SHA-256 digest has.
  shortDigest.connectorAction->capabilitySha256 = QByteArray(31, 'c');
  RunApproval noTarget = connectorApproval();
  noTarget.connectorAction->target = {};

  // File changes pass with one write, or with a write and a delete in either order, inside the
  // project workspace. A duplicate, a read, a wider scope or an empty list is refused. Hook
  // evaluations are stricter: they must match the required accesses in number and position, so
  // write, delete against delete, write fails although both lists hold the same accesses.
  struct Case {
    const char* name;
    RunApproval approval;
    bool trusted;
  } const cases[] = {
      {"tool", toolApproval(), true},
      {"tool with another call id", otherCall, false},
      {"history counts without a latest decision", historyWithoutLatest, false},
      {"empty history with a latest decision", emptyHistoryWithLatest, false},
      {"one write", fileApproval({write}), true},
      {"write and delete", fileApproval({remove, write}), true},
      {"two writes", fileApproval({write, write}), false},
      {"a read", fileApproval({read}), false},
      {"write outside the workspace", fileApproval({fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE,
                                                               pb::AGENT_FILE_SYSTEM_SCOPE_ANY)}),
       false},
      {"no access", fileApproval({}), false},
      {"hook in order", hookApproval({write, remove}, {ruleFor(write), ruleFor(remove)}), true},
      {"hook in the opposite order", hookApproval({write, remove}, {ruleFor(remove), ruleFor(write)}), false},
      {"hook with a missing evaluation", hookApproval({write, remove}, {ruleFor(write)}), false},
      {"connector", connectorApproval(), true},
      {"connector of another action", otherAction, false},
      {"connector with a short digest", shortDigest, false},
      {"connector without a target", noTarget, false},
  };
  // The identity gate has to reach both ways of approving. A record that fails it is neither
  // approved automatically nor shown with the standard decisions, so the three results are checked
  // together for each case.
  for (const auto& c : cases) {
    EXPECT_EQ(passesIdentityGate(c.approval), c.trusted) << c.name;
    EXPECT_EQ(canAutoApprove(c.approval), c.trusted) << c.name;
    EXPECT_EQ(approvalActionSet(c.approval, kCreated) == ApprovalActionSet::standard, c.trusted) << c.name;
  }
}

// Covers what the offer depends on besides identity: the type, the status, the run id and, for
// costs, the balance.
TEST(RunApprovalDecisions, OfferedByTypeAndState) {
  RunApproval cost = approvalOf(RunApprovalType::runCost);
  // The cost decisions are offered even without a quote. Whether the quote is covered is a
  // separate question, and a missing quote counts as not covered.
  EXPECT_EQ(approvalActionSet(cost, kCreated), ApprovalActionSet::runCost);
  EXPECT_FALSE(costQuoteCovered(cost));
  // A balance of 50 covers this quote although its limit is 80, so the balance is measured against
  // the 50 in the second field. Equality is enough; at 49 the quote is no longer covered.
  cost.costQuote = RunCostQuote{{}, 50, 80, 50};
  EXPECT_TRUE(costQuoteCovered(cost));
  cost.costQuote->availableBalance = 49;
  EXPECT_FALSE(costQuoteCovered(cost));

  // These types get no buttons even while pending.
  for (const auto type : {RunApprovalType::manual, RunApprovalType::runCostLimit, RunApprovalType::unspecified}) {
    EXPECT_EQ(approvalActionSet(approvalOf(type), kCreated), ApprovalActionSet::none);
  }
  RunApproval approving = approvalOf(RunApprovalType::agentStep);
  // Once the status has moved on from pending to approving, neither the user nor the automatic
  // path may decide again.
  approving.status = RunApprovalStatus::approving;
  EXPECT_EQ(approvalActionSet(approving, kCreated), ApprovalActionSet::none);
  EXPECT_FALSE(canAutoApprove(approving));
  // An empty run id is enough to rule out automatic approval. The same type with a run id passes
  // in the last check of this test.
  RunApproval noRun = approvalOf(RunApprovalType::agentStep);
  noRun.runId.clear();
  EXPECT_FALSE(canAutoApprove(noRun));
  // Data processing is left to the user: pending status and a run id do not make it eligible for
  // automatic approval.
  EXPECT_FALSE(canAutoApprove(approvalOf(RunApprovalType::dataProcessing)));
  EXPECT_TRUE(canAutoApprove(approvalOf(RunApprovalType::agentStep)));
}

// Checks the deadline, the remaining seconds, the subtitle and the offered decisions against the
// same instants, as they have to change over together.
TEST(RunApprovalCountdown, EdgesOnTheClock) {
  RunApproval a = approvalOf(RunApprovalType::userInput);
  // Without a creation time and a delay there is no deadline. The approval then never expires, yet
  // the remaining seconds are 0, so a 0 by itself must not be read as expiry.
  EXPECT_FALSE(autoResolutionDeadline(a));
  EXPECT_FALSE(autoResolutionExpired(a, kCreated.addDays(1)));
  EXPECT_EQ(autoResolutionRemainingSeconds(a, kCreated), 0);
  a.createdAt = kCreated;
  // The deadline is now 10:00:30.
  a.autoResolveAfter = std::chrono::milliseconds(30000);
  // Remaining time is rounded up to whole seconds: after 28500 ms, 1500 ms are left and 2 is
  // shown; after 29999 ms, the last millisecond still shows 1. So 0 appears exactly when the
  // approval expires, at 30000 ms, and it does not turn negative later.
  struct Case {
    qint64 afterMs;
    qint64 seconds;
    bool expired;
  } const cases[] = {{10000, 20, false}, {28500, 2, false}, {29200, 1, false}, {29999, 1, false}, {30000, 0, true},
                     {45000, 0, true}};
  for (const auto& c : cases) {
    const QDateTime clock = kCreated.addMSecs(c.afterMs);
    EXPECT_EQ(autoResolutionRemainingSeconds(a, clock), c.seconds) << c.afterMs;
    EXPECT_EQ(autoResolutionExpired(a, clock), c.expired) << c.afterMs;
  }
  EXPECT_EQ(approvalSubtitle(kNoTable, a, 0, kCreated.addMSecs(10000)),
            QStringLiteral("Needs a decision\nContinues without an answer in 20s"));
  EXPECT_EQ(approvalSubtitle(kNoTable, a, 0, kCreated.addMSecs(30000)),
            QStringLiteral("Needs a decision\nContinuing without an answer…"));
  // Past the deadline the question goes on without an answer, so the tile stops offering a way to
  // give one.
  EXPECT_EQ(approvalActionSet(a, kCreated.addMSecs(30000)), ApprovalActionSet::none);
  // With a server's request attached, the subtitle names the server and its message ahead of the
  // description. The countdown line is absent although the delay is still set and the clock is
  // again at 10 seconds.
  a.mcpElicitation = MCPElicitationContext{MCPElicitationMode::form, QStringLiteral("files"), QStringLiteral("Pick a folder"), {}};
  EXPECT_EQ(approvalSubtitle(kNoTable, a, 0, kCreated.addMSecs(10000)),
            QStringLiteral("MCP server: files\nPick a folder\nNeeds a decision"));
}

// Fixes the whole subtitle for the short types, and the order of the lines for a tool.
TEST(RunApprovalSubtitle, ByTypeAndEvidence) {
  RunApproval invalidTool = toolApproval();
  // An empty tool name is enough to fail the identity check, even with matching call ids.
  invalidTool.toolExecution->toolName.clear();
  RunApproval cost = approvalOf(RunApprovalType::runCost);
  // There are no cost lines, so the subtitle has just the balance of 120 and the limit of 80. The
  // 5 is not shown.
  cost.costQuote = RunCostQuote{{}, 5, 80, 120};
  RunApproval plain = approvalOf(RunApprovalType::userInput);
  // For untrusted evidence the whole text is compared, so the refusal stands alone: neither the
  // description nor the arguments from the record may appear beside it.
  struct Case {
    const char* name;
    RunApproval approval;
    const char* expected;
  } const cases[] = {
      {"untrusted tool", invalidTool, "工具审批元数据不完整，已禁止批准。"},
      {"untrusted files", fileApproval({}), "文件变更审批证据不完整，已禁止批准。"},
      {"files", fileApproval({fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE)}),
       "已绑定 2 个文件的审阅摘要；应用前会再次验证项目工作区写入/删除权限。"},
      {"connector", connectorApproval(), "mail 将对 https://mail.example.com 执行一次受限动作；批准仅绑定此动作摘要。"},
      {"cost without lines", cost, "Needs a decision\n可用 120 / 上限 80"},
      {"question without context or timeout", plain, "Needs a decision"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(approvalSubtitle(kNoTable, c.approval, 0, kCreated), QString::fromUtf8(c.expected)) << c.name;
  }
  // The tool subtitle is checked line by line because its order matters: name and description
  // first, then the review, and the arguments only after the heading that marks them as untrusted.
  const QStringList tool = approvalSubtitle(kNoTable, toolApproval(), 0, kCreated).split(QLatin1Char('\n'));
  // Stops the test if there are too few lines, since reading past the end of the list below would
  // abort the whole run.
  ASSERT_GE(tool.size(), 8);
  EXPECT_EQ(tool.at(0), QStringLiteral("工具: shell"));
  EXPECT_EQ(tool.at(1), QStringLiteral("Needs a decision"));
  EXPECT_EQ(tool.at(2), QStringLiteral("只读安全审查: 需要人工复核"));
  EXPECT_TRUE(tool.at(4).startsWith(QStringLiteral("Parameter safety: 已通过有界结构解析; 2 top-level fields, 3 bounded")));
  EXPECT_TRUE(tool.at(5).startsWith(QStringLiteral("Same capability history: 0 approved")));
  EXPECT_EQ(tool.at(6), QStringLiteral("不可信参数:"));
  EXPECT_EQ(tool.at(7), QStringLiteral("cmd=ls"));
  // The required access and the evaluated one are built separately but are equal, so the hook
  // passes its identity check and shows the event instead of the refusal.
  const QString hook = approvalSubtitle(kNoTable, hookApproval({fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE)},
                                                               {ruleFor(fileAccess(pb::AGENT_FILE_SYSTEM_OPERATION_WRITE))}),
                                        0, kCreated);
  EXPECT_TRUE(hook.contains(QStringLiteral("事件: runFailed")));
}

// Both cost types share one label, and an unspecified type still gets a text, so the tile is not
// left without a heading.
TEST(RunApprovalLabels, TypesAndReviewTables) {
  struct Case {
    RunApprovalType type;
    const char* label;
  } const cases[] = {{RunApprovalType::manual, "需要确认"},          {RunApprovalType::agentStep, "步骤确认"},
                     {RunApprovalType::fileChanges, "文件变更"},     {RunApprovalType::userInput, "等待回答"},
                     {RunApprovalType::toolExecution, "工具执行"},   {RunApprovalType::runCost, "费用确认"},
                     {RunApprovalType::runCostLimit, "费用确认"},    {RunApprovalType::dataProcessing, "数据处理"},
                     {RunApprovalType::lifecycleHook, "Lifecycle Hook 单次权限"},
                     {RunApprovalType::connectorAction, "连接器逐动作审批"},
                     {RunApprovalType::unspecified, "未知审批"}};
  for (const auto& c : cases) EXPECT_EQ(approvalTypeLabel(kNoTable, c.type), QString::fromUtf8(c.label));
  // Data processing has a title of its own, different from its type label; a step confirmation
  // uses the type label as its title.
  EXPECT_EQ(approvalTitle(kNoTable, approvalOf(RunApprovalType::dataProcessing)), QStringLiteral("确认远端数据处理"));
  EXPECT_EQ(approvalTitle(kNoTable, approvalOf(RunApprovalType::agentStep)), QStringLiteral("步骤确认"));
  EXPECT_EQ(approvalReviewReasonLabel(kNoTable, RunApprovalReviewReason::isolatedAgentUnavailable),
            QStringLiteral("隔离评审器不可用，已仅采用宿主规则"));
  EXPECT_EQ(approvalReviewRecommendationLabel(kNoTable, RunApprovalReviewRecommendation::unspecified),
            QStringLiteral("审查结果无效"));
  EXPECT_EQ(parameterValidationLabel(kNoTable, RunApprovalParameterValidationKind::hostPolicyAnalyzed),
            QStringLiteral("已通过宿主策略分析"));
  EXPECT_EQ(lifecycleHookEventLabel(kNoTable, RunLifecycleHookEventKind::toolBeforeExecute), QStringLiteral("toolBeforeExecute"));
  // An unspecified risk gives an empty label, unlike the unspecified recommendation above, which
  // has a text.
  EXPECT_TRUE(approvalRiskLabel(kNoTable, RunApprovalRiskLevel::unspecified).isEmpty());
}

TEST(RunApprovalAuthentication, OnlyHttpsOrLoopbackHttpWithoutCredentials) {
  struct Case {
    const char* url;
    const char* host;  // null: refused
  } const cases[] = {{"https://auth.example.com/login?x=1", "auth.example.com"},
                     {"http://127.0.0.1:8765/callback", "127.0.0.1"},
                     {"http://auth.example.com/login", nullptr},
                     {"http://localhost:8765/", nullptr},
                     {"https://user:pw@evil.example.com/", nullptr},
                     {"javascript:alert(1)", nullptr},
                     {"file:///etc/passwd", nullptr},
                     {"", nullptr}};
  for (const auto& c : cases) {
    const auto link = safeAuthenticationLink(QString::fromLatin1(c.url));
    EXPECT_EQ(link.has_value(), c.host != nullptr) << c.url;
    if (link && c.host) EXPECT_EQ(link->host, QString::fromLatin1(c.host)) << c.url;
  }
}

// Questions are optional unless a case says otherwise. The id doubles as the question text, and
// each option is made from its label.
UserQuestionItem question(const char* id, UserInputKind kind, bool required = false, QStringList options = {},
                          bool multi = false) {
  UserQuestionItem q;
  q.questionId = QString::fromLatin1(id);
  q.question = q.questionId;
  q.inputKind = kind;
  q.constraints.required = required;
  q.multiSelect = multi;
  for (const QString& o : options) q.options.append({o});
  return q;
}

// Without a server's request on the approval, answers go out as legacy text whatever the kind of
// question.
TEST(RunApprovalAnswers, LegacyModeSendsTextOfEveryQuestion) {
  RunApproval a = approvalOf(RunApprovalType::userInput);
  a.questions = {question("q1", UserInputKind::multiSelect, false, {"A", "B"}, true)};
  QuestionInputs inputs;
  // A set has no order, so the labels have to be sorted before they are joined: B and A become "A,
  // B".
  inputs.selections.insert("q1", {"B", "A"});
  const auto answers = collectAnswers(a, inputs);
  ASSERT_TRUE(answers);
  ASSERT_EQ(answers->size(), 1);
  EXPECT_EQ(std::get<RunLegacyTextInputValue>(answers->first().value).text, QStringLiteral("A, B"));

  // In this mode blank text stops the whole collection even though the question is optional. Typed
  // mode below leaves such a question out instead.
  a.questions = {question("q1", UserInputKind::text)};
  inputs = {};
  inputs.texts.insert("q1", "   ");
  EXPECT_FALSE(collectAnswers(a, inputs));
}

// A server's request on the approval switches to typed answers, where the question's kind decides
// the value type and how the text is read.
TEST(RunApprovalAnswers, TypedModeWireForms) {
  RunApproval a = approvalOf(RunApprovalType::userInput);
  a.mcpElicitation = MCPElicitationContext{MCPElicitationMode::form, QStringLiteral("files"), {}, {}};
  a.questions = {question("n", UserInputKind::number), question("i", UserInputKind::integer),
                 question("h", UserInputKind::integer), question("s", UserInputKind::secret),
                 question("t", UserInputKind::text),   question("one", UserInputKind::singleSelect, false, {"A", "B"}),
                 question("b", UserInputKind::boolean), question("blank", UserInputKind::text)};
  QuestionInputs inputs;
  // "1e3" is read as 1000 and "0x1F" as 31. Ordinary text is trimmed, but a secret keeps its
  // spaces because they may be part of it.
  inputs.texts = {{"n", "1e3"}, {"i", "-7"}, {"h", "0x1F"}, {"s", " x "}, {"t", " x "}};
  inputs.selections.insert("one", {"B"});
  // A "no" is an answer: false has to be sent, not taken for a question left open.
  inputs.yesNo.insert("b", false);
  const auto answers = collectAnswers(a, inputs);
  ASSERT_TRUE(answers);
  // Answers follow the order of the questions, which is why the checks below can go by index.
  ASSERT_EQ(answers->size(), 7);  // the blank optional question is left out
  EXPECT_EQ(std::get<RunNumberInputValue>(answers->at(0).value).value, 1000.0);
  EXPECT_EQ(std::get<RunIntegerInputValue>(answers->at(1).value).value, -7);
  EXPECT_EQ(std::get<RunIntegerInputValue>(answers->at(2).value).value, 31);
  EXPECT_EQ(std::get<RunSecretInputValue>(answers->at(3).value).text, QStringLiteral(" x "));
  EXPECT_EQ(std::get<RunTextInputValue>(answers->at(4).value).text, QStringLiteral("x"));
  EXPECT_EQ(std::get<RunTextInputValue>(answers->at(5).value).text, QStringLiteral("B"));
  EXPECT_FALSE(std::get<RunBooleanInputValue>(answers->at(6).value).value);

  // Text that cannot be read refuses the whole set even on an optional question; leaving it out
  // would silently drop what the user typed. An unspecified kind has no typed form, so a required
  // one cannot be answered at all.
  struct Refused {
    const char* name;
    UserQuestionItem question;
    const char* text;
  } const refused[] = {{"unreadable optional integer", question("i", UserInputKind::integer), "12a"},
                       {"unreadable optional number", question("n", UserInputKind::number), "1.2.3"},
                       {"required and blank", question("t", UserInputKind::text, true), ""},
                       {"unspecified kind and required", question("u", UserInputKind::unspecified, true), "x"}};
  for (const auto& r : refused) {
    a.questions = {r.question};
    QuestionInputs one;
    one.texts.insert(r.question.questionId, QString::fromLatin1(r.text));
    EXPECT_FALSE(collectAnswers(a, one)) << r.name;
  }
  // A blank optional question gives an empty list, which can be sent. That differs from no result,
  // which means the input is not ready.
  a.questions = {question("i", UserInputKind::integer)};
  const auto blank = collectAnswers(a, {});
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->isEmpty());
  // NaN does not compare equal to itself, so an equality check would fail here even on the right
  // value.
  EXPECT_TRUE(std::isnan(std::get<RunNumberInputValue>(*questionInputValue(question("n", UserInputKind::number), {}, true,
                                                                           "NaN", {}))
                             .value));
}

// Covers the two ways of choosing: a single choice replaces the previous one, a multiple choice
// switches each label on or off.
TEST(RunApprovalAnswers, ChoosingOptions) {
  const UserQuestionItem single = question("q", UserInputKind::singleSelect, false, {"A", "B"});
  QSet<QString> chosen = toggledOptions({}, single, "A");
  chosen = toggledOptions(chosen, single, "B");
  EXPECT_EQ(chosen, QSet<QString>{"B"});
  // Choosing the selected option again keeps it, so a single choice cannot be cleared this way.
  EXPECT_EQ(toggledOptions(chosen, single, "B"), QSet<QString>{"B"});
  const UserQuestionItem multi = question("q", UserInputKind::multiSelect, false, {"A", "B"}, true);
  chosen = toggledOptions(toggledOptions({}, multi, "A"), multi, "B");
  EXPECT_EQ(chosen, (QSet<QString>{"A", "B"}));
  // With A and B chosen, choosing A again removes it and leaves B.
  EXPECT_EQ(toggledOptions(chosen, multi, "A"), QSet<QString>{"B"});
}

}  // namespace
}  // namespace features::agent::run_workspace
