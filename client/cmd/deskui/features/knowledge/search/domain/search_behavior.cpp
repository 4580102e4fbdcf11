/*
 * Loads, saves and clears one profile's search behaviour settings through a gateway and publishes
 * each step as a SearchBehaviorState. The controller's first load is posted from build(); save()
 * and clear() need the snapshot that a load leaves in the state. After each await the controller
 * checks that it is still alive and its profile scope still current before it touches the state,
 * and reload() also checks that no newer load has begun. Until the gateway provider is overridden,
 * calls end in an exception, which the controller turns into a failed or conflict state.
 */
#include "features/knowledge/search/domain/search_behavior.h"

#include "core/async/event_loop.h"

#include <QUuid>

#include <stdexcept>

namespace features::search {

namespace {

class UnavailableGateway final : public SearchBehaviorGateway {
 public:
  QCoro::Task<SearchBehaviorSnapshot> get(core::services::ProfileIdentityScope) override {
    throw std::runtime_error("search behavior is not available");
    // Never reached, but a co_return makes the function a coroutine: the exception is kept in the
    // task and surfaces at co_await, not at the call itself.
    co_return SearchBehaviorSnapshot{};
  }
  QCoro::Task<SearchBehaviorSnapshot> update(SearchBehaviorDraft, qint64, QString,
                                             core::services::ProfileIdentityScope) override {
    throw std::runtime_error("search behavior is not available");
    co_return SearchBehaviorSnapshot{};
  }
  QCoro::Task<qint64> clear(QString, core::services::ProfileIdentityScope) override {
    throw std::runtime_error("search behavior is not available");
    co_return 0;
  }
};

QString freshRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

// Default for gateways that do not override it; the caller gets the exception when it awaits the
// task.
QCoro::Task<void> SearchBehaviorGateway::recordClick(QString, QString, core::services::ProfileIdentityScope) {
  throw std::runtime_error("search clicks are not reported");
  co_return;
}

std::shared_ptr<SearchBehaviorGateway> unavailableSearchBehaviorGateway() {
  static const auto gateway = std::make_shared<UnavailableGateway>();
  return gateway;
}

SearchBehaviorState SearchBehaviorController::build() {
  // Moves the sequence on, so a load still in flight at disposal no longer matches and its answer
  // is dropped.
  ref().onDispose([this] { ++loadSequence_; });
  auto alive = token();
  // Posted because reload() sets the state, which must wait until build() has returned the initial
  // one. The controller may be gone by then, so the token is checked before this is used.
  core::async::post([this, alive] {
    if (alive.isAlive()) {
      reload();
    }
  });
  return SearchBehaviorState{};
}

// The token is tested first, so ref() is not read for a disposed controller. A changed profile or
// generation makes the scopes differ.
bool SearchBehaviorController::isCurrent() {
  return token().isAlive() && ref().read(core::services::profileIdentityScopeProvider) == scope_;
}

QCoro::Task<void> SearchBehaviorController::reload() {
  auto alive = token();
  // Numbers this load. If a second reload() starts while the first waits, loadSequence_ is 2 and
  // the answer to load 1 is ignored, whichever arrives first.
  const quint64 sequence = ++loadSequence_;
  if (!isCurrent()) {
    co_return;
  }
  // Drops the old snapshot as well, so save() and clear() refuse to run until the load succeeds.
  setState(SearchBehaviorState{});
  const auto gateway = ref().read(searchBehaviorGatewayProvider);
  const auto scope = scope_;
  std::exception_ptr failure;
  try {
    auto snapshot = co_await gateway->get(scope);
    if (alive.isAlive() && isCurrent() && sequence == loadSequence_) {
      setState(SearchBehaviorState{.phase = SearchBehaviorPhase::ready, .snapshot = std::move(snapshot)});
    }
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.isAlive() && isCurrent() && sequence == loadSequence_) {
    setState(SearchBehaviorState{.phase = SearchBehaviorPhase::failed, .error = failure});
  }
}

QCoro::Task<bool> SearchBehaviorController::save(SearchBehaviorDraft draft) {
  auto alive = token();
  if (!isCurrent()) {
    co_return false;
  }
  const auto base = state().snapshot;
  if (!base || !draft.isValid()) {
    co_return false;
  }
  setState(SearchBehaviorState{.phase = SearchBehaviorPhase::saving, .snapshot = base});
  const auto gateway = ref().read(searchBehaviorGatewayProvider);
  const auto scope = scope_;
  std::exception_ptr failure;
  try {
    // Sends the revision the user's edit was based on, with a fresh request id for each attempt.
    auto saved = co_await gateway->update(draft, base->revision, freshRequestId(), scope);
    // The gateway has accepted the draft here, yet the result is false and the state stays
    // untouched, because it would belong to a controller or profile that is no longer current.
    if (!alive.isAlive() || !isCurrent()) {
      co_return false;
    }
    setState(SearchBehaviorState{.phase = SearchBehaviorPhase::ready, .snapshot = std::move(saved)});
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.isAlive() && isCurrent()) {
    // Any exception ends here, not just a revision mismatch. The snapshot from before the save
    // comes back, so the unsaved draft never shows as stored.
    setState(SearchBehaviorState{.phase = SearchBehaviorPhase::conflict, .snapshot = base, .error = failure});
  }
  co_return false;
}

QCoro::Task<bool> SearchBehaviorController::clear() {
  auto alive = token();
  if (!isCurrent() || !state().snapshot) {
    co_return false;
  }
  setState(SearchBehaviorState{.phase = SearchBehaviorPhase::clearing, .snapshot = state().snapshot});
  const auto gateway = ref().read(searchBehaviorGatewayProvider);
  const auto scope = scope_;
  std::exception_ptr failure;
  try {
    (void)co_await gateway->clear(freshRequestId(), scope);
    if (!alive.isAlive() || !isCurrent()) {
      co_return false;
    }
    // Wiping the record leaves the settings alone, so the snapshot is kept and the count the
    // gateway returns is not used.
    setState(SearchBehaviorState{.phase = SearchBehaviorPhase::ready, .snapshot = state().snapshot});
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.isAlive() && isCurrent()) {
    setState(SearchBehaviorState{.phase = SearchBehaviorPhase::failed, .snapshot = state().snapshot, .error = failure});
  }
  co_return false;
}

}  // namespace features::search

namespace features::search {

const core::state::Provider<std::shared_ptr<SearchBehaviorGateway>> searchBehaviorGatewayProvider(
    [](core::state::Ref&) { return unavailableSearchBehaviorGateway(); }, {.name = "searchBehaviorGatewayProvider"});

// Keyed by scope: another profile, or another generation of the same one, gets its own controller.
const core::state::Family<core::state::NotifierProvider<SearchBehaviorController>, core::services::ProfileIdentityScope>
    searchBehaviorProvider({.name = "searchBehaviorProvider"});

}  // namespace features::search
