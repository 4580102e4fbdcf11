#pragma once

// The one live map of the active space's background tasks, fed by the node agent's task event
// stream. Events only fill a pending buffer; the map changes at most once per 100 ms flush and
// is bounded by the display window. A failed, ended or resynced stream is reopened on a growing
// wait; a row of reopens ends the following with a notice that keeps the map, until a refresh,
// its retry or the node agent's return, and the notice leaves once it follows again. Each
// reopened stream asks for snapshots, which refresh the map.

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "core/state/state.h"
#include "features/task_monitor/domain/unified_task_gateway.h"

#include <functional>
#include <list>
#include <memory>

namespace features::task_monitor {

// Ids to tasks in update order: a re-inserted id moves to the end.
class PendingTasks final {
 public:
  void put(TaskSnapshotInfo task);
  void clear();
  [[nodiscard]] int size() const { return static_cast<int>(order_.size()); }
  [[nodiscard]] bool isEmpty() const { return order_.empty(); }
  [[nodiscard]] QList<TaskSnapshotInfo> values() const;
  // Keeps only the display window of what is held, with the last `recentCount` ids as recent.
  void cutToWindow(int recentCount);

 private:
  std::list<TaskSnapshotInfo> order_;
  QHash<QString, std::list<TaskSnapshotInfo>::iterator> index_;
};

class UnifiedTaskMapNotifier final : public core::state::Notifier<TaskMap> {
 public:
  static constexpr core::async::Duration kFlushDelay{100};
  // A watch that ends cleanly after living this long is renewed on the policy's wait, without the
  // failure back-off.
  static constexpr core::async::Duration kCleanEndMinimumLife{1000};
  // The deadline renews the watch every 30 s: a stream open 10 s without a reopen starts a new row.
  static constexpr core::paging::ReopenSchedule kReopens{.first = core::async::Duration::zero(),
                                                         .step = core::async::Duration(1000),
                                                         .longest = core::async::Duration(5000),
                                                         .maxReopens = 10,
                                                         .cleanStretch = core::async::Duration(10000)};
  static constexpr int kPendingLimit = 1200;
  static constexpr int kPendingRecent = 600;

  TaskMap build() override;

  // Drops everything and subscribes again for the active space.
  void refresh();
  // Removes the finished tasks from the map at once. It stays local: the node agent's finished
  // tasks are purged only through the confirmed clear-history action.
  void clearTerminal();

  // Calls `onChange` with the task (null once gone) after each published map that may have
  // changed it, so that one task's followers hear of that task only. Ends with the handle.
  using TaskWatch = std::function<void(const TaskSnapshotInfo*)>;
  [[nodiscard]] std::shared_ptr<void> watchTask(const QString& id, TaskWatch onChange);

  // Reopens in the current row.
  [[nodiscard]] int attempt() const { return reopens_.policy().reopens(); }
  [[nodiscard]] bool hasStopped() const { return reopens_.ended(); }
  [[nodiscard]] int pendingCount() const { return pending_.size(); }
  [[nodiscard]] bool isSubscribed() const { return subscription_.isActive(); }
  [[nodiscard]] bool isReconnectScheduled() const { return reopens_.waiting(); }

  // min(3 × 2^attempt, 60) s plus u × 30 % of that, cut to whole seconds.
  [[nodiscard]] static core::async::Duration reconnectDelay(int attempt, double unit);

 private:
  void connect(const core::connection::StreamKey& key, const QString& spaceId);
  void scheduleReconnect(core::paging::ReopenCause cause, bool backOff);
  // The row of reopens ended: the map stays as it is and the user is told.
  void stopFollowing(const std::exception_ptr& failure);
  void apply(const TaskEventInfo& event);
  void flush();
  void endTasksOfGoneNodeAgent();
  void stopAll();
  void publish(TaskMap next);

  struct Watches {
    QHash<QString, QList<std::pair<quint64, TaskWatch>>> byId;
    quint64 nextToken = 0;
    void tell(const QString& id, const TaskMap& map) const;
  };

  core::async::Subscription subscription_;
  core::async::Timer flushTimer_;
  PendingTasks pending_;
  std::shared_ptr<Watches> watches_ = std::make_shared<Watches>();
  core::connection::WatchReopener reopens_{QStringLiteral("subscribeTaskEvents"), kReopens};
  core::paging::WatchEndNotice endNotice_;
  // Each connect's own number: callbacks of a superseded stream do nothing.
  quint64 generation_ = 0;
};

}  // namespace features::task_monitor
