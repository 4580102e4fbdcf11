/*
 * Copies protobuf run messages into client model structs field by field, keeping no state between
 * calls. mapRunWorkspace is the widest path: it hands the run, tool calls, sub-agents, artifacts
 * and approvals of one response to mappers that can also be called on their own, while plans,
 * costs, metrics and skill secrets have separate entry points. Small helpers settle the recurring
 * cases: enum numbers outside the client's range, hashes as raw bytes, and nested messages kept
 * serialized. Many optional parts are copied only after a presence check, because a protobuf
 * getter answers with a default object for an unset message.
 */
#include "features/agent/data/services/runtime/llm_run_mappers.h"

#include "features/agent/data/services/runtime/wire_text.h"

#include "features/agent/data/services/runtime/llm_stream_mappers.h"
#include "features/agent/data/services/runtime/stream_failure_mapper.h"
#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <algorithm>

namespace features::agent {

namespace {

using protocol::common::fromStd;
using wire::texts;

// Used for hashes. The copy goes by length, so zero bytes inside a digest survive, and no text
// decoding touches bytes that are not valid UTF-8.
QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }


// The client enum whose members follow the wire numbers 0..last; anything else reads as 0.
template <class Enum>
Enum inOrder(int wire, int last) {
  // Both ends are checked because static_cast also accepts a number that has no member. With last
  // = 3, wire 3 gives the member numbered 3, while 4 and -1 give member 0. The literal passed as
  // last has to grow together with the client enum, or a new member reads as 0. A numbering with
  // gaps or an offset cannot go through here; see hookEventKind and the reason lists.
  return wire >= 0 && wire <= last ? static_cast<Enum>(wire) : static_cast<Enum>(0);
}

// Keeps a nested message as serialized bytes instead of mapping its fields, so new fields in that
// message need no change here. Whoever reads the copy has to know which message type the bytes
// belong to.
template <class Message>
WireMessageCopy copyOf(const Message& message) {
  return WireMessageCopy{protocol::common::deterministicBytes(message)};
}

template <class Message>
QList<WireMessageCopy> copiesOf(const google::protobuf::RepeatedPtrField<Message>& list) {
  QList<WireMessageCopy> out;
  for (const auto& m : list) {
    out.append(copyOf(m));
  }
  return out;
}

// The language stays a plain number with no range check, so a label in a language this client does
// not know is still passed on, in wire order.
QList<LocalizedText> labelsOf(const google::protobuf::RepeatedPtrField<vantrel::common::LocalizedText>& labels) {
  QList<LocalizedText> out;
  for (const auto& label : labels) {
    out.append(LocalizedText{static_cast<int>(label.language()), fromStd(label.text())});
  }
  return out;
}

// The model carries the run status as text, not as an enum, so these strings are part of its
// contract with the code that compares them. Zero and numbers without a case both give
// "unspecified".
QString runStatusText(int status) {
  switch (status) {
    case llm_pb::RUN_STATUS_PENDING: return QStringLiteral("pending");
    case llm_pb::RUN_STATUS_RUNNING: return QStringLiteral("running");
    case llm_pb::RUN_STATUS_WAITING_USER: return QStringLiteral("waiting_user");
    case llm_pb::RUN_STATUS_COMPLETED: return QStringLiteral("completed");
    case llm_pb::RUN_STATUS_FAILED: return QStringLiteral("failed");
    case llm_pb::RUN_STATUS_CANCELLED: return QStringLiteral("cancelled");
    case llm_pb::RUN_STATUS_INTERRUPTED: return QStringLiteral("interrupted");
    default: return QStringLiteral("unspecified");
  }
}

// mapRunInfo calls this only for a run that carries a timing profile, so a result full of zeros
// does not stand for a missing one. Durations and token totals are cast to qint64, while the event
// counts are assigned as they come.
RunExecutionTiming timingOf(const llm_pb::RunExecutionTimingProfile& p) {
  RunExecutionTiming t;
  t.totalDurationMs = static_cast<qint64>(p.total_duration_ms());
  t.timeToFirstOutputMs = static_cast<qint64>(p.time_to_first_output_ms());
  t.beforeFirstModelRequestMs = static_cast<qint64>(p.before_first_model_request_ms());
  t.modelSamplingMs = static_cast<qint64>(p.model_sampling_ms());
  t.toolBlockingMs = static_cast<qint64>(p.tool_blocking_ms());
  t.concurrentModelToolMs = static_cast<qint64>(p.concurrent_model_tool_ms());
  t.betweenModelRequestsMs = static_cast<qint64>(p.between_model_requests_ms());
  t.afterLastModelRequestMs = static_cast<qint64>(p.after_last_model_request_ms());
  t.modelRequestCount = p.model_request_count();
  t.modelRetryCount = p.model_retry_count();
  t.modelRecoveryCount = p.model_recovery_count();
  t.toolCallCount = p.tool_call_count();
  t.toolBlockedCount = p.tool_blocked_count();
  t.toolFailedCount = p.tool_failed_count();
  t.toolReplayedCount = p.tool_replayed_count();
  t.compactionAttemptCount = p.compaction_attempt_count();
  t.compactionFailureCount = p.compaction_failure_count();
  t.deferredToolActivationCount = p.deferred_tool_activation_count();
  t.promptTokenCount = static_cast<qint64>(p.prompt_token_count());
  t.completionTokenCount = static_cast<qint64>(p.completion_token_count());
  t.totalTokenCount = static_cast<qint64>(p.total_token_count());
  t.sandboxDenialCount = p.sandbox_denial_count();
  t.restartRecoveryDecision = inOrder<RunRestartRecoveryDecision>(p.restart_recovery_decision(), 4);
  return t;
}

// The wire numbers come in groups of ten with gaps between them, so inOrder cannot be used: 3 is
// sessionResumed, 4 to 9 have no member, and 10 is runStarted. A number in a gap reads as
// unspecified.
RunLifecycleHookEventKind hookEventKind(int kind) {
  using K = RunLifecycleHookEventKind;
  switch (kind) {
    case 1: return K::sessionStarted;
    case 2: return K::sessionSuspending;
    case 3: return K::sessionResumed;
    case 10: return K::runStarted;
    case 11: return K::runCompleted;
    case 12: return K::runFailed;
    case 13: return K::runCancelled;
    case 20: return K::subAgentStarted;
    case 21: return K::subAgentCompleted;
    case 22: return K::subAgentFailed;
    case 30: return K::toolBeforeExecute;
    case 31: return K::toolCompleted;
    case 32: return K::toolFailed;
    case 40: return K::compactionStarted;
    case 41: return K::compactionCompleted;
    case 42: return K::compactionFailed;
    default: return K::unspecified;
  }
}

// Shared by tool execution and lifecycle hook approvals, so a change here shows in both.
RunApprovalReview reviewOf(const llm_pb::RunApprovalReview& r) {
  RunApprovalReview out;
  out.reviewerKind = inOrder<RunApprovalReviewerKind>(r.reviewer_kind(), 2);
  out.recommendation = inOrder<RunApprovalReviewRecommendation>(r.recommendation(), 3);
  for (const int reason : r.reasons()) {
    // This client enum starts directly with the first real reason, hence the shift by one: wire 1
    // becomes member 0 and wire 14 becomes member 13. With no member for "unspecified", 0 and
    // anything above 14 are dropped, so the list can be shorter than the one received.
    if (reason >= 1 && reason <= 14) {
      out.reasons.append(static_cast<RunApprovalReviewReason>(reason - 1));
    }
  }
  out.permissionEvaluations = copiesOf(r.permission_evaluations());
  out.advisoryOnly = r.advisory_only();
  out.hostPolicyFinal = r.host_policy_final();
  if (r.has_parameter_safety()) {
    const auto& p = r.parameter_safety();
    // The values are matched to the struct's members by position, so their order must follow its
    // declaration.
    out.parameterSafety = RunApprovalParameterSafetySummary{
        inOrder<RunApprovalParameterValidationKind>(p.validation_kind(), 3),
        p.top_level_field_count(),
        p.total_value_count(),
        p.maximum_depth(),
        p.raw_values_excluded(),
        p.secret_values_excluded()};
  }
  // Evidence counts only when it was gathered for this project and capability. With another scope
  // the counts are ignored and historyEvidence keeps its constructed value, exactly as if none had
  // been sent.
  if (r.has_history_evidence() &&
      r.history_evidence().identity_scope() == llm_pb::RUN_APPROVAL_HISTORY_IDENTITY_SCOPE_PROJECT_CAPABILITY) {
    const auto& h = r.history_evidence();
    RunApprovalHistoryEvidence evidence;
    evidence.approvedCount = h.approved_count();
    evidence.rejectedCount = h.rejected_count();
    evidence.cancelledCount = h.cancelled_count();
    evidence.latestDecision = inOrder<RunApprovalHistoryDecision>(h.latest_decision(), 3);
    // Without this check an unset timestamp would turn into the first moment of 1970 and look like
    // a real decision time.
    if (h.has_latest_resolved_at()) {
      evidence.latestResolvedAt = dateTimeOf(h.latest_resolved_at());
    }
    evidence.observationLimit = h.observation_limit();
    evidence.advisoryOnly = h.advisory_only();
    out.historyEvidence = evidence;
  }
  return out;
}

UserQuestionItem questionOf(const llm_pb::UserQuestionItem& q) {
  UserQuestionItem out;
  out.questionId = fromStd(q.question_id());
  out.question = fromStd(q.question());
  for (const auto& option : q.options()) {
    out.options.append(UserOption{fromStd(option.label())});
  }
  out.multiSelect = q.multi_select();
  out.isSecret = q.is_secret();
  out.inputKind = inOrder<UserInputKind>(q.input_kind(), 7);
  // Read without a presence check: for a question with no constraints protobuf returns a default
  // message, so required is false and none of the limits below is set.
  const auto& c = q.constraints();
  out.constraints.required = c.required();
  // Presence is tested for each limit because zero is a meaningful bound. A min_length sent as 0
  // is stored as 0, while one that was not sent leaves minLength untouched.
  if (c.has_min_length()) {
    out.constraints.minLength = c.min_length();
  }
  if (c.has_max_length()) {
    out.constraints.maxLength = c.max_length();
  }
  if (c.has_minimum_integer()) {
    out.constraints.minimumInteger = c.minimum_integer();
  }
  if (c.has_maximum_integer()) {
    out.constraints.maximumInteger = c.maximum_integer();
  }
  if (c.has_minimum_number()) {
    out.constraints.minimumNumber = c.minimum_number();
  }
  if (c.has_maximum_number()) {
    out.constraints.maximumNumber = c.maximum_number();
  }
  return out;
}

// Serves both the full plan and the revision summary. Given the default message of a revision
// without a reconciliation, it yields status 0, revisions 0, empty id lists and an empty summary.
RunPlanReconciliation reconciliationOf(const llm_pb::ReconciliationResult& r) {
  RunPlanReconciliation out;
  out.status = inOrder<RunPlanReconciliationStatus>(r.status(), 5);
  out.previousRevision = static_cast<qint64>(r.previous_revision());
  out.currentRevision = static_cast<qint64>(r.current_revision());
  out.staleNodeIds = texts(r.stale_node_ids());
  out.interruptedNodeIds = texts(r.interrupted_node_ids());
  out.summary = fromStd(r.user_visible_summary());
  return out;
}

// The four amounts are copied side by side, without checking that they add up or converting their
// unit.
RunCostLine costLineOf(const llm_pb::RunCostLine& l) {
  RunCostLine out;
  out.abilityId = fromStd(l.ability_id());
  out.labels = labelsOf(l.labels());
  out.reservedAmount = l.reserved_amount();
  out.committedAmount = l.committed_amount();
  out.releasedAmount = l.released_amount();
  out.uncollectedAmount = l.uncollected_amount();
  out.usageItems = l.usage_items();
  out.usageBytes = l.usage_bytes();
  out.settlementState = inOrder<RunCostSettlementState>(l.settlement_status(), 5);
  return out;
}

}  // namespace

// Declared in the header, which is why reviewOf above can already call it. It cannot tell an unset
// timestamp from the epoch, so callers test presence first.
QDateTime dateTimeOf(const google::protobuf::Timestamp& timestamp) {
  // The division drops what is below a millisecond: 5 seconds and 123456789 nanos give 5000 + 123
  // = 5123. Protobuf nanos count forward even before 1970, so -1 second with 500000000 nanos gives
  // -500.
  return QDateTime::fromMSecsSinceEpoch(timestamp.seconds() * 1000 + timestamp.nanos() / 1000000, Qt::UTC);
}

RunInfo mapRunInfo(const llm_pb::Run& run) {
  RunInfo info;
  info.runId = fromStd(run.run_id());
  info.threadId = fromStd(run.thread_id());
  info.userMessageId = fromStd(run.user_message_id());
  info.assistantMessageId = fromStd(run.assistant_message_id());
  info.version = run.version();
  info.status = runStatusText(run.status());
  for (const auto& source : run.instruction_sources()) {
    RunInstructionSource s;
    s.sourceId = fromStd(source.source_id());
    s.kind = inOrder<RunInstructionSourceKind>(source.kind(), 5);
    s.trustLevel = inOrder<RunInstructionTrustLevel>(source.trust_level(), 2);
    // This hash is stored through lowerHex, whereas the hashes in approvals stay raw bytes, so the
    // two forms cannot be compared directly.
    s.effectiveContentSha256 = protocol::llm::lowerHex(source.effective_content_sha256());
    s.effectiveContentBytes = source.effective_content_bytes();
    s.truncated = source.truncated();
    info.instructionSources.append(std::move(s));
  }
  // A run without a profile leaves executionTiming as constructed rather than filled with zeros
  // from a default message.
  if (run.has_execution_timing()) {
    info.executionTiming = timingOf(run.execution_timing());
  }
  if (run.has_created_at()) {
    info.createdAt = dateTimeOf(run.created_at());
  }
  return info;
}

RunToolCall mapRunToolCall(const llm_pb::RunToolCall& call) {
  RunToolCall out;
  out.toolCallId = fromStd(call.tool_call_id());
  out.toolName = fromStd(call.tool_name());
  out.status = inOrder<RunToolCallStatus>(call.status(), 6);
  // The result is optional, and its terminal part is optional again. A call without a result keeps
  // the constructed truncation flag and byte count.
  if (call.has_result()) {
    out.resultTruncated = call.result().truncated();
    out.resultOriginalBytes = static_cast<qint64>(call.result().original_bytes());
    if (call.result().has_terminal()) {
      out.terminal = mapTerminalToolResult(call.result().terminal());
    }
  }
  out.success = call.success();
  // The presence flag travels along because failure() returns a default message when none is set,
  // and the mapper could not tell that from a failure whose code is 0.
  out.failureCode = mapStreamFailureCode(call.failure(), call.has_failure());
  out.source = mapToolCallSource(call.source());
  out.outcome = mapToolCallOutcome(call.outcome());
  out.replayed = call.replayed();
  return out;
}

RunSubAgent mapRunSubAgent(const llm_pb::RunSubAgent& s) {
  RunSubAgent out;
  out.subAgentId = fromStd(s.sub_agent_id());
  out.runId = fromStd(s.run_id());
  out.role = fromStd(s.role());
  out.goal = fromStd(s.goal());
  out.status = inOrder<RunSubAgentStatus>(s.status(), 6);
  out.lastActivity = fromStd(s.last_activity());
  out.summary = fromStd(s.summary());
  out.success = s.success();
  out.backgrounded = s.backgrounded();
  return out;
}

ArtifactInfo mapRunArtifact(const llm_pb::RunArtifact& artifact) { return artifactInfoOf(artifact); }

// Each detail block below depends only on its own presence in the message, not on type. An
// approval can therefore come out with no details, or with details that its type does not suggest,
// and readers should test the block they need.
RunApproval mapRunApproval(const llm_pb::RunApproval& a) {
  RunApproval out;
  out.approvalId = fromStd(a.approval_id());
  out.projectId = fromStd(a.project_id());
  out.runId = fromStd(a.run_id());
  out.type = inOrder<RunApprovalType>(a.type(), 10);
  out.status = inOrder<RunApprovalStatus>(a.status(), 6);
  out.riskLevel = inOrder<RunApprovalRiskLevel>(a.risk_level(), 3);
  out.title = fromStd(a.title());
  out.description = fromStd(a.description());
  for (const auto& question : a.questions()) {
    out.questions.append(questionOf(question));
  }
  out.relatedToolCallId = fromStd(a.related_tool_call_id());
  out.relatedArtifactId = fromStd(a.related_artifact_id());
  if (a.has_cost_quote()) {
    RunCostQuote quote;
    for (const auto& line : a.cost_quote().lines()) {
      // The lines keep their order from the wire, and the subtotal is copied, not computed from
      // other values.
      quote.lines.append(RunCostQuoteLine{fromStd(line.ability_id()), labelsOf(line.labels()), line.subtotal()});
    }
    quote.totalAmount = a.cost_quote().total_amount();
    quote.approvedMaxAmount = a.cost_quote().approved_max_amount();
    quote.availableBalance = a.cost_quote().available_balance();
    out.costQuote = std::move(quote);
  }
  if (a.has_tool_execution()) {
    const auto& t = a.tool_execution();
    RunToolApprovalDetails details;
    details.toolCallId = fromStd(t.tool_call_id());
    details.toolName = fromStd(t.tool_name());
    // These three numbers pass through without inOrder, so a value unknown to the client is kept
    // here, while the approval's own riskLevel would read it as 0.
    details.approvalKind = t.approval_kind();
    details.riskLevel = t.risk_level();
    details.callSource = t.call_source();
    details.arguments = formatToolArguments(t.arguments());
    details.command = fromStd(t.command());
    details.workspace = fromStd(t.workspace());
    for (const int reason : t.risk_reasons()) {
      // Same shift as for the review reasons, but with eight members: wire 8 becomes member 7, and
      // 0 or 9 is dropped.
      if (reason >= 1 && reason <= 8) {
        details.riskReasons.append(static_cast<RunToolApprovalRiskReason>(reason - 1));
      }
    }
    if (t.has_review()) {
      details.review = reviewOf(t.review());
    }
    out.toolExecution = std::move(details);
  }
  if (a.has_lifecycle_hook()) {
    const auto& h = a.lifecycle_hook();
    RunLifecycleHookApprovalDetails details;
    details.invocationId = fromStd(h.invocation_id());
    details.hookId = fromStd(h.hook_id());
    details.handlerId = fromStd(h.handler_id());
    details.eventKind = hookEventKind(h.event_kind());
    details.requiredAccesses = copiesOf(h.required_accesses());
    if (h.has_review()) {
      details.review = reviewOf(h.review());
    }
    out.lifecycleHook = std::move(details);
  }
  if (a.has_file_changes()) {
    const auto& f = a.file_changes();
    // Only the hash, the accesses and the number of files are taken over; the accesses stay
    // serialized.
    out.fileChanges =
        RunFileChangesApprovalDetails{bytes(f.review_sha256()), copiesOf(f.required_accesses()), f.total_files()};
  }
  if (a.has_connector_action()) {
    const auto& c = a.connector_action();
    RunConnectorActionApprovalDetails details;
    details.actionId = fromStd(c.action_id());
    details.actionSha256 = bytes(c.action_sha256());
    details.integrationId = fromStd(c.integration_id());
    // Kind and operation are also taken over unchecked, so code that switches on them needs a
    // default branch.
    details.kind = c.kind();
    details.operation = c.operation();
    // There is no presence check here, so an unset target is copied as a default message and
    // target is assigned either way.
    details.target = copyOf(c.target());
    details.accountRevision = c.account_revision();
    details.capabilitySha256 = bytes(c.capability_sha256());
    details.permissionProfileRevision = c.permission_profile_revision();
    details.permissionProfileSha256 = bytes(c.permission_profile_sha256());
    out.connectorAction = std::move(details);
  }
  if (a.has_mcp_elicitation()) {
    const auto& m = a.mcp_elicitation();
    out.mcpElicitation = MCPElicitationContext{inOrder<MCPElicitationMode>(m.mode(), 2), fromStd(m.server_id()),
                                               fromStd(m.message()), fromStd(m.authentication_url())};
  }
  // Only the action that continues without an answer sets a timeout. For a different action
  // autoResolveAfter keeps its constructed value, even when timeout_ms was sent, so that number is
  // not mistaken for permission to go on.
  if (a.has_auto_resolution() &&
      a.auto_resolution().action() == llm_pb::USER_QUESTION_AUTO_RESOLUTION_ACTION_CONTINUE_WITHOUT_ANSWER) {
    out.autoResolveAfter = std::chrono::milliseconds(static_cast<qint64>(a.auto_resolution().timeout_ms()));
  }
  if (a.has_created_at()) {
    out.createdAt = dateTimeOf(a.created_at());
  }
  return out;
}

RunPlan mapRunPlan(const llm_pb::GetRunPlanGraphResponse& response) {
  // Without a revision there is nothing to attach attempts to, so any in the response are ignored
  // and the empty plan is returned.
  if (!response.has_revision()) {
    return RunPlan::empty();
  }
  const auto& r = response.revision();
  RunPlan plan;
  plan.runId = fromStd(r.run_id());
  plan.revision = static_cast<qint64>(r.revision());
  plan.rationale = fromStd(r.rationale());
  plan.source = inOrder<RunPlanRevisionSource>(r.source(), 12);
  for (const auto& node : r.graph().nodes()) {
    // A node without an assignment reads kind 0 from the default message. The fields are
    // positional, so two of the three leading strings could be swapped without a compile error.
    plan.nodes.append(RunPlanNode{fromStd(node.node_id()), fromStd(node.title()), fromStd(node.user_visible_summary()),
                                  inOrder<RunPlanNodeStatus>(node.status(), 15),
                                  inOrder<RunPlanAssigneeKind>(node.assignment().kind(), 7), node.display_order()});
  }
  // The sort is stable so that nodes sharing a display order keep their wire order and do not
  // change places between refreshes: A(2), B(1), C(2) becomes B, A, C.
  std::stable_sort(plan.nodes.begin(), plan.nodes.end(),
                   [](const RunPlanNode& a, const RunPlanNode& b) { return a.displayOrder < b.displayOrder; });
  // Attempts come from the response, not from the revision, and stay in wire order. They are tied
  // to nodes only by node id, and no check is made that the node is in this graph.
  for (const auto& attempt : response.attempts()) {
    plan.attempts.append(RunPlanAttempt{fromStd(attempt.node_id()),
                                        inOrder<RunPlanAttemptOutcome>(attempt.outcome(), 5),
                                        fromStd(attempt.result_summary())});
  }
  plan.authorKind = inOrder<RunPlanRevisionAuthorKind>(r.author().kind(), 7);
  // Filled in even for a revision without a reconciliation, so test its status rather than its
  // presence.
  plan.reconciliation = reconciliationOf(r.reconciliation());
  return plan;
}

// The light form of a revision, without run id, nodes or attempts. The upper limits for source and
// author kind repeat those in mapRunPlan, so raise them in both places, or the same revision will
// read differently in a list and when opened.
RunPlanRevisionSummary mapRunPlanRevisionSummary(const llm_pb::RunPlanRevision& r) {
  return RunPlanRevisionSummary{static_cast<qint64>(r.revision()), inOrder<RunPlanRevisionSource>(r.source(), 12),
                                inOrder<RunPlanRevisionAuthorKind>(r.author().kind(), 7), fromStd(r.rationale()),
                                reconciliationOf(r.reconciliation())};
}

RunWorkspace mapRunWorkspace(const llm_pb::GetRunWorkspaceResponse& response) {
  RunWorkspace workspace;
  // A response without a run leaves workspace.run as constructed, while the lists below are still
  // filled.
  if (response.has_run()) {
    workspace.run = mapRunInfo(response.run());
  }
  for (const auto& call : response.tool_calls()) {
    workspace.toolCalls.append(mapRunToolCall(call));
  }
  for (const auto& subAgent : response.sub_agents()) {
    workspace.subAgents.append(mapRunSubAgent(subAgent));
  }
  for (const auto& artifact : response.artifacts()) {
    workspace.artifacts.append(mapRunArtifact(artifact));
  }
  // Approvals are passed on whatever their status, so choosing the ones still waiting is left to
  // the reader.
  for (const auto& approval : response.approvals()) {
    workspace.approvals.append(mapRunApproval(approval));
  }
  // When the message has no context window, contextWindow is not assigned, which keeps "not
  // reported" apart from a window whose counts are zero.
  if (response.has_context_window()) {
    const auto& w = response.context_window();
    RunContextWindow window;
    window.metadataSource = inOrder<RunContextWindowMetadataSource>(w.metadata_source(), 2);
    window.modelContextWindow = w.model_context_window();
    window.estimatedHistoryTokens = w.estimated_history_tokens();
    window.autoCompactLimit = w.auto_compact_limit();
    window.preparedHistoryLimit = w.prepared_history_limit();
    window.recentHistoryTarget = w.recent_history_target();
    window.compressionRecommended = w.compression_recommended();
    window.windowId = fromStd(w.window_id());
    window.previousWindowId = fromStd(w.previous_window_id());
    window.lifecycle = inOrder<RunContextWindowLifecycle>(w.lifecycle(), 3);
    workspace.contextWindow = window;
  }
  return workspace;
}

// The totals are the message's own and are not summed from the lines, so they remain as reported
// even if the lines do not account for them.
RunCostSummary mapRunCostSummary(const llm_pb::RunCostSummary& s) {
  RunCostSummary out;
  out.runId = fromStd(s.run_id());
  for (const auto& line : s.lines()) {
    out.lines.append(costLineOf(line));
  }
  out.reservedAmount = s.reserved_amount();
  out.committedAmount = s.committed_amount();
  out.releasedAmount = s.released_amount();
  out.uncollectedAmount = s.uncollected_amount();
  out.settlementState = inOrder<RunCostSettlementState>(s.settlement_status(), 5);
  return out;
}

RunRuntimeMetricsSummary mapRunRuntimeMetricsSummary(const llm_pb::RunRuntimeMetricsSummary& s) {
  // Gives unsigned 64-bit counters the signed type of the model in one place. Several counts that
  // timingOf assigns directly go through it here, as these fields cover a number of runs instead
  // of one.
  const auto n = [](std::uint64_t v) { return static_cast<qint64>(v); };
  RunRuntimeMetricsSummary out;
  out.threadId = fromStd(s.thread_id());
  out.maxRuns = s.max_runs();
  out.runCount = s.run_count();
  out.totalDurationMs = n(s.total_duration_ms());
  // The average arrives ready-made. The sample count beside it shows how many runs it rests on,
  // which runCount alone does not tell.
  out.averageTimeToFirstOutputMs = n(s.average_time_to_first_output_ms());
  out.timeToFirstOutputSampleCount = s.time_to_first_output_sample_count();
  out.promptTokenCount = n(s.prompt_token_count());
  out.completionTokenCount = n(s.completion_token_count());
  out.totalTokenCount = n(s.total_token_count());
  out.modelRequestCount = n(s.model_request_count());
  out.modelRetryCount = n(s.model_retry_count());
  out.modelRecoveryCount = n(s.model_recovery_count());
  out.toolCallCount = n(s.tool_call_count());
  out.toolBlockedCount = n(s.tool_blocked_count());
  out.toolFailedCount = n(s.tool_failed_count());
  out.toolReplayedCount = n(s.tool_replayed_count());
  out.sandboxDenialCount = n(s.sandbox_denial_count());
  out.compactionAttemptCount = n(s.compaction_attempt_count());
  out.compactionFailureCount = n(s.compaction_failure_count());
  out.deferredToolActivationCount = n(s.deferred_tool_activation_count());
  // The restart outcomes are four separate counters here, whereas the timing of a single run holds
  // one restartRecoveryDecision.
  out.restartResumedCount = s.restart_resumed_count();
  out.restartCheckpointUnavailableCount = s.restart_checkpoint_unavailable_count();
  out.restartUnsafeToReplayCount = s.restart_unsafe_to_replay_count();
  out.restartSecretInputRequiredCount = s.restart_secret_input_required_count();
  return out;
}

// Six strings in a row are matched by position, so the compiler would not notice two of them
// exchanged; check them against the struct when either side changes. The consumer hash stays raw
// bytes.
SkillSecretInputRequirement mapSkillSecretRequirement(const llm_pb::RunSkillSecretRequirement& r) {
  return SkillSecretInputRequirement{fromStd(r.skill_id()),         fromStd(r.skill_title()),
                                     fromStd(r.dependency_id()),    fromStd(r.key()),
                                     fromStd(r.environment_name()), fromStd(r.script_relative_path()),
                                     bytes(r.consumer_sha256()), r.optional()};
}

}  // namespace features::agent
