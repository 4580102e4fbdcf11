/*
 * Sets up the panel's surroundings for a test around one shared RunWorkspaceData. A test changes
 * that data, and the overridden providers read it on their next load, so values already loaded
 * stay as they were until something reloads them. Calls made by the tiles end up in the four
 * fakes, each of which can be told to throw through its failure hook. Results arrive
 * asynchronously, so settle() has to run before a test looks at them, and follow() comes before
 * reload() when load counts matter.
 */
#pragma once

// The run workspace panel on the fake chat session: every run state holder answers what the
// harness holds (counting its loads), and the gateways the tiles change through record their calls.

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/agent/domain/capabilities/connector_gateway.h"
#include "features/agent/domain/session/execution_route_state.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/domain/gateways/run_approval_resolution_provider.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_services.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace features::agent::run_workspace::testing {

// Filled by position in FakeResolver, so the field order here and the braced list there have to
// change together.
struct ResolveCall final {
  QString approvalId;
  RunApprovalDecision decision;
  QString projectId;
  QString runId;
  QList<RunApprovalAnswerInput> answers;
};

class FakeResolver final : public RunApprovalResolutionGateway {
 public:
  QList<ResolveCall> calls;
  std::function<void()> failure;  // throws when set

  QCoro::Task<RunApproval> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId,
                                              QString runId, QList<RunApprovalAnswerInput> answers) override {
    // Recorded before failure runs, so a refused call counts too: a first try that throws and a
    // second that succeeds leave two entries.
    calls.append({approvalId, decision, projectId, runId, answers});
    // A throw here happens inside the coroutine, so it is kept in the task and surfaces where the
    // caller awaits it, not where it makes the call.
    if (failure) failure();
    // The answer is blank rather than built from approvalId, so tests check calls and not the
    // returned record.
    co_return RunApproval{};
  }
};

// The two list methods answer blank values and record nothing; the connector records a test wants
// shown go through RunWorkspaceData::connectorRecords instead.
class FakeConnectors final : public ConnectorGateway {
 public:
  QStringList calls;  // "start:<action>:<approval>" or "cancel:<action>"
  // Shared by start and cancel: once set, it fails both until the test clears it.
  std::function<void()> failure;

  QCoro::Task<ConnectorCapabilities> listCapabilities(PermissionProfileRef) override { co_return ConnectorCapabilities{}; }
  QCoro::Task<ConnectorActionsPage> listActions(QString) override { co_return ConnectorActionsPage{}; }
  QCoro::Task<ConnectorActionRef> startAction(ConnectorActionRef action, QString approvalId) override {
    // Starting action "a1" under approval "p2" leaves "start:a1:p2"; an empty approval id still
    // leaves the second colon, as in "start:a1:".
    calls.append(QStringLiteral("start:") + action.actionId + QLatin1Char(':') + approvalId);
    if (failure) failure();
    co_return action;
  }
  QCoro::Task<ConnectorActionRef> cancelAction(ConnectorActionRef action) override {
    calls.append(QStringLiteral("cancel:") + action.actionId);
    if (failure) failure();
    co_return action;
  }
};

class FakeSubAgents final : public RunSubAgentControlGateway {
 public:
  // Kept apart from guidance, so the order between an interrupt and a guidance call can't be read
  // from these lists.
  QStringList interrupts;  // request ids
  QStringList guidance;    // "<request id>:<content>:<version>"
  std::function<void()> failure;

  QCoro::Task<RunSubAgent> interruptRunSubAgent(QString requestId, QString, QString) override {
    interrupts.append(requestId);
    if (failure) failure();
    co_return RunSubAgent{};
  }
  QCoro::Task<> guideRunSubAgent(QString content, qint64 version, QString requestId, QString, QString) override {
    // Guiding request "r1" with "go on" at version 3 leaves "r1:go on:3". The two unnamed
    // arguments are not recorded.
    guidance.append(requestId + QLatin1Char(':') + content + QLatin1Char(':') + QString::number(version));
    if (failure) failure();
    co_return;
  }
};

class FakeMemoryReview final : public ProjectMemoryReviewGateway {
 public:
  QStringList calls;  // "confirm:<id>:<project>", "revoke:...", "correct:<id>:<text>:<project>"
  std::function<void()> failure;

  QCoro::Task<> confirm(ProjectMemory memory, QString projectId) override {
    // Of the memory only the item id is kept, so a test can't see from here which text or state
    // was confirmed.
    calls.append(QStringLiteral("confirm:") + memory.itemId + QLatin1Char(':') + projectId);
    if (failure) failure();
    co_return;
  }
  QCoro::Task<> revoke(ProjectMemory memory, QString projectId) override {
    calls.append(QStringLiteral("revoke:") + memory.itemId + QLatin1Char(':') + projectId);
    if (failure) failure();
    co_return;
  }
  QCoro::Task<> correct(ProjectMemory memory, QString text, QString projectId) override {
    // The text goes in as it is, colons included, so compare the whole entry instead of splitting
    // it.
    calls.append(QStringLiteral("correct:") + memory.itemId + QLatin1Char(':') + text + QLatin1Char(':') + projectId);
    if (failure) failure();
    co_return;
  }
};

// What the harness's state holders answer; loads counts the loads of each.
struct RunWorkspaceData final {
  RunWorkspace workspace;
  RunPlan plan;
  RunCostSummary cost;
  RunRuntimeMetricsSummary metrics;
  ProjectConceptGraph graph;
  QList<ProjectMemory> memories;
  QList<WireMessageCopy> connectorRecords;
  // Read at each load, so a test can let the first load succeed, then set this and reload to get a
  // failure after good data.
  bool connectorsFail = false;
  bool workspaceFails = false;
  // The live watch of the run failed with this (the run is then one to follow).
  std::exception_ptr watchFailure;
  // Feeds both the route state and the route authority; left unset, neither of them has a value.
  std::optional<ExecutionRouteViewState> routes;
  // Keys in use are workspace, graph, memories, connectors, pending and runs. Plan, cost and
  // metrics are answered without being counted.
  QHash<QString, int> loads;
  QStringList openedUrls;
  bool openSucceeds = true;
};

// The order of the members matters. The session's overrides are built from the data and the fakes,
// so these are declared first; destruction runs the other way, so the host and the session go
// before the fakes they use.
struct RunWorkspaceHarness {
  std::shared_ptr<RunWorkspaceData> data = std::make_shared<RunWorkspaceData>();
  std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
  std::shared_ptr<FakeSubAgents> subAgents = std::make_shared<FakeSubAgents>();
  std::shared_ptr<FakeMemoryReview> memory = std::make_shared<FakeMemoryReview>();
  // Held by value and handed to the overrides as a raw pointer. The address stays good because the
  // QWidget member keeps the harness from being copied or moved.
  FakeConnectors connectors;
  features::agent::testing::ChatSession session;
  QWidget host;

  RunWorkspaceHarness() : session(overrides(data, resolver, subAgents, memory, &connectors)) {
    // Widgets built under host reach the session's overridden providers through this scope, so a
    // test must parent its panel to host.
    core::state::attachScope(host, session.container);
    host.resize(480, 900);
  }

  // Static, and given all it needs as arguments, because it runs while session is still being
  // initialised and host does not exist yet.
  static std::vector<core::state::Override> overrides(std::shared_ptr<RunWorkspaceData> d,
                                                      std::shared_ptr<FakeResolver> resolver,
                                                      std::shared_ptr<FakeSubAgents> subAgents,
                                                      std::shared_ptr<FakeMemoryReview> memory,
                                                      FakeConnectors* connectors) {
    using core::state::Ref;
    return {
        currentRunWorkspaceProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<RunWorkspace> {
              // Counted before the failure check, so failed loads are in the total as well. The
              // first use of a key starts from zero.
              ++d->loads["workspace"];
              if (d->workspaceFails) throw std::runtime_error("workspace read failed");
              // Passed as const so that the answer is a copy: data keeps its value for the next
              // load.
              co_return std::as_const(d->workspace);
            },
            d)),
        currentRunPlanProvider.overrideWith(
            core::async::bindFrame([](auto d, Ref&) -> QCoro::Task<RunPlan> { co_return std::as_const(d->plan); }, d)),
        currentRunCostSummaryProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<RunCostSummary> { co_return std::as_const(d->cost); }, d)),
        currentProjectRuntimeMetricsProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<RunRuntimeMetricsSummary> { co_return std::as_const(d->metrics); }, d)),
        currentProjectConceptGraphProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<ProjectConceptGraph> {
              ++d->loads["graph"];
              co_return std::as_const(d->graph);
            },
            d)),
        currentProjectMemoryCandidatesProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<QList<ProjectMemory>> {
              ++d->loads["memories"];
              co_return std::as_const(d->memories);
            },
            d)),
        currentConnectorActionsProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<QList<WireMessageCopy>> {
              ++d->loads["connectors"];
              if (d->connectorsFail) throw std::runtime_error("connector list failed");
              co_return std::as_const(d->connectorRecords);
            },
            d)),
        pendingRunApprovalsProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<QList<RunApproval>> {
              ++d->loads["pending"];
              // Always an empty list; the provider is here for its load count.
              co_return QList<RunApproval>{};
            },
            d)),
        currentProjectRunListProvider.overrideWith(core::async::bindFrame(
            [](auto d, Ref&) -> QCoro::Task<QList<RunInfo>> {
              ++d->loads["runs"];
              co_return QList<RunInfo>{};
            },
            d)),
        // The system's own wording: tests read the fallbacks.
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
        currentRunWatcherProvider.overrideWith([d](Ref&) {
          // Without a failure the stream is a blank one, and tests bring about reloads themselves
          // through reload().
          if (!d->watchFailure) return core::async::Stream<RunWatchSignal>();
          return core::async::Stream<RunWatchSignal>([failure = d->watchFailure](core::async::StreamHandlers<RunWatchSignal> out) {
            // The error is delivered during the subscribe call, before the subscription is
            // returned, so a listener has to cope with an error that early.
            if (out.onError) out.onError(failure);
            return core::async::Subscription();
          });
        }),
        currentRunIsActiveProvider.overrideWith([d](Ref&) { return d->watchFailure != nullptr; }),
        currentExecutionRouteAuthorityProvider.overrideWith([d](Ref&) -> std::optional<ExecutionRouteAuthority> {
          // The authority names the fixed run "run-1", so routes set by a test should belong to
          // that run.
          if (!d->routes) return std::nullopt;
          return ExecutionRouteAuthority{.runId = QStringLiteral("run-1")};
        }),
        currentExecutionRouteStateProvider.overrideWith([d](Ref&) { return d->routes; }),
        runApprovalResolutionGatewayProvider.overrideWithValue(std::shared_ptr<RunApprovalResolutionGateway>(resolver)),
        connectorGatewayProvider.overrideWithValue(static_cast<ConnectorGateway*>(connectors)),
        runSubAgentControlGatewayProvider.overrideWithValue(std::shared_ptr<RunSubAgentControlGateway>(subAgents)),
        projectMemoryReviewGatewayProvider.overrideWithValue(std::shared_ptr<ProjectMemoryReviewGateway>(memory)),
        runWorkspaceUrlOpenerProvider.overrideWithValue(
            RunWorkspaceUrlOpener(
                core::async::bindFrame(
                    [](auto d, QString url) -> QCoro::Task<bool> {
                      // Noted before the result is decided, so a URL that fails to open is listed
                      // too.
                      d->openedUrls.append(url);
                      co_return std::as_const(d->openSucceeds);
                    },
                    d))),
    };
  }

  // Keeps the reloadable holders listened to, so that a reload loads them at once.
  void follow() {
    auto& c = session.container;
    const auto ignore = [](const auto&) {};
    // The subscription is stored because dropping it would end the listening. Plan, cost and
    // metrics are not followed.
    followed.push_back(c.listen(currentRunWorkspaceProvider, ignore));
    followed.push_back(c.listen(currentProjectRunListProvider, ignore));
    followed.push_back(c.listen(pendingRunApprovalsProvider, ignore));
    followed.push_back(c.listen(currentConnectorActionsProvider, ignore));
    followed.push_back(c.listen(currentProjectMemoryCandidatesProvider, ignore));
    followed.push_back(c.listen(currentProjectConceptGraphProvider, ignore));
    settle();
  }
  // Declared after session, so these subscriptions are released before the container they listen
  // to.
  std::vector<core::state::ProviderSubscription> followed;

  void settle() {
    // Work finished in one queue can post more to the other, so both are drained in turn. Four
    // rounds bound the wait; a longer chain of steps needs another settle().
    for (int i = 0; i < 4; ++i) {
      session.settle();
      QApplication::processEvents();
    }
  }
  void advance(std::chrono::milliseconds by) {
    // The clock moves first, so that whatever becomes due is run by the settle that follows.
    session.clock.advance(by);
    settle();
  }
  // Reloads the state holders as a watch signal would.
  void reload() {
    // Only three of the six followed holders are invalidated, so the counts for graph, runs and
    // pending are not raised by this.
    session.container.invalidate(currentRunWorkspaceProvider);
    session.container.invalidate(currentProjectMemoryCandidatesProvider);
    session.container.invalidate(currentConnectorActionsProvider);
    settle();
  }
  std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return session.container.read(core::feedback::appFeedbackProvider);
  }
  // A holder that has not loaded, or a misspelt name, gives 0.
  int loads(const char* name) const { return data->loads.value(QString::fromLatin1(name)); }
};

}  // namespace features::agent::run_workspace::testing
