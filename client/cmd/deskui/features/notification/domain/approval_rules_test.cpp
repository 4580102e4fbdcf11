/*
 * Checks the approval rules mostly by table: a row makes one edit to an event or an input and
 * states the answer it expects. The events come from approvableEvent, which builds a request of
 * the given kind that passes the gate. One test confirms that for the three kinds, and the large
 * table relies on it: a refusal there can then be put down to the row's edit. The last tests cover
 * the remember flag and the words and keys, including numbers the client has no name for.
 */
#include "features/notification/domain/approval_rules.h"

#include "features/notification/testing/notification_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::notification {
namespace {

using testing::approvableEvent;

TEST(ApprovalRules, TheUnspecifiedRiskLevelIsHigh) {
  const std::pair<ApprovalRiskLevel, ApprovalRiskLevel> cases[] = {
      {ApprovalRiskLevel::unspecified, ApprovalRiskLevel::high},
      {ApprovalRiskLevel::low, ApprovalRiskLevel::low},
      {ApprovalRiskLevel::medium, ApprovalRiskLevel::medium},
      {ApprovalRiskLevel::high, ApprovalRiskLevel::high},
      {static_cast<ApprovalRiskLevel>(9), ApprovalRiskLevel::high},
  };
  for (const auto& [sent, effective] : cases) {
    // A bare event is enough, since the rule reads nothing but the risk level.
    ApprovalEvent e;
    e.riskLevel = sent;
    // A scoped enum does not convert to a number by itself, so it is cast to label the failing
    // case.
    EXPECT_EQ(effectiveRiskLevel(e), effective) << static_cast<int>(sent);
  }
}

// The baseline for the table below. If the built event lacked a piece, the rows that expect a
// refusal would pass for the wrong reason, and this test would show it.
TEST(ApprovalRules, EveryKindOfCompleteMetadataIsApprovable) {
  for (auto kind : {ApprovalKind::terminalCommand, ApprovalKind::toolCall, ApprovalKind::lifecycleHook}) {
    EXPECT_TRUE(hasValidHostMetadata(approvableEvent("a", kind))) << static_cast<int>(kind);
  }
}

TEST(ApprovalRules, AnyMissingOrInconsistentPieceBlocksApproval) {
  using Edit = std::function<void(ApprovalEvent&)>;
  // Rows that expect true mark the accepted side of a rule next to a refused neighbour, such as an
  // observation limit of 100 beside 101.
  struct Case {
    const char* name;
    ApprovalKind kind;
    Edit edit;
    bool approvable;
  };
  constexpr auto tool = ApprovalKind::toolCall;
  constexpr auto terminal = ApprovalKind::terminalCommand;
  constexpr auto hook = ApprovalKind::lifecycleHook;
  // The return types are spelled out as references: without them the lambdas would return copies
  // and the edits would not reach the event. Both dereference the review unchecked, so they suit
  // only rows that leave it set.
  auto safety = [](ApprovalEvent& e) -> ParameterSafetySummary& { return *e.review->parameterSafety; };
  auto history = [](ApprovalEvent& e) -> HistoryEvidence& { return *e.review->historyEvidence; };
  // Each edit must set a value that differs from what approvableEvent filled in, or the row tests
  // nothing. The lambdas that capture by reference use the two helpers above, which live as long
  // as the table.
  const Case cases[] = {
      {"no approval id", tool, [](auto& e) { e.approvalId.clear(); }, false},
      {"unspecified source", tool, [](auto& e) { e.source = ApprovalCallSource::unspecified; }, false},
      {"a source the client does not know", tool, [](auto& e) { e.source = static_cast<ApprovalCallSource>(9); },
       true},
      {"no run", tool, [](auto& e) { e.runId.clear(); }, false},
      {"no space", tool, [](auto& e) { e.spaceId.clear(); }, false},
      {"no project", tool, [](auto& e) { e.projectId.clear(); }, false},
      {"no review", tool, [](auto& e) { e.review.reset(); }, false},
      {"review not advisory", tool, [](auto& e) { e.review->advisoryOnly = false; }, false},
      {"host policy not final", tool, [](auto& e) { e.review->hostPolicyFinal = false; }, false},
      {"unspecified reviewer", tool, [](auto& e) { e.review->reviewerKind = ReviewerKind::unspecified; }, false},
      {"unspecified recommendation", tool,
       [](auto& e) { e.review->recommendation = ReviewRecommendation::unspecified; }, false},
      {"no parameter summary", tool, [](auto& e) { e.review->parameterSafety.reset(); }, false},
      {"raw values included", tool, [&](auto& e) { safety(e).rawValuesExcluded = false; }, false},
      {"bounded structure of depth 0", tool, [&](auto& e) { safety(e).maximumDepth = 0; }, false},
      {"not applicable with counts", tool,
       [&](auto& e) { safety(e).validationKind = ParameterValidationKind::notApplicable; }, false},
      {"not applicable and empty", tool,
       [&](auto& e) {
         // All the numbers must drop to 0 along with the kind. The row before changes the kind
         // alone and is refused for the numbers left behind.
         auto& s = safety(e);
         s.validationKind = ParameterValidationKind::notApplicable;
         s.topLevelFieldCount = 0;
         s.totalValueCount = 0;
         s.maximumDepth = 0;
       },
       true},
      {"no history evidence", tool, [](auto& e) { e.review->historyEvidence.reset(); }, false},
      {"observation limit 0", tool, [&](auto& e) { history(e).observationLimit = 0; }, false},
      {"observation limit 1", tool, [&](auto& e) { history(e).observationLimit = 1; }, true},
      {"observation limit 100", tool, [&](auto& e) { history(e).observationLimit = 100; }, true},
      {"observation limit 101", tool, [&](auto& e) { history(e).observationLimit = 101; }, false},
      {"history of another scope", tool,
       [&](auto& e) { history(e).identityScope = HistoryIdentityScope::unspecified; }, false},
      {"counts without a latest decision", tool, [&](auto& e) { history(e).latestResolvedAt.reset(); }, false},
      {"no history at all, and none claimed", tool,
       [&](auto& e) {
         // Clearing the approved count alone brings the total to 0, which holds only while the
         // built event has no rejected or cancelled decisions.
         auto& h = history(e);
         h.approvedCount = 0;
         h.latestDecision = HistoryDecision::unspecified;
         h.latestResolvedAt.reset();
       },
       true},
      {"no history, but a decision claimed", tool, [&](auto& e) { history(e).approvedCount = 0; }, false},
      {"counts that wrap to 0 in 32 bits", tool,
       [&](auto& e) {
         // 0x80000000 twice is 4294967296, which is 0 in 32 bits. A wrapped total would clash with
         // the latest decision still claimed and be refused; the wide sum is above 0, so the event
         // passes.
         history(e).approvedCount = 0x80000000u;
         history(e).rejectedCount = 0x80000000u;
       },
       true},
      {"tool call without a tool", tool, [](auto& e) { e.toolName.clear(); }, false},
      {"terminal command without a call id", terminal, [](auto& e) { e.toolCallId.clear(); }, false},
      {"terminal command without a command", terminal, [](auto& e) { e.command.clear(); }, false},
      {"unspecified kind", tool, [](auto& e) { e.kind = ApprovalKind::unspecified; }, false},
      {"hook with a tool name", hook, [](auto& e) { e.toolName = QStringLiteral("x"); }, false},
      {"hook without its details", hook, [](auto& e) { e.lifecycleHook.reset(); }, false},
      {"hook with an unspecified event", hook,
       [](auto& e) { e.lifecycleHook->eventKind = LifecycleHookEventKind::unspecified; }, false},
      {"hook without its review", hook, [](auto& e) { e.lifecycleHook->review.reset(); }, false},
      {"hook review differing in one field", hook,
       [](auto& e) { e.lifecycleHook->review->historyEvidence->rejectedCount = 1; }, false},
      {"hook review differing in its bytes only", hook,
       [](auto& e) { e.lifecycleHook->review->encoded = QByteArray("\x08\x01", 2); }, false},
      {"hook with one access more than the event", hook,
       [](auto& e) {
         // Both of the hook's lists grow together, so they still agree with each other and the
         // refusal comes from the difference to the event's own count.
         auto& h = *e.lifecycleHook;
         h.requiredAccesses.append(h.requiredAccesses[0]);
         h.permissionEvaluations.append(h.permissionEvaluations[0]);
       },
       false},
      {"hook access differing from the event's", hook, [](auto& e) { e.lifecycleHook->requiredAccesses[0].scope = 5; },
       false},
      {"permission rule without its access", hook,
       [](auto& e) { e.lifecycleHook->permissionEvaluations[0].access.reset(); }, false},
      {"permission rule for another access", hook,
       [](auto& e) { e.lifecycleHook->permissionEvaluations[0].access->operation = 1; }, false},
  };
  // A fresh event for each row keeps edits from adding up, and the expectation does not stop the
  // loop, so one run reports every failing row by name.
  for (const auto& c : cases) {
    auto e = approvableEvent("a", c.kind);
    c.edit(e);
    EXPECT_EQ(hasValidHostMetadata(e), c.approvable) << c.name;
  }
}

// The first three checks vary the two flags on a terminal command: trust and approval are both
// needed. The last sets both on a tool call, so the kind alone turns the answer to false.
TEST(ApprovalRules, OnlyAnApprovedTerminalCommandIsRemembered) {
  const auto terminal = approvableEvent("a", ApprovalKind::terminalCommand);
  const auto tool = approvableEvent("b", ApprovalKind::toolCall);
  EXPECT_TRUE(rememberFor(terminal, true, true));
  EXPECT_FALSE(rememberFor(terminal, true, false));
  EXPECT_FALSE(rememberFor(terminal, false, true));
  EXPECT_FALSE(rememberFor(tool, true, true));
}

TEST(ApprovalRules, AccessWordsAndReasonKeys) {
  // Operation comes before scope and kind, so the arguments 5, 0, 2 for an integration mean
  // operation 5, no scope, kind 2.
  auto access = [](AgentResourceKind resource, int operation, int scope = 0, int kind = 0) {
    AgentResourceAccess a;
    a.resource = resource;
    a.operation = operation;
    a.scope = scope;
    a.kind = kind;
    return a;
  };
  // The same number 4 is looked up in two tables: as an operation it is "execute", as a scope
  // "temporary_files".
  EXPECT_EQ(resourceAccessWords(access(AgentResourceKind::fileSystem, 4, 4)),
            (QStringList{"execute", "temporary_files"}));
  EXPECT_EQ(resourceAccessWords(access(AgentResourceKind::compute, 4)), (QStringList{"compute", "remote_compute"}));
  // The kind comes first for integrations and devices.
  EXPECT_EQ(resourceAccessWords(access(AgentResourceKind::integration, 5, 0, 2)), (QStringList{"email", "send"}));
  // Each word falls back by itself: operation 42 is not in the table and neither is the scope left
  // at 0, hence two words. An access with no resource set gives just one.
  EXPECT_EQ(resourceAccessWords(access(AgentResourceKind::network, 42)), (QStringList{"unknown", "unknown"}));
  EXPECT_EQ(resourceAccessWords(AgentResourceAccess()), QStringList{"unknown"});

  EXPECT_EQ(riskReasonKey(ToolApprovalRiskReason::networkAccess),
            "notification.tool_approval.risk_reasons.network_access");
  // Unspecified and the unnamed 77 both give an empty key, so a caller can leave the reason out by
  // testing for empty.
  EXPECT_TRUE(riskReasonKey(ToolApprovalRiskReason::unspecified).isEmpty());
  EXPECT_TRUE(riskReasonKey(static_cast<ToolApprovalRiskReason>(77)).isEmpty());

  EXPECT_EQ(approvalSourceKey(ApprovalCallSource::subAgent), "notification.tool_approval.source.sub_agent");
  // The source differs from the reasons: a number without a name maps to a real key, not to an
  // empty one.
  EXPECT_EQ(approvalSourceKey(static_cast<ApprovalCallSource>(9)), "notification.tool_approval.source.unknown");
}

}  // namespace
}  // namespace features::notification
