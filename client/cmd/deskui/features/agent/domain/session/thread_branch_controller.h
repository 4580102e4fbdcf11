#pragma once

// Every change of which thread the chat shows, and of a thread's existence, goes through the
// thread branch controller. Mutations reuse their request id until the node agent accepted them,
// so a retry after a lost answer repeats the same request. A lifecycle action the node agent
// committed but whose local follow-up failed stays in the pending ledger, from which only the
// local half is retried.

#include "core/state/state.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

enum class ThreadSelectionResult { selected, invalidIdentity, projectUnavailable };
enum class ThreadLifecycleReconciliation { reconciled, pending };

[[nodiscard]] QString threadSelectionResultName(ThreadSelectionResult result);

struct ThreadLifecycleMutationResult final {
  ThreadLifecycleReconciliation reconciliation = ThreadLifecycleReconciliation::reconciled;

  bool operator==(const ThreadLifecycleMutationResult&) const = default;
};

// The thread id, U+0000 and the action number in decimal.
[[nodiscard]] QString threadLifecycleKey(const QString& threadId, ThreadLifecycleAction action);

struct ThreadLifecyclePendingReconciliation final {
  ChatThread thread;  // as the caller passed it, before the action
  ThreadLifecycleAction action = ThreadLifecycleAction::unspecified;
  QString replacementTitle;
  int committedSequence = 0;

  [[nodiscard]] QString identity() const { return threadLifecycleKey(thread.threadId, action); }
  bool operator==(const ThreadLifecyclePendingReconciliation&) const = default;
};

// The ledger, in the order its entries were first put.
struct ThreadLifecyclePendingReconciliations final {
  QList<ThreadLifecyclePendingReconciliation> entries;

  [[nodiscard]] const ThreadLifecyclePendingReconciliation* find(const QString& identity) const;
  bool operator==(const ThreadLifecyclePendingReconciliations&) const = default;
};

class ThreadLifecyclePendingReconciliationsNotifier final
    : public core::state::Notifier<ThreadLifecyclePendingReconciliations> {
 public:
  ThreadLifecyclePendingReconciliations build() override { return {}; }
  // Replaces an entry with the same identity in place.
  void put(const ThreadLifecyclePendingReconciliation& reconciliation);
  // Publishes only when the entry existed.
  void remove(const QString& identity);
  // Every put publishes, also an equal replacement.
  [[nodiscard]] bool updateShouldNotify(const ThreadLifecyclePendingReconciliations&,
                                        const ThreadLifecyclePendingReconciliations&) const override {
    return true;
  }
};

extern const core::state::NotifierProvider<ThreadLifecyclePendingReconciliationsNotifier>
    threadLifecyclePendingReconciliationsProvider;

// The project with the thread shown: its id and counters, its update time (now without one) and
// its last message time when it has one.
[[nodiscard]] ChatProject withAppliedThread(const ChatProject& project, const ChatThread& thread);

// State: busy. While busy the four guarded operations answer none at once; selection and the
// ledger are not guarded.
class ThreadBranchController final : public core::state::Notifier<bool> {
 public:
  bool build() override { return false; }

  QCoro::Task<std::optional<ChatProject>> createRootThread(ChatProject project, QString title);
  // Synchronous and makes no call.
  ThreadSelectionResult selectThread(const QString& projectId, const ChatThread& thread);
  // The current project after the fork; none when the selection changed while the fork was in flight.
  QCoro::Task<std::optional<ChatProject>> forkCurrentThreadAtMessage(QString messageId);
  QCoro::Task<std::optional<ChatThread>> renameThread(ChatThread thread, QString title);
  QCoro::Task<std::optional<ThreadLifecycleMutationResult>> mutateLifecycle(ChatThread thread,
                                                                            ThreadLifecycleAction action,
                                                                            QString replacementTitle);
  // None unless the ledger still holds this entry with the same committed sequence.
  QCoro::Task<std::optional<ThreadLifecycleMutationResult>> retryLifecycleReconciliation(
      ThreadLifecyclePendingReconciliation reconciliation);

 private:
  struct CommittedMutation {
    ChatThread thread;
    int sequence = 0;
  };
  // One id per key until dropped.
  class RequestIds final {
   public:
    [[nodiscard]] QString take(const QString& key);
    void drop(const QString& key) { ids_.remove(key); }

   private:
    QHash<QString, QString> ids_;
  };

  QCoro::Task<> selectReplacementIfCurrent(ChatThread thread, int committedSequence, QString replacementTitle);
  void invalidateThreadViewsOf(const QString& projectId);
  [[nodiscard]] ChatSessionGateways gateways();
  [[nodiscard]] std::optional<ChatProject> currentProject();

  RequestIds rootThreadRequestIds_;
  RequestIds forkRequestIds_;
  RequestIds lifecycleRequestIds_;
  RequestIds replacementRequestIds_;
  QHash<QString, CommittedMutation> committed_;
  int sequence_ = 0;
};

extern const core::state::NotifierProvider<ThreadBranchController> threadBranchControllerProvider;

}  // namespace features::agent
