#include "features/agent/domain/session/run_workspace_providers.h"

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/watch_reopener.h"
#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/log/log.h"
#include "core/paging/reopen_policy.h"
#include "features/agent/domain/capabilities/connector_gateway.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/session_providers.h"

#include <chrono>
#include <memory>
#include <optional>

namespace features::agent {
namespace {

constexpr std::chrono::milliseconds kWorkspaceSignalInterval{1000};

// A node agent that asks for a resync after every open must not have the watch reopened at once
// and for ever: each reopen of a row waits 200 ms longer, up to 5 s, and the eleventh ends it.
constexpr core::paging::ReopenSchedule kResyncReopens{.first = std::chrono::milliseconds(200),
                                                      .step = std::chrono::milliseconds(200),
                                                      .longest = std::chrono::seconds(5),
                                                      .maxReopens = 10,
                                                      .cleanStretch = std::chrono::seconds(30)};

const core::log::TaggedLogger& runWatchLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("RunWorkspace"));
  return logger;
}

QList<RunInfo> runsOrEmpty(const core::state::AsyncValue<QList<RunInfo>>& runs) {
  if (!runs.hasValue() || runs.hasError() || runs.isLoading()) return {};
  return runs.requireValue();
}

std::optional<RunInfo> findRun(const QList<RunInfo>& runs, const std::optional<QString>& runId) {
  if (!runId) return std::nullopt;
  for (const RunInfo& run : runs) {
    if (run.runId == *runId) return run;
  }
  return std::nullopt;
}

}  // namespace

struct RunWatchResyncs final {
  RunWatchResyncs() {
    reopens.setHooks({.open =
                          [this](const core::connection::StreamKey& key) {
                            // No listener between two builds: the next one opens the call.
                            orphaned = !open;
                            if (open) open(key);
                          },
                      // Back a clean stretch past its row's end: the panel's notice leaves.
                      .back = [this] { end = nullptr; }});
  }
  QString runId;
  // The watch's one row: each of its calls (the watch from its cursor, the snapshot validated after
  // a gap) opens through it, and each end of a call (a resync, an outage, an early end) is a step of
  // it; the stream listened last opens the next call.
  core::connection::WatchReopener reopens{QStringLiteral("watchRun"), kResyncReopens};
  std::function<void(const core::connection::StreamKey&)> open;
  // The listener whose open that is, and whether the row's running call went with a listener (or
  // found none), so that the next listener opens one.
  const void* listener = nullptr;
  bool orphaned = false;
  // Where the watch follows from, and whether its next call validates the snapshot.
  qint64 last = 0;
  bool resyncNext = false;
  // Set once the row passed its cap: the panel says so while the watch goes on at its longest wait.
  std::exception_ptr end;

  // Another run is current: its row is its own.
  void follow(const QString& id) {
    if (runId == id) return;
    runId = id;
    forget();
  }
  void forget() {
    reopens.stop();
    orphaned = false;
    end = nullptr;
    last = 0;
    resyncNext = false;
  }
};

bool isResumableRunStatus(const QString& status) {
  return status == QLatin1String("running") || status == QLatin1String("pending") ||
         status == QLatin1String("waiting_user");
}

bool isFinishedRunStatus(const QString& status) {
  return status == QLatin1String("completed") || status == QLatin1String("failed") ||
         status == QLatin1String("cancelled") || status == QLatin1String("interrupted");
}

std::optional<RunInfo> selectResumableRun(const QList<RunInfo>& runs) {
  for (const RunInfo& run : runs) {
    if (isResumableRunStatus(run.status)) return run;
  }
  return std::nullopt;
}

std::optional<QString> selectCurrentRunId(const QList<RunInfo>& runs) {
  if (runs.isEmpty()) return std::nullopt;
  if (const auto resumable = selectResumableRun(runs)) return resumable->runId;
  return runs.first().runId;
}

bool shouldWatchRun(const std::optional<RunInfo>& run) { return run && !isFinishedRunStatus(run->status); }

bool shouldStartRunWatch(const std::optional<QString>& activeExecutionRunId, const std::optional<RunInfo>& run,
                         const std::optional<QString>& currentRunId) {
  if (!currentRunId || currentRunId->isEmpty()) return false;
  if (activeExecutionRunId && *activeExecutionRunId == *currentRunId) return true;
  return shouldWatchRun(run);
}

std::optional<QString> watchCurrentRunId(core::state::Ref& ref) {
  const auto active = ref.watch(activeExecutionRunIdProvider);
  if (active && !active->isEmpty()) return active;
  return selectCurrentRunId(runsOrEmpty(ref.watch(currentProjectRunListProvider)));
}

bool watchCurrentRunIsActive(core::state::Ref& ref) {
  const auto runId = ref.watch(currentRunIdProvider);
  const auto runs = runsOrEmpty(ref.watch(currentProjectRunListProvider));
  return shouldStartRunWatch(ref.watch(activeExecutionRunIdProvider), findRun(runs, runId), runId);
}

QCoro::Task<RunWorkspace> loadCurrentRunWorkspace(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  const auto runId = ref.watch(currentRunIdProvider);
  if (!runId || runId->isEmpty()) co_return RunWorkspace{};
  co_return co_await runs->getRunWorkspace(*runId);
}

QCoro::Task<RunPlan> loadCurrentRunPlan(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  const auto runId = ref.watch(currentRunIdProvider);
  if (!runId || runId->isEmpty()) co_return RunPlan{};
  co_return co_await runs->getRunPlan(*runId);
}

QCoro::Task<RunCostSummary> loadCurrentRunCostSummary(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  const auto runId = ref.watch(currentRunIdProvider);
  if (!runId || runId->isEmpty()) co_return RunCostSummary{};
  co_return co_await runs->getRunCostSummary(*runId);
}

QCoro::Task<QList<WireMessageCopy>> loadCurrentConnectorActions(core::state::Ref& ref) {
  ConnectorGateway* connectors = ref.watch(connectorGatewayProvider);
  const auto runId = ref.watch(currentRunIdProvider);
  if (!runId || runId->isEmpty()) co_return QList<WireMessageCopy>{};
  const ConnectorActionsPage page = co_await connectors->listActions(*runId);
  co_return page.records;
}

QCoro::Task<QList<RunApproval>> loadPendingRunApprovals(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  auto waitProject = ref.watch(currentProjectProvider.future());
  const auto project = co_await std::move(waitProject);
  if (!project) co_return QList<RunApproval>{};
  co_return co_await runs->listPendingRunApprovals(project->id);
}

QCoro::Task<ProjectConceptGraph> loadCurrentProjectConceptGraph(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  auto waitProject = ref.watch(currentProjectProvider.future());
  auto self = ref;
  const auto project = co_await std::move(waitProject);
  if (!project || !co_await core::connection::untilTheAccountIsTold(self)) co_return ProjectConceptGraph{};
  co_return co_await runs->getProjectConceptGraph(project->id);
}

QCoro::Task<QList<ProjectMemory>> loadCurrentProjectMemoryCandidates(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  auto waitProject = ref.watch(currentProjectProvider.future());
  const auto project = co_await std::move(waitProject);
  if (!project) co_return QList<ProjectMemory>{};
  co_return co_await runs->listProjectMemories(project->id, {ProjectMemoryStatus::active},
                                              {ProjectMemoryTrust::candidate}, false, 50);
}

QCoro::Task<RunRuntimeMetricsSummary> loadCurrentProjectRuntimeMetrics(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  auto waitProject = ref.watch(currentProjectProvider.future());
  const auto project = co_await std::move(waitProject);
  if (!project || project->threadId.isEmpty()) co_return RunRuntimeMetricsSummary{};
  co_return co_await runs->getRunRuntimeMetricsSummary(project->threadId);
}

QCoro::Task<QList<ProjectMemory>> loadProjectMemoryHistory(core::state::Ref& ref, const QString& projectId) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  const QString id = projectId;
  if (id.isEmpty()) co_return QList<ProjectMemory>{};
  const QList<ProjectMemoryStatus> statuses{ProjectMemoryStatus::active, ProjectMemoryStatus::revoked};
  co_return co_await runs->listProjectMemories(id, statuses, QList<ProjectMemoryTrust>(), true, 200);
}

QCoro::Task<QList<RunPlanRevisionSummary>> loadRunPlanRevisionHistory(core::state::Ref& ref, const QString& runId) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  const QString id = runId.trimmed();
  if (id.isEmpty()) co_return QList<RunPlanRevisionSummary>{};
  co_return co_await runs->listRunPlanRevisions(id);
}

void refreshRunWorkspace(core::state::Ref& ref) {
  ref.invalidate(currentProjectRunListProvider);
  ref.invalidate(currentRunWorkspaceProvider);
  ref.invalidate(currentRunPlanProvider);
  ref.invalidate(currentRunCostSummaryProvider);
  ref.invalidate(currentProjectConceptGraphProvider);
  ref.invalidate(currentProjectMemoryCandidatesProvider);
  ref.invalidate(pendingRunApprovalsProvider);
  ref.invalidate(currentConnectorActionsProvider);
  ref.invalidate(currentProjectGoalsProvider);
}

core::async::Stream<RunWatchSignal> watchCurrentRun(core::state::Ref& ref) {
  const auto runId = ref.watch(currentRunIdProvider);
  const auto runs = runsOrEmpty(ref.watch(currentProjectRunListProvider));
  const auto active = ref.watch(activeExecutionRunIdProvider);
  auto gateway = ref.watch(chatSessionGatewaysProvider).runs;
  if (!shouldStartRunWatch(active, findRun(runs, runId), runId)) {
    return core::async::Stream<RunWatchSignal>([](core::async::StreamHandlers<RunWatchSignal> handlers) {
      if (handlers.onDone) handlers.onDone();
      return core::async::Subscription();
    });
  }
  const QString id = *runId;
  auto self = ref;
  const auto resyncs = ref.read(runWatchResyncsProvider);
  resyncs->follow(id);
  // Past its row's end the watch keeps trying while the panel shows its signals.
  resyncs->reopens.followShown(ref.container(), currentRunWatcherProvider);
  // The node agent back (after an outage, or a new one after a restart): a watch that waits out a
  // pause or goes on past its row's end follows again at once, in a new row, as 重新跟随 does, from
  // the run list read again; one that runs goes on.
  ref.listen(core::connection::nodeAgentReturnsProvider, [self, resyncs](const std::uint64_t&) mutable {
    if (!resyncs->reopens.waiting() && !resyncs->reopens.paused() && !resyncs->reopens.heldForReturn()) return;
    resyncs->forget();
    self.invalidate(currentProjectRunListProvider);
    self.invalidateSelf();
  });
  return core::async::Stream<RunWatchSignal>([self, gateway, id,
                                              resyncs](core::async::StreamHandlers<RunWatchSignal> out) {
    if (resyncs->end && out.onError) out.onError(resyncs->end);
    struct Watch {
      std::optional<core::async::Duration> lastWorkspaceRefresh;  // none: the first change refreshes
      bool terminal = false;
    };
    auto watch = std::make_shared<Watch>();
    std::weak_ptr<Watch> weak = watch;
    // A step of the row: the row's end is said on the panel, once a row.
    const auto stepped = [resyncs, out](core::paging::ReopenCause cause) {
      if (const auto end = resyncs->reopens.reopen(cause)) {
        resyncs->end = end;
        runWatchLog().w(QStringLiteral("the run watch keeps needing to be reopened"), core::log::LogError::of(end));
        if (out.onError) out.onError(end);
      }
    };
    auto open = [self, gateway, id, resyncs, out, weak, stepped](const core::connection::StreamKey& key) mutable {
      if (!weak.lock()) return;
      if (resyncs->resyncNext) {
        resyncs->reopens.listen(
            gateway->resyncRun(key, id),
            core::async::StreamHandlers<RunWatchSignal>{
                .onData =
                    [self, out, resyncs](const RunWatchSignal& signal) mutable {
                      resyncs->resyncNext = false;
                      resyncs->last = signal.sequence;
                      // Paced before the views are read again: their rebuild finds the wait set.
                      const auto end = resyncs->reopens.reopen(core::paging::ReopenCause::resync);
                      if (end) {
                        resyncs->end = end;
                        runWatchLog().w(QStringLiteral("the run watch keeps needing to be resynced"),
                                        core::log::LogError::of(end));
                      }
                      refreshRunWorkspace(self);
                      if (out.onData) out.onData(signal);
                      if (end) {
                        if (out.onError) out.onError(end);
                      } else if (out.onDone) {
                        out.onDone();
                      }
                    },
                // The snapshot could not be had or was broken: validated again after the row's wait.
                .onError = [stepped](std::exception_ptr) { stepped(core::paging::ReopenCause::failed); }});
        return;
      }
      resyncs->reopens.listen(
          gateway->watchRun(key, id, resyncs->last),
          core::async::StreamHandlers<RunWatchSignal>{
              .onData =
                  [self, out, weak, resyncs](const RunWatchSignal& signal) mutable {
                    auto watch = weak.lock();
                    if (!watch) return;
                    resyncs->last = signal.sequence;
                    watch->terminal = watch->terminal || signal.terminal;
                    if (signal.toolActivityChanged) {
                      const auto now = core::async::clock().elapsed();
                      if (signal.terminal || !watch->lastWorkspaceRefresh ||
                          now - *watch->lastWorkspaceRefresh >= kWorkspaceSignalInterval) {
                        self.invalidate(currentRunWorkspaceProvider);
                        self.invalidate(currentRunCostSummaryProvider);
                        watch->lastWorkspaceRefresh = now;
                      }
                    }
                    if (signal.runCompleted) self.invalidate(currentProjectConceptGraphProvider);
                    if (signal.planRevisionCreated) self.invalidate(currentRunPlanProvider);
                    if (signal.awaitingUser) {
                      self.invalidate(currentRunWorkspaceProvider);
                      self.invalidate(pendingRunApprovalsProvider);
                      self.invalidate(currentConnectorActionsProvider);
                    }
                    if (signal.guidanceChanged) self.invalidate(activeRunGuidanceProvider);
                    if (signal.terminal) {
                      self.invalidate(currentProjectRunListProvider);
                      self.invalidate(currentRunWorkspaceProvider);
                      self.invalidate(currentRunCostSummaryProvider);
                      self.invalidate(currentConnectorActionsProvider);
                    }
                    if (out.onData) out.onData(signal);
                  },
              .onError =
                  [resyncs, stepped](std::exception_ptr error) {
                    try {
                      std::rethrow_exception(error);
                    } catch (const RunWatchGap&) {
                      // The snapshot is validated at once, in the row it is part of.
                      resyncs->resyncNext = true;
                      resyncs->reopens.again(std::chrono::milliseconds{0});
                      return;
                    } catch (...) {
                    }
                    stepped(core::paging::ReopenCause::failed);
                  },
              .onDone =
                  [out, weak, resyncs, stepped] {
                    const auto watch = weak.lock();
                    if (watch && watch->terminal) {
                      // The run's outcome came: nothing more to follow.
                      resyncs->reopens.stop();
                      if (out.onDone) out.onDone();
                      return;
                    }
                    stepped(core::paging::ReopenCause::ended);
                  }});
    };
    // A step asked for a pause before this open: its wait opens it.
    resyncs->open = open;
    resyncs->listener = watch.get();
    // Opened in a later turn: a rebuild in this one (the run list read in) replaces this listener
    // first. A call that went with the listener before is opened again.
    core::async::post([resyncs, weak, me = watch.get()] {
      if (!weak.lock() || resyncs->listener != me) return;
      if (resyncs->reopens.idle() || (resyncs->reopens.running() && resyncs->orphaned)) resyncs->reopens.resume();
    });
    return core::async::Subscription([resyncs, watch] {
      // The call of the listener that goes goes with it; a later listener opens its own.
      if (resyncs->listener != watch.get()) return;
      resyncs->listener = nullptr;
      resyncs->open = nullptr;
      if (resyncs->reopens.running()) {
        resyncs->reopens.cancelCall();
        resyncs->orphaned = true;
      }
    });
  });
}

void followCurrentRunAgain(core::state::ProviderContainer& container) {
  container.read(runWatchResyncsProvider)->forget();
  container.invalidate(currentProjectRunListProvider);
  container.invalidate(currentRunWatcherProvider);
}

}  // namespace features::agent

namespace features::agent {

const core::state::Provider<std::optional<QString>> currentRunIdProvider(watchCurrentRunId,
                                                                         {.name = "currentRunIdProvider"});

const core::state::Provider<bool> currentRunIsActiveProvider(watchCurrentRunIsActive,
                                                             {.name = "currentRunIsActiveProvider"});

const core::state::FutureProvider<RunWorkspace> currentRunWorkspaceProvider(loadCurrentRunWorkspace,
                                                                            {.name = "currentRunWorkspaceProvider"});

const core::state::FutureProvider<RunPlan> currentRunPlanProvider(loadCurrentRunPlan,
                                                                  {.name = "currentRunPlanProvider"});

const core::state::FutureProvider<RunCostSummary> currentRunCostSummaryProvider(
    loadCurrentRunCostSummary, {.name = "currentRunCostSummaryProvider"});

const core::state::FutureProvider<QList<WireMessageCopy>> currentConnectorActionsProvider(
    loadCurrentConnectorActions, {.name = "currentConnectorActionsProvider"});

const core::state::FutureProvider<QList<RunApproval>> pendingRunApprovalsProvider(
    loadPendingRunApprovals, {.name = "pendingRunApprovalsProvider"});

const core::state::FutureProvider<ProjectConceptGraph> currentProjectConceptGraphProvider(
    loadCurrentProjectConceptGraph, {.name = "currentProjectConceptGraphProvider", .sessionScoped = true});

const core::state::FutureProvider<QList<ProjectMemory>> currentProjectMemoryCandidatesProvider(
    loadCurrentProjectMemoryCandidates, {.name = "currentProjectMemoryCandidatesProvider"});

const core::state::FutureProvider<RunRuntimeMetricsSummary> currentProjectRuntimeMetricsProvider(
    loadCurrentProjectRuntimeMetrics, {.name = "currentProjectRuntimeMetricsProvider"});

const core::state::Family<core::state::FutureProvider<QList<ProjectMemory>>, QString> projectMemoryHistoryProvider(
    loadProjectMemoryHistory, {.name = "projectMemoryHistoryProvider"});

const core::state::Family<core::state::FutureProvider<QList<RunPlanRevisionSummary>>, QString>
    runPlanRevisionHistoryProvider(loadRunPlanRevisionHistory, {.name = "runPlanRevisionHistoryProvider"});

const core::state::Family<core::state::StateProvider<bool>, QString> runAutoApprovalProvider(
    [](core::state::Ref&, const QString&) { return false; }, {.name = "runAutoApprovalProvider"});

// The account's run, as it moves: its watch leaves with the session.
const core::state::StreamProvider<RunWatchSignal> currentRunWatcherProvider(
    watchCurrentRun, {.name = "currentRunWatcherProvider", .sessionScoped = true});

const core::state::Provider<std::shared_ptr<RunWatchResyncs>> runWatchResyncsProvider(
    [](core::state::Ref& ref) {
      auto resyncs = std::make_shared<RunWatchResyncs>();
      // The watch's provider hears the returns itself (it reads the run list again first); while one
      // waits for a new process to say whose account it holds, the row opens nothing on that process.
      const auto* connector = ref.read(core::connection::nodeAgentConnectorProvider);
      resyncs->reopens.followReturns({}, core::connection::returnHeldCheckOf(connector));
      return resyncs;
    },
    {.name = "runWatchResyncsProvider"});

}  // namespace features::agent
