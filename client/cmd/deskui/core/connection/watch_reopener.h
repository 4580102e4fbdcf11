#pragma once

// The one way a stream of the node agent is opened, opened again and brought back. Each reopen
// waits what the watch's ReopenPolicy answers; a row of reopens without a clean stretch ends, and
// the owner tells the user once. Every end of a row is a pause, not a verdict, whatever ended it
// (a clean end, a failed first call, a refusal of the session): the node agent's return (after an
// outage the connection saw, or a new node agent's process) and a sign-in start every watch that
// is not running again at once, in a new row, whether its row ended, it was held or it waits out a
// wait; a watch still running goes on. The retry an end notice offers does the same through
// restart(). A watch whose failures the connection may never see (the node agent answers its
// pings while the stream fails) keeps trying at its longest wait past the end instead, for as long
// as its owner keeps it.
//
// The stream itself opens only with the StreamKey the open hook is handed: a page has no other
// way to open, reopen or re-read one. The owner reports what became of its call: opened(),
// delivered(), reopen(cause) on an end, an error or a gap, hold() on an end only a return or a
// sign-in should undo, stop() when the owner itself is done (the user stopped it, the work
// finished, nobody is left to listen). Qt thread only; the open hook runs from a wait, a return, a
// sign-in or the owner's restart(), which calls it before it returns.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/paging/reopen_policy.h"
#include "core/state/container.h"
#include "core/state/session.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace core::state {
class ProviderContainer;
class Ref;
}

namespace core::connection {

// What a watch does once a row of its reopens ended.
enum class PastRowEnd {
  // It stays ended until the node agent returns or its owner starts it again.
  waitsForReturn,
  // It goes on at the schedule's longest wait, and the return cuts that wait short.
  keepsTrying,
};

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
    // Opens the watch with the key its calls take: after a wait, on the node agent's return, on a
    // sign-in, on restart().
    std::function<void(const StreamKey&)> open;
    // Optional: an end told earlier no longer holds (a new row started, or a value or a clean
    // stretch came past it), so its notice may leave.
    std::function<void()> back;
    // Optional, for a watch that follows the session: signed out, the call is let go (and what
    // it showed of the account with it); the next sign-in opens it again.
    std::function<void()> close;
  };

  WatchReopener(QString stream, paging::ReopenSchedule schedule, PastRowEnd pastEnd = PastRowEnd::waitsForReturn,
                PendingWait pending = PendingWait::kept);
  ~WatchReopener();
  WatchReopener(const WatchReopener&) = delete;
  WatchReopener& operator=(const WatchReopener&) = delete;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // For a watch whose end someone sees only at times (a signed-in page): what the next end does.
  void setPastRowEnd(PastRowEnd pastEnd) { pastEnd_ = pastEnd; }
  // Where the node agent's returns come from: the connector's returnStream(), or
  // nodeAgentReturnsProvider in the ref's scope (heard while that build is current) or in a
  // widget's container, which also gives the sign-ins of its session. A later call replaces them.
  void followReturns(async::Stream<std::uint64_t> returns);
  void followReturns(state::Ref& ref);
  void followReturns(state::ProviderContainer& container);
  // As followReturns, for a watch of the account: signed out it is closed and opens nothing, not
  // even on restart(); the next sign-in opens it again, in a new row, unless it was stopped.
  void followSession(state::Ref& ref);
  void followSession(state::ProviderContainer& container);

  // The key of an operation's one stream (an upload, a download, an install, one synthesis,
  // the events of one session): opened once, its end is its outcome, and nothing opens it again.
  [[nodiscard]] static StreamKey operationKey() { return StreamKey(); }

  // The owner's call runs (a wait still scheduled is dropped); the clean stretch counts from here.
  void opened();
  // A value arrived on the running call.
  void delivered();
  // The watch must be opened again: the open is scheduled after the policy's wait (at least what
  // `atLeast` answers for this reopen of the row, the first being 1). Answers the row's end when
  // this reopen ended it (once a row); an ended watch then waits for a return, or, keeping on
  // trying, is scheduled at the longest wait. A reopen asked after the end changes nothing, and
  // one asked while another is scheduled does what PendingWait says.
  [[nodiscard]] std::exception_ptr reopen(paging::ReopenCause cause,
                                          std::function<std::chrono::milliseconds(int)> atLeast = {});
  // Ended without the policy (a refusal each new call would only repeat, a clean end a timer
  // should not undo): waits for a return, a sign-in or a restart.
  void hold();
  // A new row, opened now (the retry of an end notice, a refresh, a new key).
  void restart();
  // Opened now in the row it is in (a new listener of the same watch): a wait is cut short, the
  // reopens counted stay. An ended row stays ended.
  void resume();
  // As restart(), opened through `first` instead of the open hook (a build that awaits what its
  // first call answers); answers what `first` answers. Not for a watch that follows the session.
  template <class First>
  decltype(auto) restartWith(First&& first) {
    newRow();
    phase_ = Phase::running;
    return std::forward<First>(first)(StreamKey());
  }
  // Opened no more until restart(): the owner is done (work that finished, a stop the user asked
  // for, nobody left to listen, another key). Never an end of the stream: that is a pause (reopen
  // or hold). Nothing is scheduled, a return does nothing, and the next open starts a new row.
  void stop();

  // Neither running nor waiting for anything (before the first open, or stopped).
  [[nodiscard]] bool idle() const { return phase_ == Phase::idle; }
  // Closed while signed out; the next sign-in opens it.
  [[nodiscard]] bool signedOut() const { return phase_ == Phase::signedOut; }
  [[nodiscard]] bool running() const { return phase_ == Phase::running; }
  // A reopen is scheduled (also past the end of a row that keeps trying).
  [[nodiscard]] bool waiting() const { return phase_ == Phase::waiting; }
  // The row ended (or was held) and no new one started since.
  [[nodiscard]] bool ended() const { return held_ || policy_.ended(); }
  // The wait scheduled last.
  [[nodiscard]] std::chrono::milliseconds lastWait() const { return lastWait_; }
  [[nodiscard]] const paging::ReopenPolicy& policy() const { return policy_; }

 private:
  enum class Phase { idle, running, waiting, ended, signedOut };

  void returned();
  void sessionChanged(const std::optional<state::SessionScope>& scope);
  void closeForSignOut();
  void newRow();
  void cancelWaits();
  void openNow();
  void schedule(std::chrono::milliseconds wait);
  void endNoLongerHolds();

  paging::ReopenPolicy policy_;
  PastRowEnd pastEnd_;
  PendingWait pending_;
  Hooks hooks_;
  Phase phase_ = Phase::idle;
  bool held_ = false;
  // An end was answered and nothing since said it no longer holds.
  bool endTold_ = false;
  std::chrono::milliseconds lastWait_{0};
  async::Timer wait_;
  // Past a told end: a call open this long is back.
  async::Timer backAfter_;
  async::Subscription returns_;
  std::shared_ptr<state::ProviderSubscription> session_;
  bool followsSession_ = false;
  // The session last heard (signed in until one is followed): the change that built the owner is
  // heard again by its new listener.
  std::optional<state::SessionScope> scope_ = state::SessionScope{};
  [[nodiscard]] bool signedIn() const { return scope_.has_value(); }
  async::Lifetime lifetime_;
};

// One call of the node agent as a stream its listener keeps through the call's ends. Every end of
// the call (clean, failed, refused) reaches the listener as it came (its error, its end) and
// waits: each of `resumes` (the node agent's return, a sign-in: watchResumes) opens the call
// again, in a new row, and what it sends reaches the same listener.
template <class T>
[[nodiscard]] async::Stream<T> followedCall(QString name, async::Stream<std::uint64_t> resumes,
                                            std::function<async::Stream<T>(const StreamKey&)> open) {
  return async::Stream<T>([name, resumes, open](async::StreamHandlers<T> out) {
    struct Follow {
      explicit Follow(QString stream) : reopens(std::move(stream), {}) {}
      WatchReopener reopens;
      async::Subscription call;
    };
    auto follow = std::make_shared<Follow>(name);
    std::weak_ptr<Follow> weak = follow;
    follow->reopens.setHooks({.open = [weak, open, out](const StreamKey& key) {
      const auto f = weak.lock();
      if (!f) return;
      f->reopens.opened();
      f->call = open(key).listen(
          [weak, onData = out.onData](const T& value) {
            if (const auto f = weak.lock()) {
              f->reopens.delivered();
              if (onData) onData(value);
            }
          },
          [weak, onError = out.onError](std::exception_ptr error) {
            if (const auto f = weak.lock()) {
              f->reopens.hold();
              if (onError) onError(std::move(error));
            }
          },
          [weak, onDone = out.onDone] {
            if (const auto f = weak.lock()) {
              f->reopens.hold();
              if (onDone) onDone();
            }
          });
    }});
    follow->reopens.followReturns(resumes);
    follow->reopens.restart();
    return async::Subscription([follow] {
      follow->reopens.stop();
      follow->call.cancel();
    });
  });
}

}  // namespace core::connection
