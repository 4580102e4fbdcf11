/*
 * Defines the task monitor's providers and the builds of three of its notifiers. Lists, scoped
 * counts and root ids watch unifiedTaskMapProvider and are worked out again from its map, while a
 * follower of a single task registers with the map's notifier instead. The group providers each
 * pick one list out of taskProjectionsV2Provider. The task graph does not come from the map but is
 * fetched through the gateway.
 */
#include "features/task_monitor/domain/task_providers.h"

namespace features::task_monitor {

const core::state::Provider<std::shared_ptr<UnifiedTaskGateway>> unifiedTaskGatewayProvider(
    [](core::state::Ref&) { return makeGrpcUnifiedTaskGateway(); }, {.name = "unifiedTaskGatewayProvider"});

const core::state::Provider<std::shared_ptr<TaskRandomSource>> taskRandomSourceProvider(
    [](core::state::Ref&) { return makeSystemTaskRandomSource(); }, {.name = "taskRandomSourceProvider"});

// The tasks, and the imports and transfers the status bar sums up, are the session's.
const core::state::NotifierProvider<UnifiedTaskMapNotifier> unifiedTaskMapProvider(
    {.name = "unifiedTaskMapProvider", .sessionScoped = true});

const core::state::NotifierProvider<TaskProjectionsV2Notifier> taskProjectionsV2Provider(
    {.name = "taskProjectionsV2Provider", .sessionScoped = true});

const core::state::Provider<QList<KBImportGroup>> kbIngestGroupsProvider(
    [](core::state::Ref& ref) { return ref.watch(taskProjectionsV2Provider).kbGroups; },
    {.name = "kbIngestGroupsProvider", .sessionScoped = true});

const core::state::Provider<QList<LanTransferGroup>> lanTransferGroupsProvider(
    [](core::state::Ref& ref) { return ref.watch(taskProjectionsV2Provider).lanGroups; },
    {.name = "lanTransferGroupsProvider", .sessionScoped = true});

const core::state::StateProvider<TaskCategory> selectedCategoryProvider(
    [](core::state::Ref&) { return TaskCategory::unspecified; }, {.name = "selectedCategoryProvider"});

const core::state::StateProvider<std::optional<QString>> selectedKnowledgeBaseIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedKnowledgeBaseIdProvider"});

// The map is read, not watched, so this build gives only the first value; later ones arrive
// through setState in the callback. A task that is not in the map gives nullopt.
std::optional<TaskSnapshotInfo> UnifiedTaskByIdNotifier::build() {
  // Read before the watch starts, so that bringing the map up to date tells nothing to a half-built follower.
  const auto current = ref().read(unifiedTaskMapProvider);
  watch_ = ref().read(unifiedTaskMapProvider.notifier()).watchTask(id_, [this](const TaskSnapshotInfo* task) {
    setState(task ? std::optional<TaskSnapshotInfo>(*task) : std::nullopt);
  });
  // The callback holds `this`, so the handle is dropped when the provider is disposed.
  ref().onDispose([this] { watch_.reset(); });
  const auto* task = current.find(id_);
  return task ? std::optional<TaskSnapshotInfo>(*task) : std::nullopt;
}

const core::state::Family<core::state::NotifierProvider<UnifiedTaskByIdNotifier>, QString> unifiedTaskByIdProvider(
    {.name = "unifiedTaskByIdProvider", .autoDispose = true});

// Watches the whole map, since a change to any task along the parent chain can move the root.
const core::state::Family<core::state::Provider<QString>, QString> taskRootIdProvider(
    [](core::state::Ref& ref, const QString& id) { return findRootId(id, ref.watch(unifiedTaskMapProvider)); },
    {.name = "taskRootIdProvider", .autoDispose = true});

QList<TaskListEntry> TaskListNotifier::build() {
  const auto map = ref().watch(unifiedTaskMapProvider);
  // order_ outlives the single build and is given the new map and category each time; a change to
  // either reruns this.
  order_.update(map, ref().watch(selectedCategoryProvider));
  return order_.entries();
}

const core::state::NotifierProvider<TaskListNotifier> activeTaskListProvider(
    [] { return std::make_unique<TaskListNotifier>(TaskCountScope::active); }, {.name = "activeTaskListProvider"});

const core::state::NotifierProvider<TaskListNotifier> completedTaskListProvider(
    [] { return std::make_unique<TaskListNotifier>(TaskCountScope::terminal); },
    {.name = "completedTaskListProvider"});

ScopedTaskCounts ScopedTaskCountsNotifier::build() {
  const auto map = ref().watch(unifiedTaskMapProvider);
  // The first build has no earlier counts and reads the whole map, as does any build for which
  // updateTaskCounts answers nullopt.
  auto next = counts_ && countedFrom_ ? updateTaskCounts(*counts_, *countedFrom_, map, scope_) : std::nullopt;
  counts_ = next ? *next : countTasksForScope(map, scope_);
  // Stored together with counts_ on every build, and only after the update above, which needs the
  // map the old counts were made from.
  countedFrom_ = map;
  return *counts_;
}

// The scope is the family key, so each scope has its own notifier and its kept counts never mix
// with the other's.
const core::state::Family<core::state::NotifierProvider<ScopedTaskCountsNotifier>, TaskCountScope>
    scopedTaskCountsProvider({.name = "scopedTaskCountsProvider"});

const core::state::Family<core::state::FutureProvider<TaskGraphInfo>, TaskGraphQuery> taskGraphProvider(
    [](core::state::Ref& ref, const TaskGraphQuery& query) -> QCoro::Task<TaskGraphInfo> {
      const auto gateway = ref.read(unifiedTaskGatewayProvider);
      // `query` is a reference, so its strings are copied into the coroutine before it can
      // suspend. The local gateway pointer likewise keeps the gateway alive during the wait.
      QString root = query.rootTaskId;
      QString space = query.spaceId;
      co_return co_await gateway->getTaskGraph(std::move(root), std::move(space));
    },
    {.name = "taskGraphProvider"});

}  // namespace features::task_monitor
