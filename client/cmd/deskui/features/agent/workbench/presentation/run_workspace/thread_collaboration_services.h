#pragma once

// What the thread collaboration dialog and its activity section read and send, in the client's
// own records: the messages between the threads of one project, their live watch, the mark-read
// and send calls, and the project's threads. The run workspace data library binds them to the
// collaboration and thread gateways; tests override.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/state/state.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace features::agent {

// The node agent's numbers.
enum class AgentMessageKind : int { unspecified = 0, delegation, followUp, progress, result, blocked, cancelRequest, userGuidance };
enum class AgentMessageDirection : int { unspecified = 0, incoming = 1, outgoing = 2, all = 3 };
enum class AgentMessageDeliveryStatus : int { unspecified = 0, pending, delivered, consumed, rejected };
enum class AgentMessageExecutionStatus : int { unspecified = 0, pending, running, waitingUser, completed, failed, cancelled };
enum class AgentMessageReadStatus : int { unspecified = 0, unread = 1, read = 2 };

struct CollaborationMessage final {
  QString messageId;
  QString sourceThreadId;
  QString targetThreadId;
  AgentMessageKind kind = AgentMessageKind::unspecified;
  AgentMessageDeliveryStatus status = AgentMessageDeliveryStatus::unspecified;
  QString content;
  AgentMessageExecutionStatus executionStatus = AgentMessageExecutionStatus::unspecified;
  bool needsAttention = false;
  qint64 activitySequence = 0;
  AgentMessageReadStatus readStatus = AgentMessageReadStatus::unspecified;
  bool operator==(const CollaborationMessage&) const = default;
};

struct CollaborationActivityPage final {
  QList<CollaborationMessage> messages;
  QString nextPageToken;  // empty: no further page
  int totalCount = 0;
  bool operator==(const CollaborationActivityPage&) const = default;
};

struct CollaborationThread final {
  QString threadId;
  QString title;
  bool isAgent = false;
  QString parentThreadId;
  ChatThread chatThread;  // what selecting it as the current thread needs
};

struct ThreadMessageSend final {
  QString content;
  QString correlationId;
  AgentMessageKind kind = AgentMessageKind::userGuidance;
  QString projectId;
  QString replyToMessageId;
  QString requestId;
  QString sourceThreadId;
  QString targetThreadId;
  bool triggerTurn = true;
  bool operator==(const ThreadMessageSend&) const = default;
};

struct ThreadCollaborationServices final {
  std::function<QCoro::Task<CollaborationActivityPage>(AgentMessageDirection direction, bool needsAttentionOnly,
                                                     QString pageToken, QString threadId, bool unreadOnly)>
      list;
  std::function<QCoro::Task<>(QStringList messageIds, QString threadId)> markRead;
  // Messages whose activity sequence is above the cursor, as they happen.
  std::function<core::async::Stream<CollaborationMessage>(const core::connection::StreamKey& key,
                                                          qint64 afterActivitySequence, QString threadId)>
      watch;
  // Trims and checks the texts, and that the target belongs to the project, before sending.
  std::function<QCoro::Task<>(ThreadMessageSend)> send;
  // Every thread of the project that is not archived, in list order.
  std::function<QCoro::Task<QList<CollaborationThread>>(QString projectId)> listProjectThreads;
};

class LLMGrpcService;

[[nodiscard]] ThreadCollaborationServices processThreadCollaborationServices();
// Over one agent runtime wrapper, which outlives what is returned.
[[nodiscard]] ThreadCollaborationServices threadCollaborationServicesOn(LLMGrpcService& service);

extern const core::state::Provider<ThreadCollaborationServices> threadCollaborationServicesProvider;

}  // namespace features::agent
