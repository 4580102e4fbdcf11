#pragma once

// The execution-route receipts of the current run: under which identity they may be read, and
// one controller per identity that loads them, re-reads them on run-watch signals and on
// reconnection, polls them while routes are open, and checks that every answer continues the
// previous one. Stale answers are dropped by the controller's read generation.

#include "core/async/clock.h"
#include "core/state/state.h"
#include "features/agent/domain/models/execution_route.h"
#include "features/agent/domain/models/run_stream.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace features::agent {

inline size_t qHash(const ExecutionRouteAuthority& a, size_t seed = 0) {
  return qHashMulti(seed, a.scope.profileId, a.scope.generation, a.spaceId, a.spaceRevision, a.projectId, a.threadId,
                    a.runId);
}

struct ExecutionRouteViewState final {
  ExecutionRoutePhase phase = ExecutionRoutePhase::loading;
  QList<ExecutionRouteReceiptView> routes;
  std::optional<ExecutionRouteFailureCode> failure;
  bool pollLimitReached = false;

  [[nodiscard]] bool hasNonTerminal() const;
  bool operator==(const ExecutionRouteViewState&) const = default;
};

struct ExecutionRoutePollPolicy final {
  std::chrono::milliseconds interval{2000};
  int maxPolls = 12;

  bool operator==(const ExecutionRoutePollPolicy&) const = default;
};

extern const core::state::Provider<ExecutionRoutePollPolicy> executionRoutePollPolicyProvider;

[[nodiscard]] std::optional<ExecutionRouteAuthority> watchCurrentExecutionRouteAuthority(core::state::Ref& ref);
extern const core::state::Provider<std::optional<ExecutionRouteAuthority>> currentExecutionRouteAuthorityProvider;

// The previous accepted list and a new answer; throws protocolViolation when the answer does not
// continue the previous one.
[[nodiscard]] QList<ExecutionRouteReceiptView> acceptExecutionRoutes(const QList<ExecutionRouteReceiptView>& shown,
                                                                     const QList<ExecutionRouteReceiptView>& next,
                                                                     const QString& runId);

class ExecutionRouteController final : public core::state::Notifier<ExecutionRouteViewState> {
 public:
  explicit ExecutionRouteController(ExecutionRouteAuthority authority) : authority_(std::move(authority)) {}

  ExecutionRouteViewState build() override;
  // A read with the poll counter reset.
  void reload() { read(true); }

 private:
  void read(bool reset);
  QCoro::Task<> runRead(std::uint64_t generation);
  void scheduleIfNeeded();
  void requestReconciliation();
  void onSignal(const RunWatchSignal& signal);
  void onConnection(bool connected);
  [[nodiscard]] bool isCurrent();
  [[nodiscard]] bool connected();
  void queueRead(bool reset);

  ExecutionRouteAuthority authority_;
  core::async::Timer pollTimer_;
  std::uint64_t generation_ = 0;
  int pollCount_ = 0;
  bool inFlight_ = false;
  bool reconcileRequested_ = false;
  qint64 lastSignalSequence_ = 0;
  QHash<QString, qint64> receiptRevisions_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

extern const core::state::Family<core::state::NotifierProvider<ExecutionRouteController>, ExecutionRouteAuthority>
    executionRouteControllerProvider;

extern const core::state::Provider<std::optional<ExecutionRouteViewState>> currentExecutionRouteStateProvider;

}  // namespace features::agent
