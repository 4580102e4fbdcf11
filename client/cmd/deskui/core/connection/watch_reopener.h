#pragma once

// The one way a watch App follows is opened again and brought back. Each reopen waits what the
// watch's ReopenPolicy answers; a row of reopens without a clean stretch ends, and the owner tells
// the user once. An ended row is a pause, not a verdict: the node agent's return (after an outage
// the connection saw, or a new node agent's process) starts every watch that is not running again
// at once, in a new row, whether its row ended or it waits out a wait; a watch still running goes
// on. The retry an end notice offers does the same through restart(). A watch whose failures the
// connection may never see (the node agent answers its pings while the stream fails) keeps trying
// at its longest wait past the end instead, for as long as its owner keeps it.
//
// The owner opens the call in its open hook and reports what became of it: opened(), delivered(),
// reopen(cause) on an end, an error or a gap, hold() on an end only a return should undo, stop()
// on an end nothing should undo. Qt thread only; the open hook runs from a wait, a return or the
// owner's restart(), which calls it before it returns.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/paging/reopen_policy.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>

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
    // Opens the watch: after a wait, on the node agent's return, on restart().
    std::function<void()> open;
    // Optional: an end told earlier no longer holds (a new row started, or a value or a clean
    // stretch came past it), so its notice may leave.
    std::function<void()> back;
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
  // widget's container. A later call replaces the stream.
  void followReturns(async::Stream<std::uint64_t> returns);
  void followReturns(state::Ref& ref);
  void followReturns(state::ProviderContainer& container);

  // The owner's call runs; the clean stretch counts from here.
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
  // Ended without the policy (a refusal each new call would only repeat): waits for a return or
  // a restart.
  void hold();
  // A new row, opened now (the retry of an end notice, a refresh, a new key).
  void restart();
  // Opened no more until restart(): a clean end it does not reopen, work that finished, a stop
  // the user asked for, nobody left to listen. Nothing is scheduled, a return does nothing, and
  // the next open starts a new row.
  void stop();

  // Neither running nor waiting for anything (before the first open, or stopped).
  [[nodiscard]] bool idle() const { return phase_ == Phase::idle; }
  [[nodiscard]] bool running() const { return phase_ == Phase::running; }
  // A reopen is scheduled (also past the end of a row that keeps trying).
  [[nodiscard]] bool waiting() const { return phase_ == Phase::waiting; }
  // The row ended (or was held) and no new one started since.
  [[nodiscard]] bool ended() const { return held_ || policy_.ended(); }
  // The wait scheduled last.
  [[nodiscard]] std::chrono::milliseconds lastWait() const { return lastWait_; }
  [[nodiscard]] const paging::ReopenPolicy& policy() const { return policy_; }

 private:
  enum class Phase { idle, running, waiting, ended };

  void returned();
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
  async::Lifetime lifetime_;
};

}  // namespace core::connection
