#pragma once

// Every provider of the task monitor: the live map, what derives from it, the filters, the graph
// fetch and the user's task actions. All are kept for the whole run; whoever reads first starts
// the map's event subscription.

#include "core/state/state.h"
#include "features/task_monitor/domain/task_list_order.h"
#include "features/task_monitor/domain/task_projections_v2.h"
#include "features/task_monitor/domain/unified_task_map.h"

#include <QCoro/QCoroTask>

namespace features::task_monitor {

// The process-wide gRPC wrapper; data/ builds it.
[[nodiscard]] std::shared_ptr<UnifiedTaskGateway> makeGrpcUnifiedTaskGateway();
// A fresh unseeded draw each time.
[[nodiscard]] std::shared_ptr<TaskRandomSource> makeSystemTaskRandomSource();

extern const core::state::Provider<std::shared_ptr<UnifiedTaskGateway>> unifiedTaskGatewayProvider;
extern const core::state::Provider<std::shared_ptr<TaskRandomSource>> taskRandomSourceProvider;

extern const core::state::NotifierProvider<UnifiedTaskMapNotifier> unifiedTaskMapProvider;

// Keeps its previous value while only texts, times or details changed, so that group views and
// the status bar keep their lists.
class TaskProjectionsV2Notifier final : public core::state::Notifier<TaskProjectionsV2> {
 public:
  TaskProjectionsV2 build() override;

 private:
  std::optional<TaskProjectionsV2> last_;
  // buildProjections of builtFrom_, kept apart from last_, which may hold older texts.
  std::optional<TaskProjectionsV2> built_;
  std::optional<TaskMap> builtFrom_;
};
extern const core::state::NotifierProvider<TaskProjectionsV2Notifier> taskProjectionsV2Provider;

extern const core::state::Provider<QList<KBImportGroup>> kbIngestGroupsProvider;
extern const core::state::Provider<QList<LanTransferGroup>> lanTransferGroupsProvider;

// unspecified: every category.
extern const core::state::StateProvider<TaskCategory> selectedCategoryProvider;
extern const core::state::StateProvider<std::optional<QString>> selectedKnowledgeBaseIdProvider;

// One task of the live map; told by the map of that task's changes only, so a flush wakes the
// followers of the tasks it changed and no other.
class UnifiedTaskByIdNotifier final : public core::state::Notifier<std::optional<TaskSnapshotInfo>> {
 public:
  explicit UnifiedTaskByIdNotifier(QString id) : id_(std::move(id)) {}
  std::optional<TaskSnapshotInfo> build() override;

 private:
  QString id_;
  std::shared_ptr<void> watch_;
};
extern const core::state::Family<core::state::NotifierProvider<UnifiedTaskByIdNotifier>, QString>
    unifiedTaskByIdProvider;

extern const core::state::Family<core::state::Provider<QString>, QString> taskRootIdProvider;

// Active (or finished) tasks of the selected category, newest first.
[[nodiscard]] QList<TaskSnapshotInfo> taskListFor(const TaskMap& map, TaskCategory selected, TaskCountScope scope);

// taskListFor's list as entries, kept in order across flushes; equal while only progress, texts
// or times change.
class TaskListNotifier final : public core::state::Notifier<QList<TaskListEntry>> {
 public:
  explicit TaskListNotifier(TaskCountScope scope) : order_(scope) {}
  QList<TaskListEntry> build() override;

 private:
  TaskListOrder order_;
};
extern const core::state::NotifierProvider<TaskListNotifier> activeTaskListProvider;
extern const core::state::NotifierProvider<TaskListNotifier> completedTaskListProvider;

class ScopedTaskCountsNotifier final : public core::state::Notifier<ScopedTaskCounts> {
 public:
  explicit ScopedTaskCountsNotifier(TaskCountScope scope) : scope_(scope) {}
  ScopedTaskCounts build() override;

 private:
  TaskCountScope scope_;
  std::optional<ScopedTaskCounts> counts_;
  std::optional<TaskMap> countedFrom_;
};
extern const core::state::Family<core::state::NotifierProvider<ScopedTaskCountsNotifier>, TaskCountScope>
    scopedTaskCountsProvider;

// Fetched once per root and space, then served from that value until invalidated.
extern const core::state::Family<core::state::FutureProvider<TaskGraphInfo>, TaskGraphQuery> taskGraphProvider;

// The user's commands, forwarded unchanged.
QCoro::Task<int> cancelUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId);
QCoro::Task<void> retryUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId);
QCoro::Task<void> deleteUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId);
// The finished tasks of the active space only.
QCoro::Task<qint64> purgeTerminalTasks(core::state::ProviderContainer& container);

}  // namespace features::task_monitor
