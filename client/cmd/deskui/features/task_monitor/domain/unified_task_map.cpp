/*
 * Feeds the node agent's task events into one map and tells listeners and per-task followers what
 * changed. An opened stream hands each event to a pending buffer, a timer flushes that buffer into
 * the map, and publishing sets the state before the followers are called. Streams are opened
 * through the reopener's hooks, and their failures, ends and resyncs go back to it to time the
 * next attempt. A generation number, raised on every connect and stop, ties callbacks to their own
 * stream. Projections, the sorted task list and the action helpers build on the same providers.
 */
#include "features/task_monitor/domain/unified_task_map.h"

#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/paging/paging_failure_text.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/task_monitor/domain/task_display_window.h"
#include "features/task_monitor/domain/task_providers.h"

#include <algorithm>
#include <cmath>

namespace features::task_monitor {

// The old entry is erased rather than overwritten, so the newest update sits last; cutToWindow
// relies on that order. List iterators stay valid when other nodes come and go, which is why the
// index can hold them.
void PendingTasks::put(TaskSnapshotInfo task) {
  const auto found = index_.constFind(task.id);
  if (found != index_.constEnd()) {
    order_.erase(*found);
  }
  // Copied before the move below, which leaves task.id unspecified.
  const QString id = task.id;
  order_.push_back(std::move(task));
  index_.insert(id, std::prev(order_.end()));
}

void PendingTasks::clear() {
  order_.clear();
  index_.clear();
}

QList<TaskSnapshotInfo> PendingTasks::values() const {
  QList<TaskSnapshotInfo> out;
  out.reserve(static_cast<qsizetype>(order_.size()));
  for (const auto& task : order_) {
    out.append(task);
  }
  return out;
}

// Ids late in the order count as recent. With 1201 held and a recentCount of 600, skip starts at
// 601, so the first 601 are passed over and the last 600 marked. With recentCount or fewer held,
// all are marked.
void PendingTasks::cutToWindow(int recentCount) {
  QSet<QString> recent;
  int skip = size() - recentCount;
  for (const auto& task : order_) {
    if (skip-- <= 0) {
      recent.insert(task.id);
    }
  }
  const auto window = limitTaskProjectionForDisplay(TaskMap(values()), recent);
  clear();
  for (const auto& task : window.values()) {
    put(task);
  }
}

core::async::Duration UnifiedTaskMapNotifier::reconnectDelay(int attempt, double unit) {
  // From attempt 5 on the base stays at its cap, however large attempt grows.
  const qint64 baseSeconds = attempt >= 5 ? 60 : std::min<qint64>(qint64{3} << std::max(attempt, 0), 60);
  // Kept just under 1, so the jitter stays below 30 %: at the 60 s cap it is at most 17 s, never
  // 18.
  const double u = std::clamp(unit, 0.0, std::nextafter(1.0, 0.0));
  const auto jitterSeconds = static_cast<qint64>(std::trunc(u * static_cast<double>(baseSeconds) * 0.3));
  return std::chrono::seconds(baseSeconds + jitterSeconds);
}

TaskMap UnifiedTaskMapNotifier::build() {
  // Another space is another stream: the build follows the active space.
  (void)ref().watch(identity::activeSpaceIdProvider);
  // Runs before a rebuild as well as at the end, so the old space's stream, timer and pending
  // updates are gone before the new one is set up.
  ref().onDispose([this] { stopAll(); });
  // Another space is another stream: the end of the last one's row is forgotten.
  reopens_.stop();
  // The hooks must be in place before followSession and restart below, which may call them. Each
  // checks its build's token, so a hook left from an earlier build does nothing.
  reopens_.setHooks({.open =
                         [this, alive = token()](const core::connection::StreamKey& key) {
                           if (alive.isCurrent()) connect(key, ref().read(identity::activeSpaceIdProvider));
                         },
                     .back =
                         [this, alive = token()] {
                           if (alive.isCurrent())
                             endNotice_.withdraw(ref().read(core::feedback::appFeedbackProvider.notifier()));
                         },
                     // Signed out, the account's tasks leave with the stream; the sign-in reads them anew.
                     .close =
                         [this, alive = token()] {
                           if (!alive.isCurrent()) return;
                           ++generation_;
                           subscription_.cancel();
                           flushTimer_.cancel();
                           pending_.clear();
                           // An already empty map is not published again, which spares listeners a
                           // change without content.
                           if (!state().isEmpty()) publish(TaskMap());
                         }});
  reopens_.followSession(ref());
  // A task whose node agent is gone runs no more: shown ended the moment it goes, until the node
  // agent that answers next tells of its own tasks.
  ref().listen(core::connection::nodeAgentInstanceProvider,
               [this, alive = token()](const std::uint64_t* previous, const std::uint64_t& next) {
                 // An instance of 0 stands for no node agent. Going from 1 to 0 ends the tasks;
                 // going on from 0 to 2 does not, as they were ended at the first step.
                 if (alive.isCurrent() && previous != nullptr && *previous != 0 && *previous != next) {
                   endTasksOfGoneNodeAgent();
                 }
               });
  reopens_.restart();
  // A new space starts empty: whoever follows a task of the old one hears it is gone.
  const TaskMap empty;
  // keys() is a copy, so a follower may drop its watch during the loop. The followers are told
  // directly because the new state is only set by returning it.
  for (const auto& id : watches_->byId.keys()) {
    watches_->tell(id, empty);
  }
  return empty;
}

// The handle holds no object, only a deleter that removes the watch, so dropping the result ends
// the watch at once. The token tells apart several watches on one id, and the weak pointer lets a
// handle outlive the notifier.
std::shared_ptr<void> UnifiedTaskMapNotifier::watchTask(const QString& id, TaskWatch onChange) {
  const quint64 token = ++watches_->nextToken;
  watches_->byId[id].append({token, std::move(onChange)});
  std::weak_ptr<Watches> weak = watches_;
  return std::shared_ptr<void>(nullptr, [weak, id, token](void*) {
    if (const auto watches = weak.lock()) {
      auto found = watches->byId.find(id);
      if (found == watches->byId.end()) return;
      found->removeIf([token](const auto& w) { return w.first == token; });
      if (found->isEmpty()) watches->byId.erase(found);
    }
  });
}

void UnifiedTaskMapNotifier::Watches::tell(const QString& id, const TaskMap& map) const {
  const auto found = byId.constFind(id);
  if (found == byId.constEnd()) return;
  // A follower may end its own or another watch while it hears.
  const auto watchers = *found;
  const auto* task = map.find(id);
  for (const auto& watch : watchers) {
    watch.second(task);
  }
}

// The state is set first, so a follower that reads the map while it is told sees the new one.
// Without a list of changes between the two maps, every followed id is told.
void UnifiedTaskMapNotifier::publish(TaskMap next) {
  const TaskMap previous = state();
  setState(next);
  if (const auto* changed = next.changesFrom(previous)) {
    for (const auto& id : *changed) {
      watches_->tell(id, next);
    }
    return;
  }
  for (const auto& id : watches_->byId.keys()) {
    watches_->tell(id, next);
  }
}

void UnifiedTaskMapNotifier::stopAll() {
  ++generation_;
  subscription_.cancel();
  flushTimer_.cancel();
  reopens_.stop();
  pending_.clear();
}

void UnifiedTaskMapNotifier::connect(const core::connection::StreamKey& key, const QString& spaceId) {
  reopens_.opened();
  subscription_.cancel();
  // Raised before listening, so whatever the previous stream still delivers fails the current()
  // check.
  const quint64 generation = ++generation_;
  const auto current = [this, generation] { return generation_ == generation; };
  try {
    const auto gateway = ref().read(unifiedTaskGatewayProvider);
    auto stream = gateway->subscribeTaskEvents(key, spaceId);
    // Shared by the error and end callbacks. Scheduling a reopen leaves the generation as it is,
    // so without this flag the end after an error would count as a second reopen.
    const auto failed = std::make_shared<bool>(false);
    const auto openedAt = core::async::elapsed();
    subscription_ = stream.listen(
        [this, current](const TaskEventInfo& event) {
          if (current()) {
            apply(event);
          }
        },
        [this, current, failed](std::exception_ptr) {
          if (current()) {
            *failed = true;
            scheduleReconnect(core::paging::ReopenCause::failed, true);
          }
        },
        [this, current, failed, openedAt] {
          if (!current() || *failed) {
            return;  // a failure already scheduled the next attempt
          }
          // A clean end (the node agent closed the window, or its deadline cut it) is no failure:
          // the watch opens again on the policy's short wait. One that ends as soon as it opened
          // backs off like a failure.
          const bool early = core::async::elapsed() - openedAt < kCleanEndMinimumLife;
          scheduleReconnect(core::paging::ReopenCause::ended, early);
        });
  } catch (...) {
    // No channel yet: the same back-off as a failed stream.
    scheduleReconnect(core::paging::ReopenCause::failed, true);
  }
}

void UnifiedTaskMapNotifier::scheduleReconnect(core::paging::ReopenCause cause, bool backOff) {
  std::function<core::async::Duration(int)> atLeast;
  if (backOff) {
    const auto random = ref().read(taskRandomSourceProvider);
    // The reopener counts from 1 and reconnectDelay from 0: the first reopen waits at least 3 s,
    // the second 6 s, before jitter.
    atLeast = [random](int reopen) { return reconnectDelay(reopen - 1, random ? random->nextUnit() : 0.0); };
  }
  // A failure comes back only when this reopen ends the row; otherwise the next attempt is simply
  // scheduled.
  if (const auto failure = reopens_.reopen(cause, std::move(atLeast))) {
    stopFollowing(failure);
  }
}

void UnifiedTaskMapNotifier::stopFollowing(const std::exception_ptr& failure) {
  ++generation_;
  subscription_.cancel();
  static const core::log::TaggedLogger logger(QStringLiteral("UnifiedTaskMap"));
  logger.w(QStringLiteral("task events are no longer followed"), core::log::LogError::of(failure));
  // The map keeps what it shows; the notice says it is no longer live and offers to follow again.
  endNotice_.tell(ref().read(core::feedback::appFeedbackProvider.notifier()), ref().read(core::i18n::effectiveI18nProvider),
                  failure, [this, alive = token()] {
                    // The notice may outlast the trouble: its action does nothing once the row has
                    // started anew or the notifier was rebuilt.
                    if (alive.isCurrent() && reopens_.ended()) refresh();
                  });
}

void UnifiedTaskMapNotifier::apply(const TaskEventInfo& event) {
  if (event.eventType == TaskEventType::resyncRequired) {
    pending_.clear();
    flushTimer_.cancel();
    // Nothing more of the dropped map is taken while the reopen waits.
    ++generation_;
    subscription_.cancel();
    if (!state().isEmpty()) {
      publish(TaskMap());
    }
    scheduleReconnect(core::paging::ReopenCause::resync, false);
    return;
  }
  if (!event.task) {
    return;
  }
  TaskSnapshotInfo task = *event.task;
  task.detail = event.detail;  // an event without detail clears the previous one
  pending_.put(std::move(task));
  if (pending_.size() > kPendingLimit) {
    pending_.cutToWindow(kPendingRecent);
  }
  // A running timer is not restarted, so a steady run of events cannot put off the flush: the
  // first update waits 100 ms at most.
  if (!flushTimer_.isActive()) {
    flushTimer_ = core::async::singleShot(kFlushDelay, [this] { flush(); });
  }
}

void UnifiedTaskMapNotifier::flush() {
  if (pending_.isEmpty()) {
    return;
  }
  // Taken out and cleared before publishing, because followers run inside publish.
  const auto updates = pending_.values();
  pending_.clear();
  QSet<QString> changed;
  changed.reserve(updates.size());
  for (const auto& task : updates) {
    changed.insert(task.id);
  }
  // The ids just updated are passed as the recent ones when the map is cut to the display window.
  publish(limitTaskProjectionForDisplay(state().withUpdates(updates), changed));
}

// The flush timer may still be running; if it fires with nothing pending, flush returns without
// publishing.
void UnifiedTaskMapNotifier::refresh() {
  pending_.clear();
  publish(TaskMap());
  subscription_.cancel();
  reopens_.restart();
}

void UnifiedTaskMapNotifier::endTasksOfGoneNodeAgent() {
  // Pending updates came from the node agent that is gone as well.
  flush();
  QList<TaskSnapshotInfo> ended;
  const auto now = core::async::now();
  // Finished tasks are skipped and keep their status and finish time. The others share one finish
  // time and lose their planned retry, since nobody is left to run it.
  for (const auto& task : state().values()) {
    if (!task.isTerminal()) {
      TaskSnapshotInfo gone = task;
      gone.status = MonitorTaskStatus::failed;
      gone.errorType = TaskErrorType::nodeAgentGone;
      gone.documentFailureReason = DocumentFailureReason::unspecified;
      gone.nextRetryAt.reset();
      gone.finishedAt = now;
      ended.append(std::move(gone));
    }
  }
  if (ended.isEmpty()) return;
  QSet<QString> changed;
  for (const auto& task : ended) changed.insert(task.id);
  publish(limitTaskProjectionForDisplay(state().withUpdates(ended), changed));
}

// Only the published map is filtered; an update still pending is added by the next flush.
void UnifiedTaskMapNotifier::clearTerminal() {
  QList<TaskSnapshotInfo> kept;
  for (const auto& task : state().values()) {
    if (!task.isTerminal()) {
      kept.append(task);
    }
  }
  publish(TaskMap(std::move(kept)));
}

// The last result is patched from the map it was built from, so built_ and builtFrom_ must change
// together. With no earlier result, or when no patch is possible, everything is built from
// scratch.
TaskProjectionsV2 TaskProjectionsV2Notifier::build() {
  const auto map = ref().watch(unifiedTaskMapProvider);
  auto updated = built_ && builtFrom_ ? updateProjections(*built_, *builtFrom_, map) : std::nullopt;
  built_ = updated ? std::move(*updated) : buildProjections(map);
  builtFrom_ = map;
  const TaskProjectionsV2& next = *built_;
  if (last_ && *last_ == next) {
    // Returning the older equal copy lets its lists keep their storage, so readers see the same
    // list and not merely an equal one.
    return *last_;
  }
  last_ = next;
  return next;
}

QList<TaskSnapshotInfo> taskListFor(const TaskMap& map, TaskCategory selected, TaskCountScope scope) {
  QList<TaskSnapshotInfo> out;
  for (const auto& task : map.values()) {
    const bool inScope = scope == TaskCountScope::active ? task.isActive() : task.isTerminal();
    if (inScope && (selected == TaskCategory::unspecified || task.category == selected)) {
      out.append(task);
    }
  }
  // A task without a valid creation time sorts as if made at the start of 2000, which puts it
  // behind newer ones.
  const qint64 missing = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
  const auto key = [missing](const TaskSnapshotInfo& t) {
    return t.createdAt && t.createdAt->isValid() ? t.createdAt->toMSecsSinceEpoch() : missing;
  };
  // Newest first; tasks with equal times keep the map's order.
  std::stable_sort(out.begin(), out.end(),
                   [&key](const TaskSnapshotInfo& a, const TaskSnapshotInfo& b) { return key(a) > key(b); });
  return out;
}

// The ids are taken by value because the coroutine may outlive the caller's strings. The container
// is used only before the first suspension. Gateway errors reach whoever awaits.
QCoro::Task<int> cancelUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId) {
  const auto gateway = container.read(unifiedTaskGatewayProvider);
  co_return co_await gateway->cancelTask(std::move(taskId), std::move(spaceId));
}

QCoro::Task<void> retryUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId) {
  const auto gateway = container.read(unifiedTaskGatewayProvider);
  co_await gateway->retryTask(std::move(taskId), std::move(spaceId));
}

QCoro::Task<void> deleteUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId) {
  const auto gateway = container.read(unifiedTaskGatewayProvider);
  co_await gateway->deleteTask(std::move(taskId), std::move(spaceId));
}

QCoro::Task<qint64> purgeTerminalTasks(core::state::ProviderContainer& container) {
  const auto gateway = container.read(unifiedTaskGatewayProvider);
  // Read when the call is made, so a later switch of space does not redirect the purge.
  QString spaceId = container.read(identity::activeSpaceIdProvider);
  co_return co_await gateway->purgeTerminalTasks(std::move(spaceId));
}

}  // namespace features::task_monitor
