#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"
#include "core/state/session.h"
#include "core/state/state.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace core::connection {

namespace {

// Tells a watch whether its widget is on screen: a widget hears Show and Hide also when an
// ancestor (a page of a stack, a window) is shown or hidden.
class ShownFilter final : public QObject {
 public:
  ShownFilter(QWidget& page, std::function<void(bool)> shown) : page_(&page), shown_(std::move(shown)) {
    page.installEventFilter(this);
  }
  ~ShownFilter() override {
    if (page_) page_->removeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
      shown_(page_->isVisible());
    }
    return false;
  }

 private:
  QPointer<QWidget> page_;
  std::function<void(bool)> shown_;
};

}  // namespace

WatchReopener::WatchReopener(QString stream, paging::ReopenSchedule schedule, PendingWait pending)
    : policy_(std::move(stream), schedule), pending_(pending) {}

WatchReopener::~WatchReopener() {
  lifetime_.end();
  cancelWaits();
  call_.cancel();
  returns_.cancel();
  session_.reset();
  forgetShownSource();
}

void WatchReopener::forgetShownSource() {
  ++shownSource_;
  shownFilter_.reset();
  if (const auto element = shownElement_.lock()) element->removeShownObserver(shownObserver_);
  shownElement_.reset();
}

void WatchReopener::followReturns(async::Stream<std::uint64_t> returns, std::function<bool()> returnHeld) {
  returnHeld_ = std::move(returnHeld);
  gatedAlways_ = static_cast<bool>(returnHeld_);
  returns_.cancel();
  returns_ = returns.listen([this, alive = lifetime_.token()](std::uint64_t) {
    if (alive) returned();
  });
}

void WatchReopener::listenToSession(state::Ref& ref) {
  session_.reset();
  scope_ = ref.read(state::sessionScopeProvider);
  // A session-scoped owner's watch is one of the account, whatever its owner asked.
  sessionScopedOwner_ = ref.sessionScoped();
  if (sessionScopedOwner_) followsSession_ = true;
  // Also for a session-scoped owner, whose build follows the session only while somebody reads it:
  // unread, its watch would go on into the next session.
  ref.listen(state::sessionScopeProvider,
             [this, alive = lifetime_.token()](const std::optional<state::SessionScope>& scope) {
               if (alive) sessionChanged(scope);
             });
}

void WatchReopener::followReturns(state::Ref& ref) {
  // The session first: a sign-out heard with a return closes before the return could open.
  listenToSession(ref);
  followReturns(nodeAgentReturnStream(ref));
  gatedAlways_ = false;
  returnHeld_ = returnHeldCheckOf(ref.read(nodeAgentConnectorProvider));
  forgetShownSource();
  shown_ = ref.shown();
  ref.followShown([this, alive = lifetime_.token(), source = shownSource_](bool shown) {
    // Heard in a later turn: the container may be in the middle of a change.
    async::post([this, alive, source, shown] {
      if (alive && source == shownSource_) setShown(shown);
    });
  });
}

void WatchReopener::followReturns(state::ProviderContainer& container) {
  followReturns(nodeAgentReturnStream(container));
  gatedAlways_ = false;
  returnHeld_ = returnHeldCheckOf(container.read(nodeAgentConnectorProvider));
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

void WatchReopener::followShown(QWidget& page) {
  forgetShownSource();
  shown_ = page.isVisible();
  shownFilter_ = std::make_unique<ShownFilter>(page, [this](bool shown) { setShown(shown); });
}

void WatchReopener::followShown(state::ProviderContainer& container, const state::ProviderBase& page) {
  forgetShownSource();
  auto& element = container.element(page);
  shown_ = element.shown();
  shownElement_ = element.weak_from_this();
  shownObserver_ = element.addShownObserver([this, alive = lifetime_.token(), source = shownSource_](bool shown) {
    async::post([this, alive, source, shown] {
      if (alive && source == shownSource_) setShown(shown);
    });
  });
}

void WatchReopener::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown) {
    if (phase_ == Phase::paused) restart();
    return;
  }
  if (policy_.ended() && phase_ == Phase::waiting) {
    // Nobody sees it try: it waits for its page.
    cancelWaits();
    phase_ = Phase::paused;
  }
  if (endTold_) endNoLongerHolds();
}

void WatchReopener::opened() {
  // The owner's call runs now: an open still scheduled is moot.
  wait_.cancel();
  phase_ = Phase::running;
  // A step that goes on from the last call (again()) leaves its clean stretch counting.
  if (!continuing_) policy_.opened();
  if (endTold_) {
    // Past a told end, a call that stays open is back even with no value.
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
  if (phase_ == Phase::paused || phase_ == Phase::signedOut || phase_ == Phase::heldForReturn ||
      (phase_ == Phase::waiting && pending_ == PendingWait::kept)) {
    return nullptr;
  }
  cancelWaits();
  continuing_ = false;
  const bool endedBefore = policy_.ended();
  std::exception_ptr endedNow;
  const auto wait = policy_.nextEvenAfterEnd(cause, endedNow);
  if (policy_.firstOfRow() && !policy_.ended()) triesInRow_ = 0;
  if (policy_.ended()) {
    const auto longer = atLeast ? atLeast(policy_.reopens()) : std::chrono::milliseconds{0};
    pastRowEnd(longer);
    if (!endedNow || endedBefore || !shown_) return nullptr;
    endTold_ = true;
    // Told as the user met it: the tries there were (where an error and the end of one call each
    // ask a reopen, the policy counts two), and the wait the watch now keeps between tries.
    return std::make_exception_ptr(paging::ReopenFailure(cause, policy_.stream(), std::max(1, triesInRow_),
                                                         std::max(policy_.schedule().longest, longer)));
  }
  schedule(atLeast ? std::max(wait, atLeast(policy_.reopens())) : wait);
  return nullptr;
}

void WatchReopener::hold() {
  if (phase_ == Phase::signedOut || phase_ == Phase::paused || phase_ == Phase::heldForReturn) return;
  cancelWaits();
  policy_.endRow();
  pastRowEnd(std::chrono::milliseconds{0});
  if (shown_) endTold_ = true;
}

void WatchReopener::pastRowEnd(std::chrono::milliseconds atLeast) {
  if (!shown_) {
    phase_ = Phase::paused;
    return;
  }
  schedule(std::max(policy_.schedule().longest, atLeast));
}

void WatchReopener::restart() {
  newRow();
  openNow();
}

void WatchReopener::resume() {
  if (phase_ == Phase::paused || phase_ == Phase::signedOut || phase_ == Phase::heldForReturn) return;
  cancelWaits();
  openNow();
}

bool WatchReopener::follow() { return follow(hooks_.open); }

bool WatchReopener::follow(const std::function<void(const StreamKey&)>& open) {
  if (phase_ != Phase::reading) return false;
  openCall(open);
  return true;
}

void WatchReopener::again(std::chrono::milliseconds wait) {
  if (phase_ == Phase::idle || phase_ == Phase::paused || phase_ == Phase::signedOut ||
      phase_ == Phase::heldForReturn) {
    return;
  }
  cancelWaits();
  continuing_ = true;
  if (wait <= std::chrono::milliseconds{0}) {
    openNow();
    return;
  }
  schedule(wait);
}

void WatchReopener::sessionChanged(const std::optional<state::SessionScope>& scope) {
  if (scope == scope_) return;
  const bool wasSignedIn = signedIn();
  scope_ = scope;
  if (!signedIn()) {
    if (followsSession_ && phase_ != Phase::idle) closeForSignOut();
    return;
  }
  if (sessionScopedOwner_) {
    // The owner's next build (it follows the session) opens the watch of this session; another
    // account's call goes at once.
    if (wasSignedIn && phase_ != Phase::idle && phase_ != Phase::signedOut) closeForSignOut();
    return;
  }
  if (phase_ == Phase::signedOut) {
    restart();
    return;
  }
  if (followsSession_ && wasSignedIn && phase_ != Phase::idle) {
    // Another account: what the open call follows belongs to the last one.
    call_.cancel();
    if (hooks_.close) hooks_.close();
    restart();
    return;
  }
  returned();
}

void WatchReopener::closeForSignOut() {
  cancelWaits();
  call_.cancel();
  policy_.reset();
  phase_ = Phase::signedOut;
  if (endTold_) endNoLongerHolds();
  if (hooks_.close) hooks_.close();
}

void WatchReopener::stop() {
  cancelWaits();
  call_.cancel();
  policy_.reset();
  endTold_ = false;
  phase_ = Phase::idle;
}

void WatchReopener::cancelCall() { call_.cancel(); }

void WatchReopener::returned() {
  // A watch still running (or reading) goes on: the node agent it follows is the one that answers.
  if (phase_ != Phase::waiting && phase_ != Phase::paused && phase_ != Phase::heldForReturn) {
    return;
  }
  restart();
}

void WatchReopener::newRow() {
  cancelWaits();
  continuing_ = false;
  policy_.reset();
  triesInRow_ = 0;
  if (endTold_) endNoLongerHolds();
}

void WatchReopener::cancelWaits() {
  wait_.cancel();
  backAfter_.cancel();
}

bool WatchReopener::returnGateShut() const {
  return returnHeld_ && (gatedAlways_ || followsSession_) && returnHeld_();
}

void WatchReopener::openNow() {
  if (followsSession_ && !signedIn()) {
    phase_ = Phase::signedOut;
    return;
  }
  if (returnGateShut()) {
    phase_ = Phase::heldForReturn;
    return;
  }
  if (hooks_.read) {
    phase_ = Phase::reading;
    hooks_.read();
    return;
  }
  openCall(hooks_.open);
}

void WatchReopener::openCall(const std::function<void(const StreamKey&)>& open) {
  // A read done while the gate shut (a new process came meanwhile) follows on that process's return.
  if (returnGateShut()) {
    phase_ = Phase::heldForReturn;
    return;
  }
  phase_ = Phase::running;
  if (open) {
    const StreamKey key;
    open(key);
  }
  continuing_ = false;
}

void WatchReopener::schedule(std::chrono::milliseconds wait) {
  phase_ = Phase::waiting;
  lastWait_ = wait;
  wait_ = async::singleShot(wait, [this, alive = lifetime_.token()] {
    if (!alive || phase_ != Phase::waiting) return;
    ++triesInRow_;
    openNow();
  });
}

void WatchReopener::endNoLongerHolds() {
  endTold_ = false;
  backAfter_.cancel();
  if (hooks_.back) hooks_.back();
}

}  // namespace core::connection
