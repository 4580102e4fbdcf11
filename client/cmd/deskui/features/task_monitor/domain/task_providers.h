#pragma once

// Every provider of the task monitor: the live map, what derives from it, the filters, the graph
// fetch and the user's task actions. All are kept for the whole run; whoever reads first starts
// the map's event subscription.

#include "core/state/state.h"
#include "features/task_monitor/domain/task_projections_v2.h"
#include "features/task_monitor/domain/unified_task_map.h"

#include <QCoro/QCoroTask>

namespace features::task_monitor {

// The process-wide gRPC wrapper; data/ builds it.
[[nodiscard]] std::shared_ptr<UnifiedTaskGateway> makeGrpcUnifiedTaskGateway();
// A fresh unseeded draw each time.
[[nodiscard]] std::shared_ptr<TaskRandomSource> makeSystemTaskRandomSource();

inline const core::state::Provider<std::shared_ptr<UnifiedTaskGateway>> unifiedTaskGatewayProvider(
    [](core::state::Ref&) { return makeGrpcUnifiedTaskGateway(); }, {.name = "unifiedTaskGatewayProvider"});
inline const core::state::Provider<std::shared_ptr<TaskRandomSource>> taskRandomSourceProvider(
    [](core::state::Ref&) { return makeSystemTaskRandomSource(); }, {.name = "taskRandomSourceProvider"});

inline const core::state::NotifierProvider<UnifiedTaskMapNotifier> unifiedTaskMapProvider(
    {.name = "unifiedTaskMapProvider"});

// Keeps its previous value while only texts, times or details changed, so that group views and
// the status bar keep their lists.
class TaskProjectionsV2Notifier final : public core::state::Notifier<TaskProjectionsV2> {
 public:
  TaskProjectionsV2 build() override;

 private:
  std::optional<TaskProjectionsV2> last_;
};
inline const core::state::NotifierProvider<TaskProjectionsV2Notifier> taskProjectionsV2Provider(
    {.name = "taskProjectionsV2Provider"});

inline const core::state::Provider<QList<KBImportGroup>> kbIngestGroupsProvider(
    [](core::state::Ref& ref) { return ref.watch(taskProjectionsV2Provider).kbGroups; },
    {.name = "kbIngestGroupsProvider"});
inline const core::state::Provider<QList<LanTransferGroup>> lanTransferGroupsProvider(
    [](core::state::Ref& ref) { return ref.watch(taskProjectionsV2Provider).lanGroups; },
    {.name = "lanTransferGroupsProvider"});

// unspecified: every category.
inline const core::state::StateProvider<TaskCategory> selectedCategoryProvider(
    [](core::state::Ref&) { return TaskCategory::unspecified; }, {.name = "selectedCategoryProvider"});
inline const core::state::StateProvider<std::optional<QString>> selectedKnowledgeBaseIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedKnowledgeBaseIdProvider"});

inline const core::state::Family<core::state::Provider<std::optional<TaskSnapshotInfo>>, QString>
    unifiedTaskByIdProvider(
        [](core::state::Ref& ref, const QString& id) -> std::optional<TaskSnapshotInfo> {
          const auto map = ref.watch(unifiedTaskMapProvider);
          const auto* task = map.find(id);
          return task ? std::optional<TaskSnapshotInfo>(*task) : std::nullopt;
        },
        {.name = "unifiedTaskByIdProvider", .autoDispose = true});

inline const core::state::Family<core::state::Provider<QString>, QString> taskRootIdProvider(
    [](core::state::Ref& ref, const QString& id) { return findRootId(id, ref.watch(unifiedTaskMapProvider)); },
    {.name = "taskRootIdProvider", .autoDispose = true});

// Active (or finished) tasks of the selected category, newest first.
[[nodiscard]] QList<TaskSnapshotInfo> taskListFor(const TaskMap& map, TaskCategory selected, TaskCountScope scope);

inline const core::state::Provider<QList<TaskSnapshotInfo>> activeTaskListProvider(
    [](core::state::Ref& ref) {
      return taskListFor(ref.watch(unifiedTaskMapProvider), ref.watch(selectedCategoryProvider),
                         TaskCountScope::active);
    },
    {.name = "activeTaskListProvider"});
inline const core::state::Provider<QList<TaskSnapshotInfo>> completedTaskListProvider(
    [](core::state::Ref& ref) {
      return taskListFor(ref.watch(unifiedTaskMapProvider), ref.watch(selectedCategoryProvider),
                         TaskCountScope::terminal);
    },
    {.name = "completedTaskListProvider"});

inline const core::state::Family<core::state::Provider<ScopedTaskCounts>, TaskCountScope> scopedTaskCountsProvider(
    [](core::state::Ref& ref, const TaskCountScope& scope) {
      return countTasksForScope(ref.watch(unifiedTaskMapProvider).values(), scope);
    },
    {.name = "scopedTaskCountsProvider"});

// Fetched once per root and space, then served from that value until invalidated.
inline const core::state::Family<core::state::FutureProvider<TaskGraphInfo>, TaskGraphQuery> taskGraphProvider(
    [](core::state::Ref& ref, const TaskGraphQuery& query) -> QCoro::Task<TaskGraphInfo> {
      const auto gateway = ref.read(unifiedTaskGatewayProvider);
      QString root = query.rootTaskId;
      QString space = query.spaceId;
      co_return co_await gateway->getTaskGraph(std::move(root), std::move(space));
    },
    {.name = "taskGraphProvider"});

// The user's commands, forwarded unchanged.
QCoro::Task<int> cancelUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId);
QCoro::Task<void> retryUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId);
QCoro::Task<void> deleteUnifiedTask(core::state::ProviderContainer& container, QString taskId, QString spaceId);
// The finished tasks of the active space only.
QCoro::Task<qint64> purgeTerminalTasks(core::state::ProviderContainer& container);

}  // namespace features::task_monitor
