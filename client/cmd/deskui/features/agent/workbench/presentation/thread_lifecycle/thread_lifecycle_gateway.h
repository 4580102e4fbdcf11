#pragma once

// What the task manager needs of the node agent beyond the thread branch controller: a
// project's threads in one lifecycle view and the purge of a deleted thread. The default reaches
// the agent runtime gateway; tests give a fake.

#include "core/state/state.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace features::agent {

enum class ThreadLifecycleFilter { active, archived, deleted };
enum class ThreadPurgeScope { currentOnly = 1, subtree = 2 };
enum class ThreadPurgeStatus { unspecified, completed, blocked, partial };

class ThreadLifecycleGateway {
 public:
  virtual ~ThreadLifecycleGateway() = default;
  // Every page, in the node agent's order.
  virtual QCoro::Task<QList<ChatThread>> listProjectThreads(QString projectId, ThreadLifecycleFilter filter) = 0;
  // Always sent as confirmed.
  virtual QCoro::Task<ThreadPurgeStatus> purgeThread(qint64 expectedVersion, QString requestId, ThreadPurgeScope scope,
                                                     QString threadId) = 0;
};

// Defined by the project list's data part.
[[nodiscard]] std::shared_ptr<ThreadLifecycleGateway> processThreadLifecycleGateway();

extern const core::state::Provider<std::shared_ptr<ThreadLifecycleGateway>> threadLifecycleGatewayProvider;

}  // namespace features::agent
