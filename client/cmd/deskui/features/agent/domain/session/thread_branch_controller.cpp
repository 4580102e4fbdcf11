/*
 * Carries out thread operations against the thread gateway, then brings the project list, the
 * current project and the thread views in line with the answer. Creating, forking, renaming and
 * changing a lifecycle each check the busy state, take a liveness token and set busy before their
 * first suspension, and check the token after an answer before they touch shared state. All but
 * renaming send a request id that is kept under a key until the gateway has answered. A lifecycle
 * change has a gateway half, remembered in committed_, and a local half; when the local half
 * fails, the ledger holds what retryLifecycleReconciliation needs.
 */
#include "features/agent/domain/session/thread_branch_controller.h"

#include "core/async/clock.h"
#include "core/services/state_error.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/thread_query_providers.h"

#include <QUuid>

#include <algorithm>

namespace features::agent {
namespace {

// Keeps the two parts of a key apart: without it "a1" + "2" and "a" + "12" would give the same
// key.
const QChar kKeySeparator(u'\0');

QString joinedKey(const QString& first, const QString& second) { return first + kKeySeparator + second; }

// Clears busy on every way out of a guarded operation, also when a failure passes through.
class BusyScope final {
 public:
  BusyScope(core::state::Notifier<bool>& holder, core::state::BuildToken alive)
      : holder_(holder), alive_(std::move(alive)) {
    holder_.setState(true);
  }
  ~BusyScope() {
    // The holder is written only while the token is alive, because the coroutine that owns this
    // scope may end after the controller's state has gone.
    if (alive_.isAlive()) holder_.setState(false);
  }
  // A copy would clear busy when it is destroyed, while the operation is still running.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  core::state::Notifier<bool>& holder_;
  core::state::BuildToken alive_;
};

// Only these two actions take the shown thread away from the user. After the others, such as pin
// or restore, the selection stays where it is.
bool replacesCurrentThread(ThreadLifecycleAction action) {
  return action == ThreadLifecycleAction::archive || action == ThreadLifecycleAction::deleteThread;
}

// The affected thread is excluded by id, since a listing may still show it as active. Child
// threads, threads that are not user threads, and archived or deleted ones do not qualify either.
bool isReplacementCandidate(const ChatThread& candidate, const ChatThread& affected) {
  return candidate.threadId != affected.threadId && candidate.projectId == affected.projectId &&
         candidate.parentThreadId.isEmpty() && candidate.isUserThread &&
         candidate.lifecycle == ThreadLifecycle::active;
}

}  // namespace

QString threadSelectionResultName(ThreadSelectionResult result) {
  switch (result) {
    case ThreadSelectionResult::selected:
      return QStringLiteral("selected");
    case ThreadSelectionResult::invalidIdentity:
      return QStringLiteral("invalidIdentity");
    case ThreadSelectionResult::projectUnavailable:
      return QStringLiteral("projectUnavailable");
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new enumerator is not handled.
  return {};
}

// The same key serves lifecycleRequestIds_, committed_ and the ledger identity, so mutateLifecycle
// can clear all three with one string. A change of format here must hold for all of them.
QString threadLifecycleKey(const QString& threadId, ThreadLifecycleAction action) {
  return joinedKey(threadId, QString::number(static_cast<int>(action)));
}

// The pointer refers into entries and is valid only until that list changes; null means that no
// entry has the identity.
const ThreadLifecyclePendingReconciliation* ThreadLifecyclePendingReconciliations::find(const QString& identity) const {
  for (const auto& entry : entries) {
    if (entry.identity() == identity) return &entry;
  }
  return nullptr;
}

void ThreadLifecyclePendingReconciliationsNotifier::put(const ThreadLifecyclePendingReconciliation& reconciliation) {
  // The change is made on a copy and handed over by setState, so listeners learn of it; editing
  // the published state in place would bypass them.
  ThreadLifecyclePendingReconciliations next = state();
  const QString identity = reconciliation.identity();
  bool replaced = false;
  for (auto& entry : next.entries) {
    if (entry.identity() == identity) {
      entry = reconciliation;
      replaced = true;
    }
  }
  if (!replaced) next.entries.append(reconciliation);
  setState(std::move(next));
}

void ThreadLifecyclePendingReconciliationsNotifier::remove(const QString& identity) {
  // Without this check each reconciled action would publish, because mutateLifecycle calls remove
  // even when the action was never pending and updateShouldNotify answers true.
  if (state().find(identity) == nullptr) return;
  ThreadLifecyclePendingReconciliations next = state();
  next.entries.removeIf([&](const auto& entry) { return entry.identity() == identity; });
  setState(std::move(next));
}

ChatProject withAppliedThread(const ChatProject& project, const ChatThread& thread) {
  ChatProject::Changes changes{.messageCount = thread.messageCount,
                               .threadId = thread.threadId,
                               .totalTokens = thread.totalTokens,
                               .updatedAt = thread.updatedAt.value_or(core::async::clock().now().toLocalTime())};
  if (thread.lastMessageAt) changes.lastMessageAt = *thread.lastMessageAt;
  return project.copyWith(changes);
}

// The first call for a key creates a random UUID and later calls return the same one, until drop
// makes the next call start afresh.
QString ThreadBranchController::RequestIds::take(const QString& key) {
  if (const auto found = ids_.constFind(key); found != ids_.constEnd()) return *found;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  ids_.insert(key, id);
  return id;
}

ChatSessionGateways ThreadBranchController::gateways() { return ref().read(chatSessionGatewaysProvider); }

std::optional<ChatProject> ThreadBranchController::currentProject() {
  return currentProjectValue(ref().read(currentProjectProvider));
}

void ThreadBranchController::invalidateThreadViewsOf(const QString& projectId) {
  invalidateThreadViews(ref(), projectId);
}

// All checks come before the two writes, so a refused selection leaves both the list and the
// current project as they were.
ThreadSelectionResult ThreadBranchController::selectThread(const QString& projectId, const ChatThread& thread) {
  if (projectId.isEmpty() || thread.threadId.isEmpty() || thread.projectId != projectId ||
      thread.lifecycle == ThreadLifecycle::archived || thread.lifecycle == ThreadLifecycle::deleted) {
    return ThreadSelectionResult::invalidIdentity;
  }
  const auto& list = ref().read(projectListProvider);
  if (!list.hasValue()) return ThreadSelectionResult::projectUnavailable;
  // A local copy keeps the iterator found below independent of the provider's own list.
  const QList<ChatProject> projects = list.requireValue();
  const auto found =
      std::find_if(projects.cbegin(), projects.cend(), [&](const ChatProject& p) { return p.id == projectId; });
  if (found == projects.cend()) return ThreadSelectionResult::projectUnavailable;
  const ChatProject applied = withAppliedThread(*found, thread);
  // The list and the current project receive the same value, so both name the same thread.
  ref().read(projectListProvider.notifier()).upsertProject(applied);
  ref().read(currentProjectProvider.notifier()).setProject(applied);
  return ThreadSelectionResult::selected;
}

// The arguments are taken by value because the coroutine uses them after suspending, when the
// caller's own objects may be gone.
QCoro::Task<std::optional<ChatProject>> ThreadBranchController::createRootThread(ChatProject project, QString title) {
  if (state() || project.id.isEmpty()) co_return std::nullopt;
  const QString trimmed = title.trimmed();
  // The trimmed title is part of the key, so "  Plan  " and "Plan" in one project share a request
  // id.
  const QString key = joinedKey(project.id, trimmed);
  const QString requestId = rootThreadRequestIds_.take(key);
  const auto alive = token();
  const BusyScope busy(*this, alive);
  const auto gw = gateways();
  auto& current = ref().read(currentProjectProvider.notifier());
  // A load of the current project that is already running is left to end first, whether it
  // succeeds or fails, so it cannot finish after setProject below and replace the new selection.
  if (current.state().isLoading()) {
    try {
      co_await current.future();
    } catch (...) {
      // The creation does not depend on the current project's load.
    }
    if (!alive.isAlive()) co_return std::nullopt;
  }
  const ChatThread created = co_await gw.threads->createUserThread(project.id, requestId, trimmed);
  if (!alive.isAlive()) co_return std::nullopt;
  // Reached only with an answer in hand. If the gateway throws, the id stays for the next attempt;
  // once dropped, the same title creates another thread.
  rootThreadRequestIds_.drop(key);
  noteRunProjectCatalogChanged(ref());
  invalidateThreadViewsOf(project.id);
  // Builds on the project the caller passed and does not look it up in the list, unlike
  // selectThread.
  const ChatProject applied = withAppliedThread(project, created);
  ref().read(projectListProvider.notifier()).upsertProject(applied);
  ref().read(currentProjectProvider.notifier()).setProject(applied);
  co_return applied;
}

QCoro::Task<std::optional<ChatProject>> ThreadBranchController::forkCurrentThreadAtMessage(QString messageId) {
  const QString throughMessageId = messageId.trimmed();
  // Remembered for the whole operation: it supplies the source thread and title, and is compared
  // with the selection after the answer.
  const auto start = currentProject();
  if (state() || !start || start->threadId.isEmpty() || throughMessageId.isEmpty()) co_return std::nullopt;
  const QString key = joinedKey(start->threadId, throughMessageId);
  const QString requestId = forkRequestIds_.take(key);
  const auto alive = token();
  const BusyScope busy(*this, alive);
  const auto gw = gateways();
  const ChatThread forked = co_await gw.threads->forkThread(requestId, start->threadId, throughMessageId, start->title);
  if (!alive.isAlive()) co_return std::nullopt;
  // Dropped before the selection is compared, because the fork has succeeded even if it will not
  // be shown.
  forkRequestIds_.drop(key);
  noteRunProjectCatalogChanged(ref());
  // The user may have moved on while the fork was in flight: the new thread exists, but the
  // selection stays where the user put it.
  const auto now = currentProject();
  if (!now || now->id != start->id || now->threadId != start->threadId) co_return std::nullopt;
  selectThread(start->id, forked);
  co_return currentProject();
}

// Sends the thread's version and no request id. The current project is left alone; only the thread
// views are invalidated.
QCoro::Task<std::optional<ChatThread>> ThreadBranchController::renameThread(ChatThread thread, QString title) {
  const QString trimmed = title.trimmed();
  if (state() || trimmed.isEmpty() || thread.version <= 0) co_return std::nullopt;
  const auto alive = token();
  const BusyScope busy(*this, alive);
  const auto gw = gateways();
  const ChatThread renamed = co_await gw.threads->renameThread(thread.threadId, thread.version, trimmed);
  if (!alive.isAlive()) co_return std::nullopt;
  invalidateThreadViewsOf(thread.projectId);
  co_return renamed;
}

// Runs the gateway half at most once per committed action, then the local half. A gateway failure
// passes to the caller with the request id kept and nothing in the ledger; a local failure is
// answered as pending.
QCoro::Task<std::optional<ThreadLifecycleMutationResult>> ThreadBranchController::mutateLifecycle(
    ChatThread thread, ThreadLifecycleAction action, QString replacementTitle) {
  if (state() || thread.threadId.isEmpty() || thread.version <= 0 || action == ThreadLifecycleAction::unspecified) {
    co_return std::nullopt;
  }
  const QString key = threadLifecycleKey(thread.threadId, action);
  const auto alive = token();
  const BusyScope busy(*this, alive);
  const auto gw = gateways();
  CommittedMutation committed;
  // For example, archiving a1 commits with sequence 1 and the listing then fails. The next call
  // with that thread and action finds the entry here, skips the gateway change and goes on with
  // sequence 1.
  if (const auto found = committed_.constFind(key); found != committed_.constEnd()) {
    // Committed earlier; only the local half is left.
    committed = *found;
  } else {
    const QString requestId = lifecycleRequestIds_.take(key);
    const ChatThread returned = co_await gw.threads->mutateThreadLifecycle(action, thread.version, requestId, thread.threadId);
    if (!alive.isAlive()) co_return std::nullopt;
    lifecycleRequestIds_.drop(key);
    committed = CommittedMutation{.thread = returned, .sequence = ++sequence_};
    // Recorded before any local work, so a failure further down cannot lead to the change being
    // sent again.
    committed_.insert(key, committed);
  }
  invalidateThreadViewsOf(thread.projectId);

  bool localHalfDone = true;
  try {
    if (replacesCurrentThread(action)) co_await selectReplacementIfCurrent(thread, committed.sequence, replacementTitle);
  } catch (...) {
    localHalfDone = false;
  }
  if (!alive.isAlive()) co_return std::nullopt;
  auto& ledger = ref().read(threadLifecyclePendingReconciliationsProvider.notifier());
  if (!localHalfDone) {
    // The thread is stored as passed, so that the entry's identity equals key and a retry finds
    // the same committed_ entry.
    ledger.put(ThreadLifecyclePendingReconciliation{.thread = thread,
                                                    .action = action,
                                                    .replacementTitle = replacementTitle,
                                                    .committedSequence = committed.sequence});
    co_return ThreadLifecycleMutationResult{.reconciliation = ThreadLifecycleReconciliation::pending};
  }
  // With both records gone, the same action on this thread counts as a new change and gets a new
  // request id.
  committed_.remove(key);
  ledger.remove(key);
  co_return ThreadLifecycleMutationResult{.reconciliation = ThreadLifecycleReconciliation::reconciled};
}

QCoro::Task<> ThreadBranchController::selectReplacementIfCurrent(ChatThread thread, int committedSequence,
                                                                 QString replacementTitle) {
  const auto current = currentProject();
  // When another thread is shown there is nothing to replace, and returning normally lets the
  // caller count the local half as done.
  if (!current || current->id != thread.projectId || current->threadId != thread.threadId) co_return;
  const auto alive = token();
  const auto gw = gateways();
  const QList<ChatThread> threads = co_await gw.threads->listUserThreads(current->id);
  if (!alive.isAlive()) co_return;
  // Takes the first match in the order the gateway lists the threads.
  const auto candidate = std::find_if(threads.cbegin(), threads.cend(),
                                      [&](const ChatThread& t) { return isReplacementCandidate(t, thread); });
  // The sequence separates one committed change of a thread from the next, so an id left over from
  // change 1 is not used for change 2.
  const QString key = joinedKey(thread.threadId, QString::number(committedSequence));
  ChatThread replacement;
  if (candidate != threads.cend()) {
    replacement = *candidate;
  } else {
    replacement = co_await gw.threads->createUserThread(current->id, replacementRequestIds_.take(key), replacementTitle);
    if (!alive.isAlive()) co_return;
    noteRunProjectCatalogChanged(ref());
  }
  invalidateThreadViewsOf(current->id);
  const ThreadSelectionResult result = selectThread(current->id, replacement);
  if (result != ThreadSelectionResult::selected) {
    // Thrown so that the catch in mutateLifecycle records the action as pending.
    throw core::services::StateError(QStringLiteral("replacement Thread selection failed: ThreadSelectionResult.") +
                                     threadSelectionResultName(result));
  }
  // Dropped only after the selection succeeded: if it fails, a retry that has to create a thread
  // again sends the same id.
  replacementRequestIds_.drop(key);
}

QCoro::Task<std::optional<ThreadLifecycleMutationResult>> ThreadBranchController::retryLifecycleReconciliation(
    ThreadLifecyclePendingReconciliation reconciliation) {
  const auto& ledger = ref().read(threadLifecyclePendingReconciliationsProvider);
  const auto* entry = ledger.find(reconciliation.identity());
  // The sequence check turns away a caller holding an entry from an earlier change of the same
  // thread and action.
  if (entry == nullptr || entry->committedSequence != reconciliation.committedSequence) co_return std::nullopt;
  // Copied out because mutateLifecycle changes the ledger that entry points into.
  const ThreadLifecyclePendingReconciliation held = *entry;
  co_return co_await mutateLifecycle(held.thread, held.action, held.replacementTitle);
}

}  // namespace features::agent

namespace features::agent {

const core::state::NotifierProvider<ThreadLifecyclePendingReconciliationsNotifier>
    threadLifecyclePendingReconciliationsProvider({.name = "threadLifecyclePendingReconciliationsProvider"});

const core::state::NotifierProvider<ThreadBranchController> threadBranchControllerProvider(
    {.name = "threadBranchControllerProvider", .sessionScoped = true});

}  // namespace features::agent
