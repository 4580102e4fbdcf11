/*
 * Turns the current run, project and space into a read identity, and keeps a controller's receipt
 * list in step with the node agent. A read goes from read to runRead, through
 * acceptExecutionRoutes into the state, and scheduleIfNeeded may then set the next poll. While a
 * read is in flight, further requests leave reconcileRequested_ set and runRead queues the
 * follow-up. generation_ decides whether an answer may still be applied, and deferred callbacks
 * test life_ before they touch the controller.
 */
#include "features/agent/domain/session/execution_route_state.h"

#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"

#include <QSet>

namespace features::agent {

using namespace std::chrono_literals;

// False for an empty list, which is why scheduleIfNeeded tests emptiness separately.
bool ExecutionRouteViewState::hasNonTerminal() const {
  return std::any_of(routes.begin(), routes.end(), [](const ExecutionRouteReceiptView& r) { return !r.isTerminal(); });
}

std::optional<ExecutionRouteAuthority> watchCurrentExecutionRouteAuthority(core::state::Ref& ref) {
  const auto runList = ref.watch(currentRunListAuthorityProvider);
  // Receipts are matched to this id exactly, so a listed " r1 " has to become "r1"; a blank id
  // gives no authority.
  const QString runId = ref.watch(currentRunIdProvider).value_or(QString()).trimmed();
  const qint64 revision = ref.watch(chatActiveSpaceProvider).revision;
  if (!runList || runId.isEmpty() || revision <= 0) return std::nullopt;
  return ExecutionRouteAuthority{.scope = {runList->profileId, runList->profileGeneration},
                                 .spaceId = runList->spaceId,
                                 .spaceRevision = revision,
                                 .projectId = runList->projectId,
                                 .threadId = runList->threadId,
                                 .runId = runId};
}

QList<ExecutionRouteReceiptView> acceptExecutionRoutes(const QList<ExecutionRouteReceiptView>& shown,
                                                       const QList<ExecutionRouteReceiptView>& next,
                                                       const QString& runId) {
  auto violation = [](const char* what) { return ExecutionRouteFailure(ExecutionRouteFailureCode::protocolViolation, what); };
  QHash<QString, const ExecutionRouteReceiptView*> byOperation;
  for (const ExecutionRouteReceiptView& receipt : next) {
    if (receipt.runId != runId) throw violation("receipt of another run");
    if (byOperation.contains(receipt.operationId)) throw violation("operation listed twice");
    byOperation.insert(receipt.operationId, &receipt);
  }
  // Operations new in the answer need no counterpart here. With op1 shown at revision 2 and digest
  // d, revision 3 passes with any digest, revision 2 needs digest d, and revision 1 is refused.
  for (const ExecutionRouteReceiptView& before : shown) {
    const auto* after = byOperation.value(before.operationId);
    if (after == nullptr) throw violation("operation disappeared");
    if (after->revision < before.revision) throw violation("revision went back");
    if (after->revision == before.revision && after->contentSha256 != before.contentSha256) {
      throw violation("receipt changed at one revision");
    }
  }
  return next;
}

ExecutionRouteViewState ExecutionRouteController::build() {
  std::weak_ptr<int> life = life_;
  ref().listen(currentRunWatcherProvider,
               [this, life](const core::state::AsyncValue<RunWatchSignal>*, const core::state::AsyncValue<RunWatchSignal>& next) {
                 if (life.expired()) return;
                 if (const auto& signal = next.valueOrNone()) onSignal(*signal);
               });
  // A true without an earlier false does not reload, since build queues the first read itself.
  ref().listen(chatNodeAgentConnectedProvider, [this, life](const bool* previous, const bool& next) {
    if (life.expired()) return;
    if (!next) {
      onConnection(false);
    } else if (previous != nullptr && !*previous) {
      onConnection(true);
    }
  });
  ref().onDispose([this, life] {
    if (life.expired()) return;
    ++generation_;
    pollTimer_.cancel();
  });
  // Deferred because read uses state(), which has its first value once build has returned.
  queueRead(true);
  return ExecutionRouteViewState{};
}

bool ExecutionRouteController::isCurrent() {
  if (!token().isCurrent()) return false;
  // After a change of run, thread, project, space or profile the provider gives another identity,
  // and this controller stops reading and publishing.
  return ref().read(currentExecutionRouteAuthorityProvider) == std::optional(authority_);
}

bool ExecutionRouteController::connected() { return ref().read(chatNodeAgentConnectedProvider); }

void ExecutionRouteController::queueRead(bool reset) {
  std::weak_ptr<int> life = life_;
  auto alive = token();
  core::async::singleShot(0ms, [this, life, alive, reset] {
    if (!life.expired() && alive.isCurrent()) read(reset);
  }).detach();
}

void ExecutionRouteController::read(bool reset) {
  if (!isCurrent()) return;
  // However many requests arrive during one read, the flag leads to a single follow-up.
  if (inFlight_) {
    reconcileRequested_ = true;
    return;
  }
  pollTimer_.cancel();
  if (reset) pollCount_ = 0;
  const auto shown = state().routes;
  if (!connected()) {
    setState(ExecutionRouteViewState{ExecutionRoutePhase::failed, shown, ExecutionRouteFailureCode::transport, false});
    return;
  }
  const std::uint64_t generation = ++generation_;
  // Set before runRead is called: the coroutine starts at once and may finish inside the call, and
  // setting the flag afterwards would then block later reads.
  inFlight_ = true;
  reconcileRequested_ = false;
  setState(ExecutionRouteViewState{shown.isEmpty() ? ExecutionRoutePhase::loading : ExecutionRoutePhase::reconciling,
                                   shown, std::nullopt, false});
  (void)runRead(generation);
}

QCoro::Task<> ExecutionRouteController::runRead(std::uint64_t generation) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  std::weak_ptr<int> life = life_;
  auto routes = ref().read(chatSessionGatewaysProvider).routes;
  std::optional<ExecutionRouteFailureCode> failure;
  try {
    const QList<ExecutionRouteReceiptView> answer = co_await routes->listForRun(authority_);
    if (life.expired()) co_return;
    if (generation_ == generation && isCurrent()) {
      // A violation is thrown before setState, so the handler below records it and the earlier
      // routes stay shown.
      const auto accepted = acceptExecutionRoutes(state().routes, answer, authority_.runId);
      setState(ExecutionRouteViewState{ExecutionRoutePhase::ready, accepted, std::nullopt, false});
      scheduleIfNeeded();
    }
  } catch (const ExecutionRouteFailure& f) {
    failure = f.code();
  } catch (...) {
    failure = ExecutionRouteFailureCode::internal;
  }
  if (life.expired()) co_return;
  if (failure && generation_ == generation && isCurrent()) {
    setState(ExecutionRouteViewState{ExecutionRoutePhase::failed, state().routes, failure, false});
  }
  // An older read must not clear the flag of a newer one: after a disconnect and return, read 1
  // can end here while read 3 is in flight.
  if (generation_ == generation) {
    inFlight_ = false;
    if (reconcileRequested_ && isCurrent() && connected()) queueRead(false);
  }
}

void ExecutionRouteController::scheduleIfNeeded() {
  const auto current = state();
  const bool active = current.routes.isEmpty() && ref().read(currentRunIsActiveProvider);
  if (!isCurrent() || !connected()) return;
  // Polling goes on while a receipt is open, or while the list is empty and the run is active; an
  // empty list of an inactive run ends it.
  if (!current.hasNonTerminal() && !(current.routes.isEmpty() && active)) return;
  const ExecutionRoutePollPolicy policy = ref().read(executionRoutePollPolicyProvider);
  // By default 12 polls follow a reset, each 2 s after the last answer. If routes are still open
  // at the twelfth answer, pollCount_ is 12 and pollLimitReached is set.
  if (pollCount_ < policy.maxPolls) {
    ++pollCount_;
    std::weak_ptr<int> life = life_;
    pollTimer_ = core::async::singleShot(policy.interval, [this, life] {
      if (!life.expired() && isCurrent() && connected()) read(false);
    });
    return;
  }
  setState(ExecutionRouteViewState{ExecutionRoutePhase::ready, current.routes, std::nullopt, true});
}

void ExecutionRouteController::requestReconciliation() {
  reconcileRequested_ = true;
  if (connected() && !inFlight_) read(false);
}

void ExecutionRouteController::onSignal(const RunWatchSignal& signal) {
  if (signal.resynced) {
    // A resync asks for a read whatever its sequence; max keeps the stored sequence from going
    // back, so older signals are still dropped.
    lastSignalSequence_ = std::max(lastSignalSequence_, signal.sequence);
    requestReconciliation();
    return;
  }
  if (signal.sequence <= lastSignalSequence_) return;
  lastSignalSequence_ = signal.sequence;
  if (!signal.routeInvalidation) return;
  const auto& invalidation = *signal.routeInvalidation;
  // After op1 was announced at 2, another 2 or a 1 reads nothing, while 3 does. An operation not
  // yet seen counts as 0.
  if (invalidation.receiptRevision <= receiptRevisions_.value(invalidation.operationId, 0)) return;
  receiptRevisions_.insert(invalidation.operationId, invalidation.receiptRevision);
  requestReconciliation();
}

void ExecutionRouteController::onConnection(bool isConnected) {
  if (!isConnected) {
    ++generation_;
    // The outdated read no longer clears this flag, and the reload on return would otherwise just
    // leave a request behind.
    inFlight_ = false;
    pollTimer_.cancel();
    if (isCurrent()) {
      setState(ExecutionRouteViewState{ExecutionRoutePhase::failed, state().routes,
                                       ExecutionRouteFailureCode::transport, false});
    }
    return;
  }
  if (isCurrent()) reload();
}

}  // namespace features::agent

namespace features::agent {

const core::state::Provider<ExecutionRoutePollPolicy> executionRoutePollPolicyProvider(
    [](core::state::Ref&) { return ExecutionRoutePollPolicy{}; }, {.name = "executionRoutePollPolicyProvider"});

const core::state::Provider<std::optional<ExecutionRouteAuthority>> currentExecutionRouteAuthorityProvider(
    watchCurrentExecutionRouteAuthority, {.name = "currentExecutionRouteAuthorityProvider"});

// Keyed by the whole authority, so another run or space revision gets its own controller, with its
// own routes, poll count and signal sequence.
const core::state::Family<core::state::NotifierProvider<ExecutionRouteController>, ExecutionRouteAuthority>
    executionRouteControllerProvider(
        {.name = "executionRouteControllerProvider", .autoDispose = true, .sessionScoped = true});

const core::state::Provider<std::optional<ExecutionRouteViewState>> currentExecutionRouteStateProvider(
    [](core::state::Ref& ref) -> std::optional<ExecutionRouteViewState> {
      const auto authority = ref.watch(currentExecutionRouteAuthorityProvider);
      if (!authority) return std::nullopt;
      return ref.watch(executionRouteControllerProvider(*authority));
    },
    {.name = "currentExecutionRouteStateProvider"});

}  // namespace features::agent
