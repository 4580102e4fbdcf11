/*
 * Builds the protobuf requests for threads, their messages and checkpoints, and the messages
 * between agents, from Qt strings, versions and enum choices. The functions return the request by
 * value and send nothing; the caller passes the result on. Requests that change something take a
 * request id from the caller, and those that act on existing state often take an expected version
 * as well, while paged lists take a page token. Most inputs are plain parameters, but a settings
 * update takes a variant and an agent message takes a draft struct.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>

#include "vantrel/facade/llm/threads.pb.h"

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

// Values that the client always sends.
inline constexpr std::int32_t kThreadPageSize = 100;
// Equal to kThreadPageSize but a separate constant, so changing one leaves the other page size as
// it is.
inline constexpr std::int32_t kThreadMessagePageSize = 100;
inline constexpr std::int32_t kThreadCheckpointPageSize = 100;
// The tests expect 20 in the collaboration list request, so a change here has to be made there
// too.
inline constexpr std::int32_t kCollaborationPageSize = 20;
// qsizetype is also what QStringList::size() returns, so an id count compares with this limit
// without a sign conversion.
inline constexpr qsizetype kMaxMarkReadIds = 100;

// Always a user thread at the root of its tree.
[[nodiscard]] llm_pb::CreateThreadRequest createThreadRequest(const QString& requestId, const QString& projectId,
                                                              const QString& title);
[[nodiscard]] llm_pb::GetThreadRequest getThreadRequest(const QString& threadId);
// includeArchived false and page size 100; an empty token asks for the first page.
[[nodiscard]] llm_pb::ListThreadsRequest listThreadsRequest(
    const QString& projectId, const QString& pageToken,
    llm_pb::ThreadLifecycleFilter lifecycleFilter = llm_pb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED);
// Active threads only.
[[nodiscard]] llm_pb::ListThreadTreeRequest listThreadTreeRequest(const QString& projectId);
[[nodiscard]] llm_pb::GetThreadAncestryRequest getThreadAncestryRequest(const QString& threadId);
[[nodiscard]] llm_pb::ForkThreadRequest forkThreadRequest(const QString& requestId, const QString& sourceThreadId,
                                                          const QString& throughMessageId, const QString& title);

// The one setting that an update changes; the request carries nothing else.
using ThreadSettingChange = std::variant<QString /* title */, llm_pb::ThreadMemoryMode,
                                         llm_pb::ThreadToolApprovalPolicy, llm_pb::AgentPermissionProfileRef>;
// The alternative held in change selects the field that is set, so QString("New") gives a request
// with both ids, the version and the title. Here the thread id comes before the request id, the
// reverse of the other changing requests; both are QString, so a swap still compiles.
[[nodiscard]] llm_pb::UpdateThreadRequest updateThreadRequest(const QString& threadId, const QString& requestId,
                                                              std::int64_t expectedVersion,
                                                              const ThreadSettingChange& change);
[[nodiscard]] llm_pb::MutateThreadLifecycleRequest mutateThreadLifecycleRequest(const QString& requestId,
                                                                                const QString& threadId,
                                                                                std::int64_t expectedVersion,
                                                                                llm_pb::ThreadLifecycleAction action);

// The token only when the caller has one.
[[nodiscard]] llm_pb::ListThreadMessagesRequest listThreadMessagesRequest(const QString& threadId,
                                                                          const QString& pageToken = {});
// Confirmed by the user: the client only sends these after asking.
[[nodiscard]] llm_pb::ClearThreadMessagesRequest clearThreadMessagesRequest(const QString& requestId,
                                                                            const QString& threadId,
                                                                            std::int64_t expectedVersion);
// Marked as confirmed just like the clear request, so call it only after the user has agreed. The
// scope has no default: each caller has to state how far the purge reaches.
[[nodiscard]] llm_pb::PurgeThreadRequest purgeThreadRequest(const QString& requestId, const QString& threadId,
                                                            std::int64_t expectedVersion,
                                                            llm_pb::ThreadPurgeScope scope);

[[nodiscard]] llm_pb::CompactThreadRequest compactThreadRequest(const QString& requestId, const QString& threadId,
                                                                std::int64_t expectedThreadVersion);
[[nodiscard]] llm_pb::RetryThreadCheckpointRequest retryThreadCheckpointRequest(const QString& requestId,
                                                                                const QString& threadId,
                                                                                const QString& failedCheckpointId,
                                                                                std::int64_t expectedThreadVersion);
// Unlike listThreadMessagesRequest, the token has no default here, so a caller without one passes
// an empty string.
[[nodiscard]] llm_pb::ListThreadCheckpointsRequest listThreadCheckpointsRequest(const QString& threadId,
                                                                                const QString& pageToken);
// Takes neither a request id nor a version, whereas the restore below needs both and a history
// revision too.
[[nodiscard]] llm_pb::PreviewThreadCheckpointRestoreRequest previewThreadCheckpointRestoreRequest(
    const QString& threadId, const QString& checkpointId);
// The two expected numbers are different values of the same type side by side, so swapped
// arguments compile unnoticed.
[[nodiscard]] llm_pb::RestoreThreadCheckpointRequest restoreThreadCheckpointRequest(
    const QString& requestId, const QString& threadId, const QString& checkpointId, std::int64_t expectedThreadVersion,
    std::int64_t expectedHistoryRevision);

// Names the inputs of sendAgentMessageRequest, which would otherwise be a long run of strings that
// are easy to mix up. It is an aggregate that the tests fill by position, so reordering the string
// members would change their meaning without a compile error.
struct AgentMessageDraft final {
  QString requestId;
  QString sourceThreadId;
  QString targetThreadId;
  // When empty, this and replyToMessageId leave no bytes in the encoded request.
  QString correlationId;
  QString replyToMessageId;
  llm_pb::AgentMessageKind kind = llm_pb::AGENT_MESSAGE_KIND_UNSPECIFIED;
  QString content;
  bool triggerTurn = false;
  // Applies to the target thread; the draft holds no version for the source thread.
  std::int64_t expectedTargetVersion = 0;
};
[[nodiscard]] llm_pb::SendAgentMessageRequest sendAgentMessageRequest(const AgentMessageDraft& draft);

// The two flags are adjacent bools: passing false, true asks for entries that need attention,
// whether or not they are unread.
[[nodiscard]] llm_pb::ListThreadCollaborationRequest listThreadCollaborationRequest(
    const QString& threadId, llm_pb::AgentMessageDirection direction, const QString& pageToken, bool unreadOnly,
    bool needsAttentionOnly);
// Keeps the caller's order.
[[nodiscard]] llm_pb::MarkAgentMessagesReadRequest markAgentMessagesReadRequest(const QString& threadId,
                                                                                const QStringList& messageIds);
// Always both directions.
[[nodiscard]] llm_pb::WatchThreadCollaborationRequest watchThreadCollaborationRequest(
    const QString& threadId, std::int64_t afterActivitySequence);

}  // namespace protocol::llm
