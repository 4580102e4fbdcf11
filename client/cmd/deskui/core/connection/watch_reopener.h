#pragma once

// The one way a stream of the node agent is opened, opened again and brought back. Each reopen
// waits what the watch's ReopenPolicy answers, and a row of reopens without a clean stretch ends,
// told to the owner once. One rule holds for every watch past the last step of its row, whatever
// that step was (a clean end, a failed first call, an error, a refusal): while the page that shows
// what it brings is on screen, the watch keeps trying at the row's longest wait, and the node
// agent's return (after an outage the connection saw, or a new node agent's process), a sign-in and
// the retry its notice offers (restart()) open it again at once, in a new row. A watch whose page is
// not shown ends its row quietly (nothing is told) and opens again, in a new row, when its page
// shows; an end told earlier leaves with its page (its notice shows only there). A watch still
// running goes on through all of it.
//
// The stream itself opens only with a StreamKey, which the base mints for the one call it opens and
// hands to the hook that opens it: a page has no other way to open, reopen or re-read one. The
// owner reports what became of its call: opened(), delivered(), reopen(cause) on an end, an error
// or a gap, hold() on an end that is the last step of its row, stop() when the owner itself is done
// (the user stopped it, the work finished, nobody is left to listen). The call's events are best
// listened through listen(), which drops them (queued ones too) once the watch is stopped, opens
// another call, or goes with its owner. Qt thread only; the open hook runs from a wait, a return,
// a sign-in, a page shown again, follow(), or the owner's restart(), which calls it before it
// returns.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/paging/reopen_policy.h"
#include "core/state/container.h"
#include "core/state/session.h"

#include <QString>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QObject;
class QWidget;

namespace core::state {
class ProviderContainer;
class Ref;
}

namespace core::connection {

class LocalPluginClient;

// What a reopen asked while one is already scheduled does.
enum class PendingWait {
  // Nothing: an error and the end of one call are one reopen.
  kept,
  // It replaces the wait with the policy's next, longer one (a second reopen of the row).
  replaced,
};

class WatchReopener final {
 public:
  struct Hooks {
    // Opens the watch's call with the key it takes: after a wait, on the node agent's return, on a
    // sign-in, on its page shown again, on restart() or follow(). The key opens that one call and
    // lives only while the hook runs.
    std::function<void(const StreamKey&)> open;
    // Optional, for a watch that reads before it follows (its record, from the node agent that
    // answers now): runs in place of `open` at each opening; the owner then calls follow(), or
    // reports the read's failure as the call's end (reopen, hold).
    std::function<void()> read;
    // Optional: an end told earlier no longer holds (a new row started, a value or a clean stretch
    // came past it, or its page is no longer shown), so its notice leaves.
    std::function<void()> back;
    // Optional, for a watch that follows the session: signed out, the call is let go (and what
    // it showed of the account with it); the next sign-in opens it again.
    std::function<void()> close;
  };

  WatchReopener(QString stream, paging::ReopenSchedule schedule, PendingWait pending = PendingWait::kept);
  ~WatchReopener();
  WatchReopener(const WatchReopener&) = delete;
  WatchReopener& operator=(const WatchReopener&) = delete;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // Where the node agent's returns come from: the connector's returnStream(), or
  // nodeAgentReturnsProvider in the ref's scope (heard while that build is current) or in a
  // widget's container, which also give the sign-ins of their session. A later call replaces them.
  // The ref's provider also says when its page shows: while a shown widget watches or listens to
  // it, or to a provider that depends on it (a listener outside any widget counts as shown).
  // While a return waits for a new process to say who is signed in on it (the connector's
  // returnHeld(), or `returnHeld` given with the stream), a watch of the account opens nothing, not
  // on a wait's end, a restart or its page shown: that return, once told, opens it. Given
  // `returnHeld`, the watch counts as one of the account for this.
  void followReturns(async::Stream<std::uint64_t> returns, std::function<bool()> returnHeld = {});
  void followReturns(state::Ref& ref);
  void followReturns(state::ProviderContainer& container);
  // As followReturns, for a watch of the account: signed out it is closed and opens nothing, not
  // even on restart(); the next sign-in opens it again, in a new row, unless it was stopped. A watch
  // that follows a session-scoped provider's ref is one of the account whichever it calls, and the
  // sign-in opens it through that provider's next build.
  void followSession(state::Ref& ref);
  void followSession(state::ProviderContainer& container);
  // The page that shows what a widget's watch brings: shown while `page` is visible. Without it
  // (and without a ref) a watch counts as shown while its owner keeps it.
  void followShown(QWidget& page);
  // For a watch kept apart from what shows it (an app-wide controller's): shown while `page`, the
  // provider its page follows, shows in `container`. The last of these calls (or of a ref's) holds.
  void followShown(state::ProviderContainer& container, const state::ProviderBase& page);

  // An operation's one stream (an upload, a download, an install, one synthesis): opened once,
  // now, through `open`, with the key of that call; its end is its outcome and nothing opens it
  // again. Only who holds the stub that calls it opens one: a page holds a gateway, whose streams
  // it reaches only through a watch. Answers what `open` answers.
  template <class Stub, class Open>
    requires std::same_as<Stub, RpcStub> || std::same_as<Stub, LocalPluginClient>
  static decltype(auto) openOnce(const Stub& stub, Open&& open) {
    (void)stub;
    const StreamKey key;
    return std::forward<Open>(open)(key);
  }

  // The owner's call runs (a wait still scheduled is dropped); the clean stretch counts from here.
  void opened();
  // A value arrived on the running call.
  void delivered();
  // The watch must be opened again: the open is scheduled after the policy's wait (at least what
  // `atLeast` answers for this reopen of the row, the first being 1). Answers the row's end when
  // this reopen ended it and its page shows (once a row); past it the watch keeps trying at the
  // longest wait while its page shows. A reopen asked while another is scheduled does what
  // PendingWait says.
  [[nodiscard]] std::exception_ptr reopen(paging::ReopenCause cause,
                                          std::function<std::chrono::milliseconds(int)> atLeast = {});
  // The end just seen is the last step of the row (a refusal each call at once would only repeat,
  // a clean end the owner tells as its own): the watch goes on at the longest wait while its page
  // shows, as past any row's end.
  void hold();
  // A new row, opened now (the retry of an end notice, a refresh, a new target).
  void restart();
  // Opened now in the row it is in (a new listener of the same watch): a wait is cut short, the
  // reopens counted stay. A row ended while its page was hidden stays ended.
  void resume();
  // For a watch that reads first (Hooks::read): its read is done, and its call opens now through
  // `open` (the open hook when none), with that call's key. Does nothing (answers false) unless
  // the watch is reading; the owner drops what a superseded read of its own brought.
  bool follow();
  bool follow(const std::function<void(const StreamKey&)>& open);
  // Opened again in the row it is in after `wait` (now when zero), a step whose pace another count
  // keeps (a replay after a gap): the open hook runs as after any wait, and the clean stretch goes
  // on counting from the call before it.
  void again(std::chrono::milliseconds wait);
  // Opened no more until restart(): the owner is done (work that finished, a stop the user asked
  // for, nobody left to listen, another target). Never an end of the stream: that is a step of its
  // row (reopen or hold). Nothing is scheduled, a return does nothing, the listened call is
  // cancelled, and the next open starts a new row.
  void stop();

  // Listens to the call just opened (the previous one is cancelled) and counts it opened; each
  // value is counted delivered before `handlers` hear it. Nothing reaches `handlers` (queued events
  // neither) once another call is listened, the watch stops or closes, or the reopener goes.
  template <class T>
  void listen(const async::Stream<T>& stream, async::StreamHandlers<T> handlers) {
    call_.cancel();
    opened();
    const std::uint64_t serial = ++callSerial_;
    auto current = [this, alive = lifetime_.token(), serial] { return alive && serial == callSerial_; };
    call_ = stream.listen(async::StreamHandlers<T>{
        .onData =
            [this, current, onData = std::move(handlers.onData)](const T& value) {
              if (!current()) return;
              delivered();
              if (onData) onData(value);
            },
        .onError =
            [current, onError = std::move(handlers.onError)](std::exception_ptr error) {
              if (current() && onError) onError(std::move(error));
            },
        .onDone =
            [current, onDone = std::move(handlers.onDone)] {
              if (current() && onDone) onDone();
            }});
  }
  // Lets the listened call go (its events reach nobody); the watch's row is untouched.
  void cancelCall();

  // Neither running nor waiting for anything (before the first open, or stopped).
  [[nodiscard]] bool idle() const { return phase_ == Phase::idle; }
  // Closed while signed out; the next sign-in opens it.
  [[nodiscard]] bool signedOut() const { return phase_ == Phase::signedOut; }
  [[nodiscard]] bool running() const { return phase_ == Phase::running; }
  // Reading before it follows (Hooks::read ran, follow() not yet).
  [[nodiscard]] bool reading() const { return phase_ == Phase::reading; }
  // A reopen is scheduled (also past the end of a row, while its page shows).
  [[nodiscard]] bool waiting() const { return phase_ == Phase::waiting; }
  // The row ended and no new one started since (its watch keeps trying, or it waits for its page).
  [[nodiscard]] bool ended() const { return policy_.ended(); }
  // Its row ended while its page was hidden, or its page went: nothing opens it until the page
  // shows, the node agent returns, a sign-in or a restart.
  [[nodiscard]] bool paused() const { return phase_ == Phase::paused; }
  // A watch of the account due to open while a return waits for its gate: the return opens it.
  [[nodiscard]] bool heldForReturn() const { return phase_ == Phase::heldForReturn; }
  [[nodiscard]] bool shown() const { return shown_; }
  // The wait scheduled last.
  [[nodiscard]] std::chrono::milliseconds lastWait() const { return lastWait_; }
  [[nodiscard]] const paging::ReopenPolicy& policy() const { return policy_; }

 private:
  enum class Phase { idle, reading, running, waiting, paused, signedOut, heldForReturn };

  void returned();
  void sessionChanged(const std::optional<state::SessionScope>& scope);
  void listenToSession(state::Ref& ref);
  void setShown(bool shown);
  void closeForSignOut();
  void newRow();
  void cancelWaits();
  void openNow();
  void openCall(const std::function<void(const StreamKey&)>& open);
  void schedule(std::chrono::milliseconds wait);
  void pastRowEnd(std::chrono::milliseconds atLeast);
  void endNoLongerHolds();
  // Whether an open of this watch now would ask a process of the account before it said whose.
  [[nodiscard]] bool returnGateShut() const;

  paging::ReopenPolicy policy_;
  PendingWait pending_;
  Hooks hooks_;
  Phase phase_ = Phase::idle;
  // An end was answered and nothing since said it no longer holds.
  bool endTold_ = false;
  // The open under way goes on from the last call (again()): its clean stretch keeps counting.
  bool continuing_ = false;
  bool shown_ = true;
  // The reopens of this row that opened a call, as its end notice counts them.
  int triesInRow_ = 0;
  std::chrono::milliseconds lastWait_{0};
  async::Timer wait_;
  // Past a told end: a call open this long is back.
  async::Timer backAfter_;
  async::Subscription returns_;
  async::Subscription call_;
  std::uint64_t callSerial_ = 0;
  std::shared_ptr<state::ProviderSubscription> session_;
  std::unique_ptr<QObject> shownFilter_;
  // The provider followed for it, and which of the sources followed last still speaks.
  std::weak_ptr<state::detail::ElementBase> shownElement_;
  std::uint64_t shownObserver_ = 0;
  std::uint64_t shownSource_ = 0;
  void forgetShownSource();
  bool followsSession_ = false;
  std::function<bool()> returnHeld_;
  // The gate given with the returns holds whether or not the watch follows the session.
  bool gatedAlways_ = false;
  // The ref followed is a session-scoped provider's: each of its builds follows the session.
  bool sessionScopedOwner_ = false;
  // The session last heard (signed in until one is followed): the change that built the owner is
  // heard again by its new listener.
  std::optional<state::SessionScope> scope_ = state::SessionScope{};
  [[nodiscard]] bool signedIn() const { return scope_.has_value(); }
  async::Lifetime lifetime_;
};

// A call opened now, with the key a watch's hook was handed, as a stream with one listener:
// `open(key, handlers)` opens it and answers its subscription; what the call reports before the
// listener comes waits for it. Cancelling the listener's subscription, or dropping the stream
// unlistened, cancels the call. A second listen is a fault of its caller (std::logic_error).
template <class T, class Open>
[[nodiscard]] async::Stream<T> openedStream(const StreamKey& key, Open&& open) {
  struct Held {
    async::StreamHandlers<T> out;
    std::vector<std::function<void()>> early;
    bool listened = false;
    bool cancelled = false;
    async::Subscription call;
    void tell(std::function<void()> event) {
      if (cancelled) return;
      if (listened) {
        event();
      } else {
        early.push_back(std::move(event));
      }
    }
  };
  auto held = std::make_shared<Held>();
  std::weak_ptr<Held> weak = held;
  held->call = std::forward<Open>(open)(
      key, async::StreamHandlers<T>{.onData =
                                        [weak](const T& value) {
                                          if (const auto h = weak.lock()) {
                                            h->tell([h = h.get(), value] {
                                              if (h->out.onData) h->out.onData(value);
                                            });
                                          }
                                        },
                                    .onError =
                                        [weak](std::exception_ptr error) {
                                          if (const auto h = weak.lock()) {
                                            h->tell([h = h.get(), error] {
                                              if (h->out.onError) h->out.onError(error);
                                            });
                                          }
                                        },
                                    .onDone =
                                        [weak] {
                                          if (const auto h = weak.lock()) {
                                            h->tell([h = h.get()] {
                                              if (h->out.onDone) h->out.onDone();
                                            });
                                          }
                                        }});
  return async::Stream<T>([held](async::StreamHandlers<T> out) {
    if (held->listened) throw std::logic_error("an opened call has one listener");
    held->listened = true;
    held->out = std::move(out);
    const auto early = std::move(held->early);
    for (const auto& event : early) {
      if (!held->cancelled) event();
    }
    return async::Subscription([held] {
      held->cancelled = true;
      held->call.cancel();
    });
  });
}

// One call of the node agent as a stream its listener keeps through the call's ends. Every end of
// the call (clean, failed, refused) reaches the listener as it came (its error, its end) and is the
// last step of its row: while the ref's provider shows, the call opens again at the schedule's
// longest wait, and the node agent's return or a sign-in opens it at once; what it sends reaches
// the same listener.
template <class T>
[[nodiscard]] async::Stream<T> followedCall(QString name, paging::ReopenSchedule schedule, state::Ref& ref,
                                            std::function<async::Stream<T>(const StreamKey&)> open) {
  struct Follow {
    Follow(QString stream, paging::ReopenSchedule schedule) : reopens(std::move(stream), schedule) {}
    WatchReopener reopens;
    async::StreamHandlers<T> out;
    bool listened = false;
  };
  auto follow = std::make_shared<Follow>(std::move(name), schedule);
  follow->reopens.followReturns(ref);
  Follow* f = follow.get();
  follow->reopens.setHooks({.open = [f, open](const StreamKey& key) {
    f->reopens.listen(open(key), async::StreamHandlers<T>{.onData = [f](const T& value) {
                                                            if (f->out.onData) f->out.onData(value);
                                                          },
                                                          .onError =
                                                              [f](std::exception_ptr error) {
                                                                f->reopens.hold();
                                                                if (f->out.onError) f->out.onError(std::move(error));
                                                              },
                                                          .onDone =
                                                              [f] {
                                                                f->reopens.hold();
                                                                if (f->out.onDone) f->out.onDone();
                                                              }});
  }});
  return async::Stream<T>([follow](async::StreamHandlers<T> out) {
    // One listener: the call is the provider's build's.
    if (follow->listened) return async::Subscription();
    follow->listened = true;
    follow->out = std::move(out);
    follow->reopens.restart();
    return async::Subscription([follow] { follow->reopens.stop(); });
  });
}

}  // namespace core::connection
