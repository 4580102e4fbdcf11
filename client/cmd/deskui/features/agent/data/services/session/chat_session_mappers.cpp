/*
 * Turns wire projects, threads and stored messages into the chat session's domain types, field by
 * field and without calling the agent. The public mappers lean on small helpers for settings,
 * agent configuration, workspace and times, and on the runtime mappers for artifacts, plans,
 * references and failures. Much of the work is deciding what an absent or zero wire value means:
 * some get a default, some leave the domain field as constructed, and some decide whether a
 * message appears at all. Nothing is cached; the one outside input is the clock, read when a
 * creation or update time is missing.
 */
#include "features/agent/data/services/session/chat_session_mappers.h"

#include "core/async/clock.h"
#include "features/agent/data/services/runtime/llm_run_mappers.h"
#include "features/agent/data/services/runtime/llm_stream_mappers.h"
#include "features/agent/data/services/runtime/stream_failure_mapper.h"
#include "features/agent/domain/utils/message_sanitizer.h"
#include "protocol/common/wire.h"

namespace features::agent {
namespace {

using protocol::common::fromStd;

QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& values) {
  QStringList out;
  out.reserve(values.size());
  for (const std::string& value : values) out.append(fromStd(value));
  return out;
}

// A missing time becomes the current local time, so mapping the same message twice can give two
// different values. Callers that must tell "no time" apart check presence themselves, as is done
// for lastMessageAt.
QDateTime timeOr(bool present, const google::protobuf::Timestamp& timestamp) {
  return present ? dateTimeOf(timestamp) : core::async::clock().now().toLocalTime();
}

// Zero counts as not set for every field except frequencyPenalty, where it passes through as a
// real value. A wire temperature of 0 thus becomes 0.7, and max_tokens of 0 becomes 4096.
ProjectSettings mapSettings(const llm_pb::ProjectSettings& s) {
  ProjectSettings out;
  out.temperature = s.temperature() == 0 ? 0.7 : static_cast<double>(s.temperature());
  out.maxTokens = s.max_tokens() == 0 ? 4096 : s.max_tokens();
  out.topP = s.top_p() == 0 ? 1.0 : static_cast<double>(s.top_p());
  out.frequencyPenalty = s.frequency_penalty();
  out.candidateMemoryTtlDays = s.candidate_memory_ttl_days() == 0 ? 30 : static_cast<int>(s.candidate_memory_ttl_days());
  return out;
}

// Only the step limit has a replacement for zero; the other fields are taken as they come.
AgentConfig mapAgentConfig(const llm_pb::AgentConfig& c) {
  return AgentConfig{.maxSteps = c.max_steps() == 0 ? 10 : c.max_steps(),
                     .planningProviderId = fromStd(c.planning_provider_id()),
                     .requireStepApproval = c.require_step_approval(),
                     .summaryStyle = fromStd(c.summary_style()),
                     .codingEnabled = c.coding_enabled()};
}

WorkspaceInfo mapWorkspace(const llm_pb::WorkspaceInfo& w) {
  WorkspaceInfo out;
  out.path = fromStd(w.path());
  out.gitEnabled = w.git_enabled();
  out.gitState = workspaceGitStateFromWire(w.git_state());
  out.currentBranch = fromStd(w.current_branch());
  out.headCommit = fromStd(w.head_commit());
  out.changedFiles = w.changed_files();
  out.ownership = workspaceOwnershipFromWire(w.ownership());
  // Without a failure the code keeps its initial value. Codes 0 and 1 are replaced by the internal
  // error code, while any other, say 42, is passed on unchanged.
  if (w.has_failure()) {
    const int code = w.failure().code();
    out.failureCode = (code == 0 || code == 1) ? kInternalErrorCode : code;
  }
  return out;
}

// Used for a message in error status whose failure yields nothing from the stream mapper, so that
// an error entry always has a failure to show. It offers no retry.
AgentFailureInfo runFailureDefault() {
  return {.code = kInternalErrorCode,
          .origin = AgentFailureOrigin::orchestration,
          .recoveryAction = AgentRecoveryAction::contactSupport,
          .retryable = false};
}

}  // namespace

ChatProject mapProtoProject(const llm_pb::Project& p, const QString& threadId) {
  ChatProject out;
  out.id = fromStd(p.project_id());
  out.kind = projectKindFromWire(p.kind());
  out.threadId = threadId;
  // The raw title is kept apart from the shown one: an empty title is displayed as the default,
  // but isDefaultTitle is judged on what the wire really held.
  const QString title = fromStd(p.title());
  out.title = title.isEmpty() ? QString::fromUtf8(kDefaultProjectTitle) : title;
  out.isDefaultTitle = ChatProject::titleIsDefault(title);
  out.providerId = fromStd(p.provider_id());
  out.systemPrompt = fromStd(p.system_prompt());
  out.createdAt = timeOr(p.has_created_at(), p.created_at());
  out.updatedAt = timeOr(p.has_updated_at(), p.updated_at());
  if (p.has_last_message_at()) out.lastMessageAt = dateTimeOf(p.last_message_at());
  out.messageCount = p.message_count();
  out.totalTokens = p.total_tokens();
  out.isPinned = p.is_pinned();
  out.isArchived = p.is_archived();
  // An absent submessage leaves the defaults of ChatProject in place. The zero replacements in
  // mapSettings and mapAgentConfig apply only when the submessage is present.
  if (p.has_workspace()) out.workspace = mapWorkspace(p.workspace());
  if (p.has_settings()) out.settings = mapSettings(p.settings());
  out.agentMode = agentModeFromWire(p.agent_mode());
  if (p.has_agent_config()) out.agentConfig = mapAgentConfig(p.agent_config());
  if (p.has_approval_reviewer()) {
    out.approvalReviewer = ApprovalReviewerConfig{.mode = approvalReviewerModeFromWire(p.approval_reviewer().mode()),
                                                  .providerId = fromStd(p.approval_reviewer().provider_id())};
  }
  out.selectedToolIds = texts(p.selected_tool_ids());
  out.selectedSkillIds = texts(p.selected_skill_ids());
  return out;
}

// Unlike a project, a thread gets no substitute for a missing time or title: absent times stay as
// constructed and an empty title stays empty.
ChatThread mapProtoThread(const llm_pb::Thread& t) {
  ChatThread out;
  out.threadId = fromStd(t.thread_id());
  out.projectId = fromStd(t.project_id());
  out.parentThreadId = fromStd(t.parent_thread_id());
  out.isUserThread = t.kind() == llm_pb::THREAD_KIND_USER;
  out.title = fromStd(t.title());
  out.version = t.version();
  out.messageCount = t.message_count();
  out.totalTokens = t.total_tokens();
  if (t.has_last_message_at()) out.lastMessageAt = dateTimeOf(t.last_message_at());
  if (t.has_updated_at()) out.updatedAt = dateTimeOf(t.updated_at());
  // The default branch also takes values this build does not know, since proto3 enums are open;
  // the same holds for the run status below.
  switch (t.lifecycle_state()) {
    case llm_pb::THREAD_LIFECYCLE_STATE_ACTIVE:
      out.lifecycle = ThreadLifecycle::active;
      break;
    case llm_pb::THREAD_LIFECYCLE_STATE_ARCHIVED:
      out.lifecycle = ThreadLifecycle::archived;
      break;
    case llm_pb::THREAD_LIFECYCLE_STATE_DELETED:
      out.lifecycle = ThreadLifecycle::deleted;
      break;
    default:
      out.lifecycle = ThreadLifecycle::unspecified;
  }
  out.isPinned = t.is_pinned();
  if (t.has_pinned_at()) out.pinnedAt = dateTimeOf(t.pinned_at());
  switch (t.status()) {
    case llm_pb::THREAD_STATUS_IDLE: out.status = ThreadRunStatus::idle; break;
    case llm_pb::THREAD_STATUS_ACTIVE: out.status = ThreadRunStatus::active; break;
    case llm_pb::THREAD_STATUS_WAITING_USER: out.status = ThreadRunStatus::waitingUser; break;
    case llm_pb::THREAD_STATUS_COMPLETED: out.status = ThreadRunStatus::completed; break;
    case llm_pb::THREAD_STATUS_FAILED: out.status = ThreadRunStatus::failed; break;
    case llm_pb::THREAD_STATUS_CANCELLED: out.status = ThreadRunStatus::cancelled; break;
    default: out.status = ThreadRunStatus::unspecified;
  }
  out.unreadCollaborationCount = t.unread_collaboration_count();
  // Serializes the whole wire message, so fields with no counterpart above are included as well.
  out.encoded = protocol::common::deterministicBytes(t);
  return out;
}

// Reasoning text is not among the inputs, so an assistant message that holds only reasoning is
// hidden.
bool hasVisibleAssistantHistoryPayload(bool hasArtifacts, bool isError, bool hasReferences, const QString& content) {
  return !content.isEmpty() || hasReferences || hasArtifacts || isError;
}

QList<ChatMessage> mapProjectMessage(const llm_pb::Message& m) {
  const MessageRole role = messageRoleFromWire(m.role());
  if (role == MessageRole::tool) return {};
  // Sanitized before the visibility test, so content made up only of hidden markup counts as
  // empty. "answer <tool_calls>x</tool_calls>" becomes "answer".
  const QString content = MessageSanitizer::visibleContent(fromStd(m.content()));
  const MessageStatus status = messageStatusFromWire(m.status());
  // Only assistant messages are tested; a user message with empty content is kept. A plan or
  // sub-agent trace alone does not make a message visible.
  if (role == MessageRole::assistant &&
      !hasVisibleAssistantHistoryPayload(m.artifacts_size() > 0, status == MessageStatus::error,
                                         m.references_size() > 0, content)) {
    return {};
  }
  // Stays unset when there are no attachments, rather than becoming an empty list.
  std::optional<QStringList> names;
  if (m.attachments_size() > 0) {
    names = QStringList();
    for (const auto& attachment : m.attachments()) names->append(fromStd(attachment.name()));
  }
  // Every role starts out as a user turn, so role, streaming flag and status have to be
  // overwritten afterwards.
  ChatMessage out = ChatMessage::userTurn(fromStd(m.message_id()), content, timeOr(m.has_created_at(), m.created_at()), names);
  out.role = role;
  out.providerId = fromStd(m.provider_id());
  out.promptTokens = m.prompt_tokens();
  out.completionTokens = m.completion_tokens();
  // A rating of 0 means not rated and empty feedback means none given, so both stay unset.
  if (m.rating() != 0) out.rating = m.rating();
  if (!m.feedback().empty()) out.feedback = fromStd(m.feedback());
  out.isStreaming = false;
  out.status = status;
  if (status == MessageStatus::error) {
    out.failure = mapStreamFailure(m.failure(), m.has_failure()).value_or(runFailureDefault());
  }
  if (m.references_size() > 0) {
    RAGResultInfo rag;
    for (const auto& reference : m.references()) rag.references.append(mapReferenceChunk(reference));
    out.ragResult = rag;
  }
  // Usage depends on the total alone. With a total of 0 and 4 prompt tokens, promptTokens is 4 but
  // usage stays unset.
  if (m.total_tokens() >= 1) {
    out.usage = UsageInfo{.promptTokens = m.prompt_tokens(),
                          .completionTokens = m.completion_tokens(),
                          .totalTokens = m.total_tokens()};
  }
  for (const auto& artifact : m.artifacts()) out.artifacts.append(mapArtifact(artifact));
  for (const auto& trace : m.sub_agent_traces()) out.subAgentTraces.append(mapSubAgentInfo(trace));
  if (m.has_agent_plan()) out.agentPlan = mapAgentPlan(m.agent_plan());
  out.thinkingContent = fromStd(m.reasoning_content());
  return {out};
}

}  // namespace features::agent
