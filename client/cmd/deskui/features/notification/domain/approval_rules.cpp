#include "features/notification/domain/approval_rules.h"

#include "protocol/common/wire.h"

namespace features::notification {

namespace llm = ::vantrel::facade::llm;

pb::ApprovalRiskLevel effectiveRiskLevel(const pb::ApprovalEvent& event) {
  const auto level = event.risk_level();
  return level == pb::APPROVAL_RISK_LEVEL_LOW || level == pb::APPROVAL_RISK_LEVEL_MEDIUM
             ? level
             : pb::APPROVAL_RISK_LEVEL_HIGH;
}

QString riskLevelWord(pb::ApprovalRiskLevel level) {
  switch (level) {
    case pb::APPROVAL_RISK_LEVEL_LOW:
      return QStringLiteral("low");
    case pb::APPROVAL_RISK_LEVEL_MEDIUM:
      return QStringLiteral("medium");
    default:
      return QStringLiteral("high");
  }
}

bool hasConsistentParameterSafety(const llm::RunApprovalParameterSafetySummary& s) {
  if (!s.raw_values_excluded() || !s.secret_values_excluded()) {
    return false;
  }
  switch (s.validation_kind()) {
    case llm::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_NOT_APPLICABLE:
      return s.top_level_field_count() == 0 && s.total_value_count() == 0 && s.maximum_depth() == 0;
    case llm::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_BOUNDED_STRUCTURE:
    case llm::RUN_APPROVAL_PARAMETER_VALIDATION_KIND_HOST_POLICY_ANALYZED:
      return s.maximum_depth() > 0;
    default:
      return false;
  }
}

bool hasConsistentHistoryEvidence(const llm::RunApprovalHistoryEvidence& h) {
  // Summed wide: three uint32 counts must not wrap back to 0.
  const quint64 total = quint64(h.approved_count()) + h.rejected_count() + h.cancelled_count();
  if (total == 0) {
    return h.latest_decision() == llm::RUN_APPROVAL_HISTORY_DECISION_UNSPECIFIED && !h.has_latest_resolved_at();
  }
  return h.latest_decision() != llm::RUN_APPROVAL_HISTORY_DECISION_UNSPECIFIED && h.has_latest_resolved_at();
}

namespace {

bool hasValidLifecycleHook(const pb::ApprovalEvent& event) {
  if (!event.tool_call_id().empty() || !event.tool_name().empty() || !event.has_lifecycle_hook()) {
    return false;
  }
  const auto& hook = event.lifecycle_hook();
  if (hook.invocation_id().empty() || hook.hook_id().empty() || hook.handler_id().empty()) {
    return false;
  }
  if (hook.event_kind() == llm::LIFECYCLE_HOOK_EVENT_KIND_UNSPECIFIED || hook.required_accesses().empty()) {
    return false;
  }
  if (!hook.has_review() || !protocol::common::sameEncoding(hook.review(), event.review())) {
    return false;
  }
  const int count = event.required_accesses_size();
  if (hook.required_accesses_size() != count || hook.permission_evaluations_size() != count) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!protocol::common::sameEncoding(event.required_accesses(i), hook.required_accesses(i))) {
      return false;
    }
    const auto& rule = hook.permission_evaluations(i);
    if (!rule.has_access() || !protocol::common::sameEncoding(rule.access(), hook.required_accesses(i))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool hasValidHostMetadata(const pb::ApprovalEvent& event) {
  if (event.approval_id().empty()) {
    return false;
  }
  if (event.source() == pb::APPROVAL_CALL_SOURCE_UNSPECIFIED) {
    return false;
  }
  if (event.run_id().empty() || event.space_id().empty() || event.project_id().empty()) {
    return false;
  }
  if (!event.has_review()) {
    return false;
  }
  const auto& review = event.review();
  if (!review.advisory_only() || !review.host_policy_final() ||
      review.reviewer_kind() == llm::RUN_APPROVAL_REVIEWER_KIND_UNSPECIFIED ||
      review.recommendation() == llm::RUN_APPROVAL_REVIEW_RECOMMENDATION_UNSPECIFIED) {
    return false;
  }
  if (!review.has_parameter_safety() || !hasConsistentParameterSafety(review.parameter_safety())) {
    return false;
  }
  if (!review.has_history_evidence()) {
    return false;
  }
  const auto& history = review.history_evidence();
  if (history.identity_scope() != llm::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_PROJECT_CAPABILITY ||
      !history.advisory_only() || history.observation_limit() < 1 || history.observation_limit() > 100 ||
      !hasConsistentHistoryEvidence(history)) {
    return false;
  }
  switch (event.kind()) {
    case pb::APPROVAL_KIND_TERMINAL_COMMAND:
      return !event.command().empty() && !event.tool_name().empty() && !event.tool_call_id().empty();
    case pb::APPROVAL_KIND_TOOL_CALL:
      return !event.tool_name().empty() && !event.tool_call_id().empty();
    case pb::APPROVAL_KIND_LIFECYCLE_HOOK:
      return hasValidLifecycleHook(event);
    default:
      return false;
  }
}

bool rememberFor(const pb::ApprovalEvent& event, bool trustPattern, bool approved) {
  return event.kind() == pb::APPROVAL_KIND_TERMINAL_COMMAND && trustPattern && approved;
}

QString riskReasonKey(int reason) {
  const char* word = nullptr;
  switch (reason) {
    case llm::TOOL_APPROVAL_RISK_REASON_NOT_WHITELISTED: word = "not_whitelisted"; break;
    case llm::TOOL_APPROVAL_RISK_REASON_RULE_REQUIRES_APPROVAL: word = "rule_requires_approval"; break;
    case llm::TOOL_APPROVAL_RISK_REASON_SHELL_CONTROL_SYNTAX: word = "shell_control_syntax"; break;
    case llm::TOOL_APPROVAL_RISK_REASON_PATH_OUTSIDE_WORKSPACE: word = "path_outside_workspace"; break;
    case llm::TOOL_APPROVAL_RISK_REASON_UNRESTRICTED_INTERPRETER: word = "unrestricted_interpreter"; break;
    case llm::TOOL_APPROVAL_RISK_REASON_EXECUTABLE_WORKSPACE_CONTENT: word = "executable_workspace_content"; break;
    case llm::TOOL_APPROVAL_RISK_REASON_NETWORK_ACCESS: word = "network_access"; break;
    case llm::TOOL_APPROVAL_RISK_REASON_WORKSPACE_BOUNDARY_UNPROVEN: word = "workspace_boundary_unproven"; break;
    default: return {};
  }
  return QStringLiteral("notification.tool_approval.risk_reasons.") + QString::fromLatin1(word);
}

namespace {

QString pick(int value, std::initializer_list<std::pair<int, const char*>> table) {
  for (const auto& [v, w] : table) {
    if (v == value) {
      return QString::fromLatin1(w);
    }
  }
  return QStringLiteral("unknown");
}

}  // namespace

QStringList resourceAccessWords(const llm::AgentResourceAccess& a) {
  switch (a.resource_case()) {
    case llm::AgentResourceAccess::kFileSystem:
      return {pick(a.file_system().operation(), {{1, "read"}, {2, "write"}, {3, "delete"}, {4, "execute"}}),
              pick(a.file_system().scope(), {{1, "project_workspace"},
                                             {2, "run_workspace"},
                                             {3, "configured_root"},
                                             {4, "temporary_files"},
                                             {5, "any_files"}})};
    case llm::AgentResourceAccess::kNetwork:
      return {pick(a.network().operation(), {{1, "resolve"}, {2, "connect"}, {3, "listen"}}),
              pick(a.network().scope(), {{1, "configured_endpoint"}, {2, "any_network"}})};
    case llm::AgentResourceAccess::kIntegration:
      return {pick(a.integration().kind(), {{1, "mcp"},
                                            {2, "email"},
                                            {3, "calendar"},
                                            {4, "cloud_storage"},
                                            {5, "messaging"},
                                            {6, "browser"}}),
              pick(a.integration().operation(),
                   {{1, "read"}, {2, "create"}, {3, "update"}, {4, "delete"}, {5, "send"}, {6, "invoke"}})};
    case llm::AgentResourceAccess::kDevice:
      return {pick(a.device().kind(), {{1, "microphone"},
                                       {2, "camera"},
                                       {3, "location"},
                                       {4, "clipboard"},
                                       {5, "notifications"},
                                       {6, "screen"}}),
              pick(a.device().operation(), {{1, "read"}, {2, "capture"}, {3, "publish"}})};
    case llm::AgentResourceAccess::kKnowledge:
      return {QStringLiteral("knowledge"),
              pick(a.knowledge().operation(), {{1, "search"}, {2, "read"}, {3, "write"}, {4, "delete"}})};
    case llm::AgentResourceAccess::kMemory:
      return {QStringLiteral("memory"), pick(a.memory().operation(), {{1, "read"}, {2, "write"}, {3, "delete"}})};
    case llm::AgentResourceAccess::kPlugin:
      return {QStringLiteral("plugin"), pick(a.plugin().operation(), {{1, "invoke"}, {2, "manage"}})};
    case llm::AgentResourceAccess::kCompute:
      return {QStringLiteral("compute"), pick(a.compute().operation(), {{1, "local_inference"},
                                                                        {2, "remote_inference"},
                                                                        {3, "local_compute"},
                                                                        {4, "remote_compute"}})};
    case llm::AgentResourceAccess::kCollaboration:
      return {QStringLiteral("collaboration"), pick(a.collaboration().operation(), {{1, "read_status"},
                                                                                    {2, "report_progress"},
                                                                                    {3, "report_result"},
                                                                                    {4, "send_message"},
                                                                                    {5, "spawn_child"}})};
    case llm::AgentResourceAccess::kLocalProcess:
      return {QStringLiteral("local_process"), pick(a.local_process().operation(), {{1, "execute"}, {2, "signal"}})};
    case llm::AgentResourceAccess::kTransfer:
      return {QStringLiteral("transfer"), pick(a.transfer().operation(), {{1, "dht_search"},
                                                                          {2, "remote_knowledge_search"},
                                                                          {3, "file_download"},
                                                                          {4, "p2p_transfer"},
                                                                          {5, "cloud_speech"}})};
    default:
      return {QStringLiteral("unknown")};
  }
}

QString approvalSourceKey(pb::ApprovalCallSource source) {
  switch (source) {
    case pb::APPROVAL_CALL_SOURCE_MODEL:
      return QStringLiteral("notification.tool_approval.source.model");
    case pb::APPROVAL_CALL_SOURCE_COORDINATOR:
      return QStringLiteral("notification.tool_approval.source.coordinator");
    case pb::APPROVAL_CALL_SOURCE_SUB_AGENT:
      return QStringLiteral("notification.tool_approval.source.sub_agent");
    case pb::APPROVAL_CALL_SOURCE_RUNTIME:
      return QStringLiteral("notification.tool_approval.source.runtime");
    default:
      return QStringLiteral("notification.tool_approval.source.unknown");
  }
}

}  // namespace features::notification
