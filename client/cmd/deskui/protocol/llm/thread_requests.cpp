/*
 * Builds the requests for thread calls from Qt values, one new message per call and without shared
 * state. Builders that take an expected version also take a request id, both supplied by the
 * caller, so a repeated attempt can be sent with the same values. Page sizes and some flags are
 * fixed here and cannot be chosen by callers. Apart from one clamped sequence number, arguments
 * are passed on as given, without checks.
 */
#include "protocol/llm/thread_requests.h"

#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

llm_pb::CreateThreadRequest createThreadRequest(const QString& requestId, const QString& projectId,
                                                const QString& title) {
  llm_pb::CreateThreadRequest request;
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(projectId));
  request.set_title(toStd(title));
  // Kind and relation are fixed, so this builder asks only for user threads at the root; forks
  // have their own request.
  request.set_kind(llm_pb::THREAD_KIND_USER);
  request.set_relation_kind(llm_pb::THREAD_RELATION_KIND_ROOT);
  return request;
}

llm_pb::GetThreadRequest getThreadRequest(const QString& threadId) {
  llm_pb::GetThreadRequest request;
  request.set_thread_id(toStd(threadId));
  return request;
}

llm_pb::ListThreadsRequest listThreadsRequest(const QString& projectId, const QString& pageToken,
                                              llm_pb::ThreadLifecycleFilter lifecycleFilter) {
  llm_pb::ListThreadsRequest request;
  request.set_project_id(toStd(projectId));
  // Fixed, which leaves lifecycleFilter as the caller's one say over the states listed.
  request.set_include_archived(false);
  request.set_page_size(kThreadPageSize);
  request.set_page_token(toStd(pageToken));
  request.set_lifecycle_filter(lifecycleFilter);
  return request;
}

// The filter is fixed to active threads and no page size or token is set, unlike in
// listThreadsRequest.
llm_pb::ListThreadTreeRequest listThreadTreeRequest(const QString& projectId) {
  llm_pb::ListThreadTreeRequest request;
  request.set_project_id(toStd(projectId));
  request.set_lifecycle_filter(llm_pb::THREAD_LIFECYCLE_FILTER_ACTIVE);
  return request;
}

llm_pb::GetThreadAncestryRequest getThreadAncestryRequest(const QString& threadId) {
  llm_pb::GetThreadAncestryRequest request;
  request.set_thread_id(toStd(threadId));
  return request;
}

// Carries no expected version of the source thread, unlike updateThreadRequest. The title is sent
// even when it is empty.
llm_pb::ForkThreadRequest forkThreadRequest(const QString& requestId, const QString& sourceThreadId,
                                            const QString& throughMessageId, const QString& title) {
  llm_pb::ForkThreadRequest request;
  request.set_request_id(toStd(requestId));
  request.set_source_thread_id(toStd(sourceThreadId));
  request.set_through_message_id(toStd(throughMessageId));
  request.set_title(toStd(title));
  return request;
}

// Changes one setting per request, because the variant holds one alternative at a time; a new
// title and a new memory mode take two requests. Here the thread id comes before the request id,
// the reverse of the other builders that take both. As both are QString, swapped arguments still
// compile.
llm_pb::UpdateThreadRequest updateThreadRequest(const QString& threadId, const QString& requestId,
                                                std::int64_t expectedVersion, const ThreadSettingChange& change) {
  llm_pb::UpdateThreadRequest request;
  request.set_thread_id(toStd(threadId));
  request.set_request_id(toStd(requestId));
  request.set_expected_version(expectedVersion);
  // One overload per kind of setting, chosen by type. A variant alternative that no overload
  // accepts does not compile, so a new kind of setting needs its own overload here.
  struct Apply {
    // Refers to the message being built, so the overloads write straight into it; they can still
    // be const, since the reference itself does not change.
    llm_pb::UpdateThreadRequest& request;
    void operator()(const QString& title) const { request.set_title(toStd(title)); }
    void operator()(llm_pb::ThreadMemoryMode mode) const { request.set_memory_mode(mode); }
    void operator()(llm_pb::ThreadToolApprovalPolicy policy) const { request.set_tool_approval_policy(policy); }
    void operator()(const llm_pb::AgentPermissionProfileRef& profile) const {
      *request.mutable_permission_profile() = profile;
    }
  };
  std::visit(Apply{request}, change);
  return request;
}

// The action alone says what is to happen to the thread; it is not compared with the thread's
// present state here.
llm_pb::MutateThreadLifecycleRequest mutateThreadLifecycleRequest(const QString& requestId, const QString& threadId,
                                                                  std::int64_t expectedVersion,
                                                                  llm_pb::ThreadLifecycleAction action) {
  llm_pb::MutateThreadLifecycleRequest request;
  request.set_request_id(toStd(requestId));
  request.set_thread_id(toStd(threadId));
  request.set_expected_version(expectedVersion);
  request.set_action(action);
  return request;
}

llm_pb::ListThreadMessagesRequest listThreadMessagesRequest(const QString& threadId, const QString& pageToken) {
  llm_pb::ListThreadMessagesRequest request;
  request.set_thread_id(toStd(threadId));
  request.set_page_size(kThreadMessagePageSize);
  // With an empty token the field is left untouched instead of being set to an empty string, which
  // would differ for a field that tracks presence.
  if (!pageToken.isEmpty()) {
    request.set_page_token(toStd(pageToken));
  }
  return request;
}

llm_pb::ClearThreadMessagesRequest clearThreadMessagesRequest(const QString& requestId, const QString& threadId,
                                                              std::int64_t expectedVersion) {
  llm_pb::ClearThreadMessagesRequest request;
  request.set_request_id(toStd(requestId));
  request.set_thread_id(toStd(threadId));
  request.set_expected_version(expectedVersion);
  // Set without condition, so the request itself states the confirmation. A caller that needs the
  // user's consent must get it before building this.
  request.set_confirmed(true);
  return request;
}

llm_pb::PurgeThreadRequest purgeThreadRequest(const QString& requestId, const QString& threadId,
                                              std::int64_t expectedVersion, llm_pb::ThreadPurgeScope scope) {
  llm_pb::PurgeThreadRequest request;
  request.set_request_id(toStd(requestId));
  request.set_thread_id(toStd(threadId));
  request.set_expected_version(expectedVersion);
  // The scope decides how far the purge reaches and has no default here, so the caller must choose
  // it deliberately. As with clearing messages, the confirmation is already included.
  request.set_scope(scope);
  request.set_confirmed(true);
  return request;
}

llm_pb::CompactThreadRequest compactThreadRequest(const QString& requestId, const QString& threadId,
                                                  std::int64_t expectedThreadVersion) {
  llm_pb::CompactThreadRequest request;
  request.set_request_id(toStd(requestId));
  request.set_thread_id(toStd(threadId));
  // This message names the field expected_thread_version, as do the checkpoint requests for retry
  // and restore; the update, lifecycle, clear and purge requests call it expected_version.
  request.set_expected_thread_version(expectedThreadVersion);
  return request;
}

// Expects the id of the checkpoint that failed, not of the last good one. The message has a field
// of its own for it, apart from the checkpoint_id used for preview and restore.
llm_pb::RetryThreadCheckpointRequest retryThreadCheckpointRequest(const QString& requestId, const QString& threadId,
                                                                  const QString& failedCheckpointId,
                                                                  std::int64_t expectedThreadVersion) {
  llm_pb::RetryThreadCheckpointRequest request;
  request.set_request_id(toStd(requestId));
  request.set_thread_id(toStd(threadId));
  request.set_failed_checkpoint_id(toStd(failedCheckpointId));
  request.set_expected_thread_version(expectedThreadVersion);
  return request;
}

llm_pb::ListThreadCheckpointsRequest listThreadCheckpointsRequest(const QString& threadId, const QString& pageToken) {
  llm_pb::ListThreadCheckpointsRequest request;
  request.set_thread_id(toStd(threadId));
  request.set_page_size(kThreadCheckpointPageSize);
  // Set even when empty, unlike in listThreadMessagesRequest.
  request.set_page_token(toStd(pageToken));
  return request;
}

// Needs neither request id nor expected version, in contrast to the restore below, which takes the
// same thread and checkpoint ids.
llm_pb::PreviewThreadCheckpointRestoreRequest previewThreadCheckpointRestoreRequest(const QString& threadId,
                                                                                    const QString& checkpointId) {
  llm_pb::PreviewThreadCheckpointRestoreRequest request;
  request.set_thread_id(toStd(threadId));
  request.set_checkpoint_id(toStd(checkpointId));
  return request;
}

// Guards the restore with two numbers, the thread's version and its history revision. Both are
// std::int64_t and stand side by side, so swapping them compiles; keep to the order of the
// parameters.
llm_pb::RestoreThreadCheckpointRequest restoreThreadCheckpointRequest(const QString& requestId,
                                                                      const QString& threadId,
                                                                      const QString& checkpointId,
                                                                      std::int64_t expectedThreadVersion,
                                                                      std::int64_t expectedHistoryRevision) {
  llm_pb::RestoreThreadCheckpointRequest request;
  request.set_request_id(toStd(requestId));
  request.set_thread_id(toStd(threadId));
  request.set_checkpoint_id(toStd(checkpointId));
  request.set_expected_thread_version(expectedThreadVersion);
  request.set_expected_history_revision(expectedHistoryRevision);
  return request;
}

// Takes a draft with named fields, which keeps its five ids apart although they have the same
// type.
llm_pb::SendAgentMessageRequest sendAgentMessageRequest(const AgentMessageDraft& draft) {
  llm_pb::SendAgentMessageRequest request;
  request.set_request_id(toStd(draft.requestId));
  request.set_source_thread_id(toStd(draft.sourceThreadId));
  request.set_target_thread_id(toStd(draft.targetThreadId));
  request.set_correlation_id(toStd(draft.correlationId));
  // Set even when the draft has no message to reply to; the field is then empty.
  request.set_reply_to_message_id(toStd(draft.replyToMessageId));
  request.set_kind(draft.kind);
  request.set_content(toStd(draft.content));
  request.set_trigger_turn(draft.triggerTurn);
  // The version belongs to the thread that receives the message, not to the one that sends it.
  request.set_expected_target_version(draft.expectedTargetVersion);
  return request;
}

// The two flags are sent independently, so both can be set at once. They are adjacent bools after
// the page token, so check their order at the call.
llm_pb::ListThreadCollaborationRequest listThreadCollaborationRequest(const QString& threadId,
                                                                      llm_pb::AgentMessageDirection direction,
                                                                      const QString& pageToken, bool unreadOnly,
                                                                      bool needsAttentionOnly) {
  llm_pb::ListThreadCollaborationRequest request;
  request.set_thread_id(toStd(threadId));
  request.set_direction(direction);
  request.set_page_size(kCollaborationPageSize);
  request.set_page_token(toStd(pageToken));
  request.set_unread_only(unreadOnly);
  request.set_needs_attention_only(needsAttentionOnly);
  return request;
}

llm_pb::MarkAgentMessagesReadRequest markAgentMessagesReadRequest(const QString& threadId,
                                                                  const QStringList& messageIds) {
  llm_pb::MarkAgentMessagesReadRequest request;
  request.set_thread_id(toStd(threadId));
  // Ids keep their order and duplicates are not removed; an empty list gives a request that names
  // the thread and no messages.
  for (const auto& id : messageIds) {
    request.add_message_ids(toStd(id));
  }
  return request;
}

llm_pb::WatchThreadCollaborationRequest watchThreadCollaborationRequest(const QString& threadId,
                                                                        std::int64_t afterActivitySequence) {
  llm_pb::WatchThreadCollaborationRequest request;
  request.set_thread_id(toStd(threadId));
  // Fixed to both directions, whereas the list request lets the caller choose; a caller interested
  // in one direction has to filter what arrives.
  request.set_direction(llm_pb::AGENT_MESSAGE_DIRECTION_ALL);
  // A negative start is raised to 0 and other values pass unchanged: -1 becomes 0, 42 stays 42.
  request.set_after_activity_sequence(afterActivitySequence < 0 ? 0 : afterActivitySequence);
  return request;
}

}  // namespace protocol::llm
