#include "features/notification/domain/approval_rules.h"

#include "features/notification/testing/notification_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::notification {
namespace {

namespace llm = ::vantrel::facade::llm;
using testing::approvableEvent;

TEST(ApprovalRules, TheUnspecifiedRiskLevelIsHigh) {
  const std::pair<pb::ApprovalRiskLevel, pb::ApprovalRiskLevel> cases[] = {
      {pb::APPROVAL_RISK_LEVEL_UNSPECIFIED, pb::APPROVAL_RISK_LEVEL_HIGH},
      {pb::APPROVAL_RISK_LEVEL_LOW, pb::APPROVAL_RISK_LEVEL_LOW},
      {pb::APPROVAL_RISK_LEVEL_MEDIUM, pb::APPROVAL_RISK_LEVEL_MEDIUM},
      {pb::APPROVAL_RISK_LEVEL_HIGH, pb::APPROVAL_RISK_LEVEL_HIGH},
      {static_cast<pb::ApprovalRiskLevel>(9), pb::APPROVAL_RISK_LEVEL_HIGH},
  };
  for (const auto& [sent, effective] : cases) {
    pb::ApprovalEvent e;
    e.set_risk_level(sent);
    EXPECT_EQ(effectiveRiskLevel(e), effective) << sent;
  }
}

TEST(ApprovalRules, EveryKindOfCompleteMetadataIsApprovable) {
  for (auto kind : {pb::APPROVAL_KIND_TERMINAL_COMMAND, pb::APPROVAL_KIND_TOOL_CALL, pb::APPROVAL_KIND_LIFECYCLE_HOOK}) {
    EXPECT_TRUE(hasValidHostMetadata(approvableEvent("a", kind))) << kind;
  }
}

TEST(ApprovalRules, AnyMissingOrInconsistentPieceBlocksApproval) {
  using Edit = std::function<void(pb::ApprovalEvent&)>;
  struct Case {
    const char* name;
    pb::ApprovalKind kind;
    Edit edit;
    bool approvable;
  };
  const Case cases[] = {
      {"no approval id", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.clear_approval_id(); }, false},
      {"unspecified source", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.set_source(pb::APPROVAL_CALL_SOURCE_UNSPECIFIED); }, false},
      {"no run", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.clear_run_id(); }, false},
      {"no space", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.clear_space_id(); }, false},
      {"no project", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.clear_project_id(); }, false},
      {"no review", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.clear_review(); }, false},
      {"review not advisory", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.mutable_review()->set_advisory_only(false); },
       false},
      {"host policy not final", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->set_host_policy_final(false); }, false},
      {"unspecified reviewer", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->set_reviewer_kind(llm::RUN_APPROVAL_REVIEWER_KIND_UNSPECIFIED); }, false},
      {"unspecified recommendation", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) {
         e.mutable_review()->set_recommendation(llm::RUN_APPROVAL_REVIEW_RECOMMENDATION_UNSPECIFIED);
       },
       false},
      {"raw values included", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_parameter_safety()->set_raw_values_excluded(false); }, false},
      {"bounded structure of depth 0", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_parameter_safety()->set_maximum_depth(0); }, false},
      {"not applicable with counts", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) {
         e.mutable_review()->mutable_parameter_safety()->set_validation_kind(
             llm::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_NOT_APPLICABLE);
       },
       false},
      {"not applicable and empty", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) {
         auto* s = e.mutable_review()->mutable_parameter_safety();
         s->set_validation_kind(llm::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_NOT_APPLICABLE);
         s->set_top_level_field_count(0);
         s->set_total_value_count(0);
         s->set_maximum_depth(0);
       },
       true},
      {"observation limit 0", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_history_evidence()->set_observation_limit(0); }, false},
      {"observation limit 1", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_history_evidence()->set_observation_limit(1); }, true},
      {"observation limit 100", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_history_evidence()->set_observation_limit(100); }, true},
      {"observation limit 101", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_history_evidence()->set_observation_limit(101); }, false},
      {"history of another scope", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) {
         e.mutable_review()->mutable_history_evidence()->set_identity_scope(
             llm::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_UNSPECIFIED);
       },
       false},
      {"counts without a latest decision", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_history_evidence()->clear_latest_resolved_at(); }, false},
      {"no history at all, and none claimed", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) {
         auto* h = e.mutable_review()->mutable_history_evidence();
         h->set_approved_count(0);
         h->set_latest_decision(llm::RUN_APPROVAL_HISTORY_DECISION_UNSPECIFIED);
         h->clear_latest_resolved_at();
       },
       true},
      {"no history, but a decision claimed", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) { e.mutable_review()->mutable_history_evidence()->set_approved_count(0); }, false},
      {"counts that wrap to 0 in 32 bits", pb::APPROVAL_KIND_TOOL_CALL,
       [](auto& e) {
         auto* h = e.mutable_review()->mutable_history_evidence();
         h->set_approved_count(0x80000000u);
         h->set_rejected_count(0x80000000u);
       },
       true},
      {"tool call without a tool", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.clear_tool_name(); }, false},
      {"terminal command without a call id", pb::APPROVAL_KIND_TERMINAL_COMMAND,
       [](auto& e) { e.clear_tool_call_id(); }, false},
      {"terminal command without a command", pb::APPROVAL_KIND_TERMINAL_COMMAND, [](auto& e) { e.clear_command(); },
       false},
      {"unspecified kind", pb::APPROVAL_KIND_TOOL_CALL, [](auto& e) { e.set_kind(pb::APPROVAL_KIND_UNSPECIFIED); },
       false},
      {"hook with a tool name", pb::APPROVAL_KIND_LIFECYCLE_HOOK, [](auto& e) { e.set_tool_name("x"); }, false},
      {"hook without its details", pb::APPROVAL_KIND_LIFECYCLE_HOOK, [](auto& e) { e.clear_lifecycle_hook(); }, false},
      {"hook with an unspecified event", pb::APPROVAL_KIND_LIFECYCLE_HOOK,
       [](auto& e) { e.mutable_lifecycle_hook()->set_event_kind(llm::LIFECYCLE_HOOK_EVENT_KIND_UNSPECIFIED); }, false},
      {"hook review differing in one field", pb::APPROVAL_KIND_LIFECYCLE_HOOK,
       [](auto& e) {
         e.mutable_lifecycle_hook()->mutable_review()->mutable_history_evidence()->set_rejected_count(1);
       },
       false},
      {"hook with one access more than the event", pb::APPROVAL_KIND_LIFECYCLE_HOOK,
       [](auto& e) {
         auto* hook = e.mutable_lifecycle_hook();
         *hook->add_required_accesses() = hook->required_accesses(0);
         *hook->add_permission_evaluations() = hook->permission_evaluations(0);
       },
       false},
      {"hook access differing from the event's", pb::APPROVAL_KIND_LIFECYCLE_HOOK,
       [](auto& e) {
         e.mutable_lifecycle_hook()->mutable_required_accesses(0)->mutable_file_system()->set_scope(
             llm::AGENT_FILE_SYSTEM_SCOPE_ANY);
       },
       false},
      {"permission rule without its access", pb::APPROVAL_KIND_LIFECYCLE_HOOK,
       [](auto& e) { e.mutable_lifecycle_hook()->mutable_permission_evaluations(0)->clear_access(); }, false},
  };
  for (const auto& c : cases) {
    auto e = approvableEvent("a", c.kind);
    c.edit(e);
    EXPECT_EQ(hasValidHostMetadata(e), c.approvable) << c.name;
  }
}

TEST(ApprovalRules, OnlyAnApprovedTerminalCommandIsRemembered) {
  const auto terminal = approvableEvent("a", pb::APPROVAL_KIND_TERMINAL_COMMAND);
  const auto tool = approvableEvent("b", pb::APPROVAL_KIND_TOOL_CALL);
  EXPECT_TRUE(rememberFor(terminal, true, true));
  EXPECT_FALSE(rememberFor(terminal, true, false));
  EXPECT_FALSE(rememberFor(terminal, false, true));
  EXPECT_FALSE(rememberFor(tool, true, true));
}

TEST(ApprovalRules, AccessWordsAndReasonKeys) {
  llm::AgentResourceAccess file;
  file.mutable_file_system()->set_operation(llm::AGENT_FILE_SYSTEM_OPERATION_EXECUTE);
  file.mutable_file_system()->set_scope(llm::AGENT_FILE_SYSTEM_SCOPE_TEMPORARY);
  EXPECT_EQ(resourceAccessWords(file), (QStringList{"execute", "temporary_files"}));
  llm::AgentResourceAccess compute;
  compute.mutable_compute()->set_operation(llm::AGENT_COMPUTE_OPERATION_REMOTE_GENERAL);
  EXPECT_EQ(resourceAccessWords(compute), (QStringList{"compute", "remote_compute"}));
  llm::AgentResourceAccess unknownOp;
  unknownOp.mutable_network()->set_operation(static_cast<llm::AgentNetworkOperation>(42));
  EXPECT_EQ(resourceAccessWords(unknownOp), (QStringList{"unknown", "unknown"}));
  EXPECT_EQ(resourceAccessWords(llm::AgentResourceAccess()), QStringList{"unknown"});

  EXPECT_EQ(riskReasonKey(llm::TOOL_APPROVAL_RISK_REASON_NETWORK_ACCESS),
            "notification.tool_approval.risk_reasons.network_access");
  EXPECT_TRUE(riskReasonKey(llm::TOOL_APPROVAL_RISK_REASON_UNSPECIFIED).isEmpty());
  EXPECT_TRUE(riskReasonKey(77).isEmpty());
}

}  // namespace
}  // namespace features::notification
