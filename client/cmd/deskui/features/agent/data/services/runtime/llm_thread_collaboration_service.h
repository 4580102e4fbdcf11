#pragma once

// Messages between the threads of one project: listed, marked read, watched live and sent.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/paging/reopen_policy.h"
#include "vantrel/facade/llm/threads.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;
class LLMGrpcService;

struct ThreadCollaborationPage final {
  QList<llm_pb::AgentMessage> messages;
  QString nextPageToken;
  int totalCount = 0;
};

struct ThreadMessageDraft final {
  QString content;
  QString correlationId;
  llm_pb::AgentMessageKind kind = llm_pb::AGENT_MESSAGE_KIND_UNSPECIFIED;
  QString projectId;
  QString replyToMessageId;
  QString requestId;
  QString sourceThreadId;
  QString targetThreadId;
  bool triggerTurn = false;
};

class ThreadCollaborationGateway {
 public:
  virtual ~ThreadCollaborationGateway() = default;

  virtual QCoro::Task<ThreadCollaborationPage> listThreadCollaboration(llm_pb::AgentMessageDirection direction,
                                                                       bool needsAttentionOnly, QString pageToken,
                                                                       QString threadId, bool unreadOnly) = 0;
  // Answers the thread's unread count afterwards.
  virtual QCoro::Task<int> markAgentMessagesRead(QStringList messageIds, QString threadId) = 0;
  // One call, opened now with the caller's key (its row's): each message once, in activity order
  // after the cursor. Its end, a transient failure (a raw GrpcStatusError) or any other failure (the
  // public failure, logged) ends it; the caller's row opens it again from its cursor.
  [[nodiscard]] virtual core::async::Stream<llm_pb::AgentMessage> watchThreadCollaboration(
      const core::connection::StreamKey& key, std::int64_t afterActivitySequence, QString threadId) = 0;
  // Never crosses projects: the target thread is read first and must belong to projectId.
  virtual QCoro::Task<llm_pb::AgentMessage> sendThreadMessage(ThreadMessageDraft draft) = 0;
};

class ThreadCollaborationGrpcGateway final : public ThreadCollaborationGateway {
 public:
  static constexpr int kMaxReconnects = 5;
  static constexpr std::chrono::milliseconds kReconnectStep{200};
  // The pace of a watch's row: 200, 400, 600, 800 and 1000 ms, then the row ends; a message between
  // failures resets nothing, only a clean stretch of the watch does.
  static constexpr core::paging::ReopenSchedule kReopens{.first = kReconnectStep,
                                                         .step = kReconnectStep,
                                                         .longest = kReconnectStep * kMaxReconnects,
                                                         .maxReopens = kMaxReconnects,
                                                         .cleanStretch = std::chrono::seconds(30)};
  static constexpr std::chrono::seconds kWatchDeadline{10800};

  explicit ThreadCollaborationGrpcGateway(LLMGrpcService& service) : service_(service) {}

  QCoro::Task<ThreadCollaborationPage> listThreadCollaboration(llm_pb::AgentMessageDirection direction,
                                                               bool needsAttentionOnly, QString pageToken,
                                                               QString threadId, bool unreadOnly) override;
  QCoro::Task<int> markAgentMessagesRead(QStringList messageIds, QString threadId) override;
  [[nodiscard]] core::async::Stream<llm_pb::AgentMessage> watchThreadCollaboration(
      const core::connection::StreamKey& key, std::int64_t afterActivitySequence, QString threadId) override;
  QCoro::Task<llm_pb::AgentMessage> sendThreadMessage(ThreadMessageDraft draft) override;

 private:
  LLMGrpcService& service_;
};

}  // namespace features::agent
