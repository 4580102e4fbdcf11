#include "core/connection/watch_reopener.h"

#include "core/connection/connection_providers.h"
#include "core/state/session.h"
#include "core/state/state.h"

#include <algorithm>
#include <utility>

namespace core::connection {

WatchReopener::WatchReopener(QString stream, paging::ReopenSchedule schedule, PastRowEnd pastEnd, PendingWait pending)
    : policy_(std::move(stream), schedule), pastEnd_(pastEnd), pending_(pending) {}

WatchReopener::~WatchReopener() {
  lifetime_.end();
  cancelWaits();
  returns_.cancel();
  session_.reset();
}

void WatchReopener::followReturns(async::Stream<std::uint64_t> returns) {
  returns_.cancel();
  returns_ = returns.listen([this, alive = lifetime_.token()](std::uint64_t) {
    if (alive) returned();
  });
}

void WatchReopener::followReturns(state::Ref& ref) {
  followReturns(nodeAgentReturnStream(ref));
  session_.reset();
  scope_ = ref.read(state::sessionScopeProvider);
  // A change of session builds a session-scoped owner anew, and that build restarts its watch.
  if (ref.sessionScoped()) return;
  ref.listen(state::sessionScopeProvider,
             [this, alive = lifetime_.token()](const std::optional<state::SessionScope>& scope) {
               if (alive) sessionChanged(scope);
             });
}

void WatchReopener::followReturns(state::ProviderContainer& container) {
  followReturns(nodeAgentReturnStream(container));
  scope_ = container.read(state::sessionScopeProvider);
  session_ = std::make_shared<state::ProviderSubscription>(container.listen(
      state::sessionScopeProvider, [this, alive = lifetime_.token()](const std::optional<state::SessionScope>& scope) {
        if (alive) sessionChanged(scope);
      }));
}

void WatchReopener::followSession(state::Ref& ref) {
  followsSession_ = true;
  followReturns(ref);
  if (!signedIn() && phase_ != Phase::idle) closeForSignOut();
}

void WatchReopener::followSession(state::ProviderContainer& container) {
  followsSession_ = true;
  followReturns(container);
  if (!signedIn() && phase_ != Phase::idle) closeForSignOut();
}

void WatchReopener::opened() {
  // The owner's call runs now: an open still scheduled is moot.
  wait_.cancel();
  phase_ = Phase::running;
  policy_.opened();
  if (endTold_ && pastEnd_ == PastRowEnd::keepsTrying) {
    // Past the end of a row that keeps trying, a call that stays open is back even with no value.
    backAfter_ = async::singleShot(policy_.schedule().cleanStretch, [this, alive = lifetime_.token()] {
      if (alive && phase_ == Phase::running) endNoLongerHolds();
    });
  }
}

void WatchReopener::delivered() {
  if (endTold_ && phase_ == Phase::running) endNoLongerHolds();
}

std::exception_ptr WatchReopener::reopen(paging::ReopenCause cause,
                                         std::function<std::chrono::milliseconds(int)> atLeast) {
  if (phase_ == Phase::ended || phase_ == Phase::signedOut ||
      (phase_ == Phase::waiting && pending_ == PendingWait::kept)) {
    return nullptr;
  }
  cancelWaits();
  if (pastEnd_ == PastRowEnd::keepsTrying) {
    std::exception_ptr endedNow;
    const auto wait = policy_.nextEvenAfterEnd(cause, endedNow);
    if (endedNow) endTold_ = true;
    schedule(atLeast ? std::max(wait, atLeast(policy_.reopens())) : wait);
    return endedNow;
  }
  std::chrono::milliseconds wait{0};
  if (auto end = policy_.tryNext(cause, wait)) {
    phase_ = Phase::ended;
    endTold_ = true;
    return end;
  }
  schedule(atLeast ? std::max(wait, atLeast(policy_.reopens())) : wait);
  return nullptr;
}

void WatchReopener::hold() {
  if (phase_ == Phase::signedOut) return;
  cancelWaits();
  held_ = true;
  phase_ = Phase::ended;
}

void WatchReopener::restart() {
  newRow();
  openNow();
}

void WatchReopener::resume() {
  if (phase_ == Phase::ended || phase_ == Phase::signedOut) return;
  cancelWaits();
  openNow();
}

void WatchReopener::sessionChanged(const std::optional<state::SessionScope>& scope) {
  if (scope == scope_) return;
  const bool wasSignedIn = signedIn();
  scope_ = scope;
  if (!signedIn()) {
    if (followsSession_ && phase_ != Phase::idle) closeForSignOut();
    return;
  }
  if (phase_ == Phase::signedOut) {
    restart();
    return;
  }
  if (followsSession_ && wasSignedIn && phase_ != Phase::idle) {
    // Another account: what the open call follows belongs to the last one.
    if (hooks_.close) hooks_.close();
    restart();
    return;
  }
  returned();
}

void WatchReopener::closeForSignOut() {
  cancelWaits();
  policy_.reset();
  held_ = false;
  phase_ = Phase::signedOut;
  if (hooks_.close) hooks_.close();
}

void WatchReopener::stop() {
  cancelWaits();
  policy_.reset();
  held_ = false;
  endTold_ = false;
  phase_ = Phase::idle;
}

void WatchReopener::returned() {
  // A watch still running goes on: the node agent it follows is the one that answers.
  if (phase_ != Phase::waiting && phase_ != Phase::ended) {
    return;
  }
  restart();
}

void WatchReopener::newRow() {
  cancelWaits();
  policy_.reset();
  held_ = false;
  if (endTold_) endNoLongerHolds();
}

void WatchReopener::cancelWaits() {
  wait_.cancel();
  backAfter_.cancel();
}

void WatchReopener::openNow() {
  if (followsSession_ && !signedIn()) {
    phase_ = Phase::signedOut;
    return;
  }
  phase_ = Phase::running;
  if (hooks_.open) hooks_.open(StreamKey());
}

void WatchReopener::schedule(std::chrono::milliseconds wait) {
  phase_ = Phase::waiting;
  lastWait_ = wait;
  wait_ = async::singleShot(wait, [this, alive = lifetime_.token()] {
    if (!alive || phase_ != Phase::waiting) return;
    openNow();
  });
}

void WatchReopener::endNoLongerHolds() {
  endTold_ = false;
  backAfter_.cancel();
  if (hooks_.back) hooks_.back();
}

}  // namespace core::connection
