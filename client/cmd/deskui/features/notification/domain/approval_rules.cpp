/*
 * Decides whether an approval request may be approved, and turns its numbers into words and text
 * keys for display. The gate is hasValidHostMetadata: it checks identity, review, parameter
 * summary and history for every request, then what the request's kind demands, with a separate
 * comparison for lifecycle hooks. The functions keep no state and work from their arguments alone.
 * Numbers without a name here are treated in two ways: source, reviewer, recommendation, latest
 * decision and hook event are refused only when unspecified, while an unknown approval kind,
 * validation kind or history scope is refused too.
 */
#include "features/notification/domain/approval_rules.h"

namespace features::notification {

ApprovalRiskLevel effectiveRiskLevel(const ApprovalEvent& event) {
  const auto level = event.riskLevel;
  return level == ApprovalRiskLevel::low || level == ApprovalRiskLevel::medium ? level : ApprovalRiskLevel::high;
}

// The default covers high and any number without a name, so a raw level gives the same word as one
// passed through effectiveRiskLevel first.
QString riskLevelWord(ApprovalRiskLevel level) {
  switch (level) {
    case ApprovalRiskLevel::low:
      return QStringLiteral("low");
    case ApprovalRiskLevel::medium:
      return QStringLiteral("medium");
    default:
      return QStringLiteral("high");
  }
}

bool hasConsistentParameterSafety(const ParameterSafetySummary& s) {
  // Both exclusions must be declared whatever the validation kind, so this comes before the
  // switch.
  if (!s.rawValuesExcluded || !s.secretValuesExcluded) {
    return false;
  }
  switch (s.validationKind) {
    // Nothing was summarised, so any count or depth above 0 contradicts the kind.
    case ParameterValidationKind::notApplicable:
      return s.topLevelFieldCount == 0 && s.totalValueCount == 0 && s.maximumDepth == 0;
    case ParameterValidationKind::boundedStructure:
    case ParameterValidationKind::hostPolicyAnalyzed:
      // Depth alone decides here: a summary of depth 0 is refused whatever its field and value
      // counts say.
      return s.maximumDepth > 0;
    default:
      return false;
  }
}

bool hasConsistentHistoryEvidence(const HistoryEvidence& h) {
  // Summed wide: three uint32 counts must not wrap back to 0.
  const quint64 total = quint64(h.approvedCount) + h.rejectedCount + h.cancelledCount;
  // With no past decisions, claiming a latest one or a time for it is a contradiction; with at
  // least one, both must be present.
  if (total == 0) {
    return h.latestDecision == HistoryDecision::unspecified && !h.latestResolvedAt;
  }
  return h.latestDecision != HistoryDecision::unspecified && h.latestResolvedAt.has_value();
}

namespace {

bool hasValidLifecycleHook(const ApprovalEvent& event) {
  // A hook is not a tool call, so a call id or tool name refuses it. The details are tested here
  // too, because the next step dereferences them.
  if (!event.toolCallId.isEmpty() || !event.toolName.isEmpty() || !event.lifecycleHook) {
    return false;
  }
  const auto& hook = *event.lifecycleHook;
  if (hook.invocationId.isEmpty() || hook.hookId.isEmpty() || hook.handlerId.isEmpty()) {
    return false;
  }
  // An event number the client cannot name passes; only the unspecified one is refused. An empty
  // access list is refused as well, so the loop below cannot succeed by having nothing to compare.
  if (hook.eventKind == LifecycleHookEventKind::unspecified || hook.requiredAccesses.isEmpty()) {
    return false;
  }
  // The hook's own review must be set before the two optionals are compared, as two empty ones
  // would count as equal. The comparison includes the encoded bytes.
  if (!hook.review || hook.review != event.review) {
    return false;
  }
  // The three lists must be equally long before the loop indexes them together. With one access on
  // the event and two on the hook, the request is refused here.
  const auto count = event.requiredAccesses.size();
  if (hook.requiredAccesses.size() != count || hook.permissionEvaluations.size() != count) {
    return false;
  }
  for (qsizetype i = 0; i < count; ++i) {
    // Compared by position: the same accesses in another order do not match.
    if (event.requiredAccesses[i] != hook.requiredAccesses[i]) {
      return false;
    }
    const auto& rule = hook.permissionEvaluations[i];
    // The rule must name its access, and that access must equal the hook's, which was just found
    // equal to the event's; so all three agree at each index.
    if (!rule.access || *rule.access != hook.requiredAccesses[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The order of the checks matters where a later one dereferences what an earlier one found set, as
// with the review. The caller learns only that a check failed, not which.
bool hasValidHostMetadata(const ApprovalEvent& event) {
  if (event.approvalId.isEmpty()) {
    return false;
  }
  if (event.source == ApprovalCallSource::unspecified) {
    return false;
  }
  if (event.runId.isEmpty() || event.spaceId.isEmpty() || event.projectId.isEmpty()) {
    return false;
  }
  if (!event.review) {
    return false;
  }
  const auto& review = *event.review;
  // The review must call itself advisory and leave the final word to the host policy; a review
  // that claims more blocks approval.
  if (!review.advisoryOnly || !review.hostPolicyFinal || review.reviewerKind == ReviewerKind::unspecified ||
      review.recommendation == ReviewRecommendation::unspecified) {
    return false;
  }
  if (!review.parameterSafety || !hasConsistentParameterSafety(*review.parameterSafety)) {
    return false;
  }
  if (!review.historyEvidence) {
    return false;
  }
  const auto& history = *review.historyEvidence;
  // The limit runs from 1 to 100 inclusive, so 0 and 101 are both refused. The scope must be
  // exactly projectCapability.
  if (history.identityScope != HistoryIdentityScope::projectCapability || !history.advisoryOnly ||
      history.observationLimit < 1 || history.observationLimit > 100 || !hasConsistentHistoryEvidence(history)) {
    return false;
  }
  // A terminal command needs everything a tool call needs and the command text as well. A kind
  // that is unspecified or unknown is refused even when all the checks above held.
  switch (event.kind) {
    case ApprovalKind::terminalCommand:
      return !event.command.isEmpty() && !event.toolName.isEmpty() && !event.toolCallId.isEmpty();
    case ApprovalKind::toolCall:
      return !event.toolName.isEmpty() && !event.toolCallId.isEmpty();
    case ApprovalKind::lifecycleHook:
      return hasValidLifecycleHook(event);
    default:
      return false;
  }
}

// A trust flag set on another kind of request, or on a rejection, is dropped without an error.
bool rememberFor(const ApprovalEvent& event, bool trustPattern, bool approved) {
  return event.kind == ApprovalKind::terminalCommand && trustPattern && approved;
}

QString riskReasonKey(ToolApprovalRiskReason reason) {
  // Stays null only on the default path, which returns before the word is used. A new reason needs
  // a case here, or its key comes out empty.
  const char* word = nullptr;
  switch (reason) {
    case ToolApprovalRiskReason::notWhitelisted: word = "not_whitelisted"; break;
    case ToolApprovalRiskReason::ruleRequiresApproval: word = "rule_requires_approval"; break;
    case ToolApprovalRiskReason::shellControlSyntax: word = "shell_control_syntax"; break;
    case ToolApprovalRiskReason::pathOutsideWorkspace: word = "path_outside_workspace"; break;
    case ToolApprovalRiskReason::unrestrictedInterpreter: word = "unrestricted_interpreter"; break;
    case ToolApprovalRiskReason::executableWorkspaceContent: word = "executable_workspace_content"; break;
    case ToolApprovalRiskReason::networkAccess: word = "network_access"; break;
    case ToolApprovalRiskReason::workspaceBoundaryUnproven: word = "workspace_boundary_unproven"; break;
    default: return {};
  }
  return QStringLiteral("notification.tool_approval.risk_reasons.") + QString::fromLatin1(word);
}

namespace {

// Returns the word of the first matching entry. The tables below start at 1, so a field left at 0
// reads "unknown".
QString pick(int value, std::initializer_list<std::pair<int, const char*>> table) {
  for (const auto& [v, w] : table) {
    if (v == value) {
      return QString::fromLatin1(w);
    }
  }
  return QStringLiteral("unknown");
}

}  // namespace

// The same number means different things by resource: operation 4 is "execute" for files, "delete"
// for knowledge and "remote_compute" for compute. That is why each case has its own table.
QStringList resourceAccessWords(const AgentResourceAccess& a) {
  switch (a.resource) {
    case AgentResourceKind::fileSystem:
      return {pick(a.operation, {{1, "read"}, {2, "write"}, {3, "delete"}, {4, "execute"}}),
              pick(a.scope, {{1, "project_workspace"},
                             {2, "run_workspace"},
                             {3, "configured_root"},
                             {4, "temporary_files"},
                             {5, "any_files"}})};
    case AgentResourceKind::network:
      return {pick(a.operation, {{1, "resolve"}, {2, "connect"}, {3, "listen"}}),
              pick(a.scope, {{1, "configured_endpoint"}, {2, "any_network"}})};
    case AgentResourceKind::integration:
      // Kind before operation, unlike the operation and scope above: kind 2 with operation 5 gives
      // "email", "send".
      return {pick(a.kind, {{1, "mcp"}, {2, "email"}, {3, "calendar"}, {4, "cloud_storage"}, {5, "messaging"},
                            {6, "browser"}}),
              pick(a.operation,
                   {{1, "read"}, {2, "create"}, {3, "update"}, {4, "delete"}, {5, "send"}, {6, "invoke"}})};
    case AgentResourceKind::device:
      return {pick(a.kind, {{1, "microphone"}, {2, "camera"}, {3, "location"}, {4, "clipboard"},
                            {5, "notifications"}, {6, "screen"}}),
              pick(a.operation, {{1, "read"}, {2, "capture"}, {3, "publish"}})};
    case AgentResourceKind::knowledge:
      // From here on the resource's own name comes first and only the operation is looked up;
      // scope and kind are not read.
      return {QStringLiteral("knowledge"),
              pick(a.operation, {{1, "search"}, {2, "read"}, {3, "write"}, {4, "delete"}})};
    case AgentResourceKind::memory:
      return {QStringLiteral("memory"), pick(a.operation, {{1, "read"}, {2, "write"}, {3, "delete"}})};
    case AgentResourceKind::plugin:
      return {QStringLiteral("plugin"), pick(a.operation, {{1, "invoke"}, {2, "manage"}})};
    case AgentResourceKind::compute:
      return {QStringLiteral("compute"), pick(a.operation, {{1, "local_inference"},
                                                            {2, "remote_inference"},
                                                            {3, "local_compute"},
                                                            {4, "remote_compute"}})};
    case AgentResourceKind::collaboration:
      return {QStringLiteral("collaboration"), pick(a.operation, {{1, "read_status"},
                                                                  {2, "report_progress"},
                                                                  {3, "report_result"},
                                                                  {4, "send_message"},
                                                                  {5, "spawn_child"}})};
    case AgentResourceKind::localProcess:
      return {QStringLiteral("local_process"), pick(a.operation, {{1, "execute"}, {2, "signal"}})};
    case AgentResourceKind::transfer:
      return {QStringLiteral("transfer"), pick(a.operation, {{1, "dht_search"},
                                                             {2, "remote_knowledge_search"},
                                                             {3, "file_download"},
                                                             {4, "p2p_transfer"},
                                                             {5, "cloud_speech"}})};
    default:
      // A single word, so callers cannot count on two entries.
      return {QStringLiteral("unknown")};
  }
}

// An unknown source still gets a key of its own, where riskReasonKey returns an empty string.
QString approvalSourceKey(ApprovalCallSource source) {
  switch (source) {
    case ApprovalCallSource::model:
      return QStringLiteral("notification.tool_approval.source.model");
    case ApprovalCallSource::coordinator:
      return QStringLiteral("notification.tool_approval.source.coordinator");
    case ApprovalCallSource::subAgent:
      return QStringLiteral("notification.tool_approval.source.sub_agent");
    case ApprovalCallSource::runtime:
      return QStringLiteral("notification.tool_approval.source.runtime");
    default:
      return QStringLiteral("notification.tool_approval.source.unknown");
  }
}

}  // namespace features::notification
