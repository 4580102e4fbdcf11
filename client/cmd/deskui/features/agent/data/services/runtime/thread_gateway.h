/*
 * Declares the abstract, coroutine-based access to threads, with request structs for the changes
 * that need several values of the same type. Most changes pass the version the caller expects, and
 * many a request id as well. Arguments are taken by value because a coroutine may run on after the
 * caller's own variables are gone; keep it so in new operations.
 */
#pragma once

// How the chat session state, the sidebar and the checkpoint and lifecycle dialogs reach the
// node agent's threads. The operations return the thread service's messages unchanged; callers
// turn them into screen state.

#include "vantrel/facade/llm/threads.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

// Filled with designated initialisers by the chat thread gateway, and C++ wants those in
// declaration order: moving a field here breaks that code. The action starts as unspecified, so
// the caller has to choose one.
struct ThreadLifecycleMutation final {
  llm_pb::ThreadLifecycleAction action = llm_pb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED;
  std::int64_t expectedVersion = 0;
  QString requestId;
  QString threadId;
};

// All four fields are strings, so passing them by name keeps the ids from being swapped unnoticed.
struct ThreadForkRequest final {
  QString requestId;
  QString sourceThreadId;
  QString throughMessageId;
  QString title;  // may be empty
};

// Holds two separate expectations, the history revision and the thread version. Both are 64-bit
// integers, so the compiler won't notice if they are exchanged.
struct ThreadCheckpointRestore final {
  QString checkpointId;
  std::int64_t expectedHistoryRevision = 0;
  std::int64_t expectedThreadVersion = 0;
  QString requestId;
  QString threadId;
};

// Unlike a restore, this names the failed checkpoint and carries no history revision.
struct ThreadCheckpointRetry final {
  std::int64_t expectedThreadVersion = 0;
  QString failedCheckpointId;
  QString requestId;
  QString threadId;
};

// The scope starts as unspecified; the caller has to set it.
struct ThreadPurge final {
  std::int64_t expectedVersion = 0;
  QString requestId;
  llm_pb::ThreadPurgeScope scope = llm_pb::THREAD_PURGE_SCOPE_UNSPECIFIED;
  QString threadId;
};

class ThreadGateway {
 public:
  // Lets an implementation be destroyed through a pointer to this interface.
  virtual ~ThreadGateway() = default;

  // Every page, each thread once (in first-seen order).
  virtual QCoro::Task<QList<llm_pb::Thread>> listProjectThreads(
      QString projectId, llm_pb::ThreadLifecycleFilter lifecycleFilter) = 0;
  // Active root threads of the user, in list order.
  virtual QCoro::Task<QList<llm_pb::Thread>> listUserThreads(QString projectId) = 0;
  // Answers a flat list rather than a nested structure, as getThreadAncestry does too.
  virtual QCoro::Task<QList<llm_pb::Thread>> listThreadTree(QString projectId) = 0;
  virtual QCoro::Task<QList<llm_pb::Thread>> getThreadAncestry(QString threadId) = 0;
  virtual QCoro::Task<llm_pb::Thread> createUserThread(QString projectId, QString requestId, QString title) = 0;
  // Like the three setters below, takes an expected version but no request id, and answers a
  // thread that the caller can put in place of its own copy.
  virtual QCoro::Task<llm_pb::Thread> renameThread(QString threadId, std::int64_t expectedVersion, QString title) = 0;
  virtual QCoro::Task<llm_pb::Thread> setThreadPermissionProfile(QString threadId, std::int64_t expectedVersion,
                                                                 llm_pb::AgentPermissionProfileRef permissionProfile) = 0;
  virtual QCoro::Task<llm_pb::Thread> setThreadToolApprovalPolicy(QString threadId, std::int64_t expectedVersion,
                                                                  llm_pb::ThreadToolApprovalPolicy policy) = 0;
  virtual QCoro::Task<llm_pb::Thread> setThreadMemoryMode(QString threadId, std::int64_t expectedVersion,
                                                          llm_pb::ThreadMemoryMode memoryMode) = 0;
  virtual QCoro::Task<llm_pb::Thread> mutateThreadLifecycle(ThreadLifecycleMutation mutation) = 0;
  virtual QCoro::Task<llm_pb::Thread> forkThread(ThreadForkRequest fork) = 0;
  virtual QCoro::Task<QList<llm_pb::ThreadCheckpoint>> listThreadCheckpoints(QString threadId) = 0;
  // Takes the checkpoint before the thread; both are strings, so a swapped call still compiles. A
  // preview carries no expected version or request id, unlike the restore.
  virtual QCoro::Task<llm_pb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(QString checkpointId,
                                                                                            QString threadId) = 0;
  virtual QCoro::Task<llm_pb::RestoreThreadCheckpointResult> restoreThreadCheckpoint(
      ThreadCheckpointRestore restore) = 0;
  virtual QCoro::Task<llm_pb::ThreadCheckpoint> retryThreadCheckpoint(ThreadCheckpointRetry retry) = 0;
  // A blank request id gets a fresh one.
  virtual QCoro::Task<llm_pb::ThreadCheckpoint> compactThread(std::int64_t expectedThreadVersion, QString threadId,
                                                              QString requestId) = 0;
  // The result has a status to read: the chat thread gateway counts only a completed one as
  // cleared.
  virtual QCoro::Task<llm_pb::ClearThreadMessagesResult> clearThreadMessages(std::int64_t expectedVersion,
                                                                             QString requestId, QString threadId) = 0;
  virtual QCoro::Task<llm_pb::ThreadPurgeResult> purgeThread(ThreadPurge purge) = 0;
  // Has no result value, so a failure can reach the caller only as an exception.
  virtual QCoro::Task<> rateMessage(QString messageId, int rating, QString threadId) = 0;
  // One page of 100, unchecked: the caller pages and reads success and error itself.
  virtual QCoro::Task<llm_pb::ListThreadMessagesResponse> listMessages(QString threadId,
                                                                       std::optional<QString> pageToken) = 0;
};

}  // namespace features::agent
