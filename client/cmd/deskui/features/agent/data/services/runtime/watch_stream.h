#pragma once

// Lazy, cancellable streams with one listener, driven by a watcher object: nothing is asked of
// the node agent before listen(), and cancelling the subscription stops the watcher's open call
// and timers at once. Qt thread only.

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/async/stream.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/reopen_policy.h"

#include <exception>
#include <functional>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace features::agent {

// The listener's side of a watch. After fail() or done() nothing more reaches the listener.
template <class T>
class WatchSink final {
 public:
  explicit WatchSink(core::async::StreamHandlers<T> handlers) : handlers_(std::move(handlers)) {}

  [[nodiscard]] bool active() const { return active_; }
  void deliver(const T& value) {
    if (active_ && handlers_.onData) {
      handlers_.onData(value);
    }
  }
  // An error that does not end the stream.
  void error(std::exception_ptr error) {
    if (active_ && handlers_.onError) {
      handlers_.onError(std::move(error));
    }
  }
  // The error, then the end.
  void fail(std::exception_ptr error) {
    if (!active_) {
      return;
    }
    if (handlers_.onError) {
      handlers_.onError(std::move(error));
    }
    done();
  }
  void done() {
    if (!active_) {
      return;
    }
    active_ = false;
    if (handlers_.onDone) {
      handlers_.onDone();
    }
  }
  void cancel() { active_ = false; }

 private:
  core::async::StreamHandlers<T> handlers_;
  bool active_ = true;
};

// What a watcher offers to the stream that owns it.
class Watcher {
 public:
  virtual ~Watcher() = default;
  virtual void start() = 0;
  // Stops every call and timer; nothing is emitted afterwards.
  virtual void cancel() = 0;
};

// A watcher of T with at most one open call; cancel() stops it and its reopener. Events of its calls
// and of its reopener reach it only while it exists. Every call it opens takes a key of the base:
// each step of the watch (the first, an outage's reopen, a replay after a gap) is a method taking
// the key its reopener minted for it.
template <class Self, class T>
class CallWatcher : public Watcher, public std::enable_shared_from_this<Self> {
 public:
  using Step = void (Self::*)(const core::connection::StreamKey&);

  explicit CallWatcher(std::shared_ptr<WatchSink<T>> sink) : sink_(std::move(sink)) {}

  void cancel() override {
    if (outages_) {
      outages_->stop();
    }
    if (call_) {
      call_->cancel();
    }
  }

 protected:
  // Runs step; what it throws fails the stream. False then.
  template <class F>
  bool failing(F step) {
    try {
      step();
      return true;
    } catch (...) {
      sink_->fail(std::current_exception());
      return false;
    }
  }

  // Replaces the open call (the previous one must be over or cancelled) with one opened with `key`;
  // a stub that cannot be had (no channel) fails the stream.
  template <class Req, class Resp>
  void open(const core::connection::StreamKey& key, std::function<core::connection::RpcStub()> stub,
            core::connection::ServerStreamMethod<Req, Resp> method, Req request,
            void (Self::*onMessage)(const Resp&), void (Self::*onFinished)(const core::connection::RpcStatus&),
            core::connection::CallOptions options = {}) {
    const std::weak_ptr<Self> weak = this->weak_from_this();
    core::connection::StreamHandlers<Resp> handlers;
    handlers.onMessage = [weak, onMessage](Resp message) {
      if (const auto self = weak.lock()) {
        ((*self).*onMessage)(message);
      }
    };
    handlers.onFinished = [weak, onFinished](const core::connection::RpcStatus& status) {
      if (const auto self = weak.lock()) {
        ((*self).*onFinished)(status);
      }
    };
    failing([&] {
      call_ = stub().serverStream(key, method, std::move(request), std::move(handlers), std::move(options));
    });
  }

  // The watch's calls go through its own reopener: `first` opens now, each outage waits what
  // `schedule` answers, and past the row's end the watch keeps trying at its longest wait while
  // its listener keeps it; each return of the node agent (after an outage, or a new one after a
  // restart) runs at once, in a new row, the step an outage left waiting. While a return waits for a
  // new process to say whose account it holds (`returnHeld`), no step runs but on that return.
  void followOutages(QString stream, core::paging::ReopenSchedule schedule, core::async::Stream<std::uint64_t> returns,
                     std::function<bool()> returnHeld, Step first) {
    outages_ = std::make_unique<core::connection::WatchReopener>(std::move(stream), schedule);
    const std::weak_ptr<Self> weak = this->weak_from_this();
    outages_->setHooks({.open = [weak](const core::connection::StreamKey& key) {
      const auto self = weak.lock();
      if (!self) return;
      CallWatcher& watcher = *self;
      const auto step = watcher.nextStep_;
      if (step != nullptr && watcher.sink_->active()) ((*self).*step)(key);
    }});
    outages_->followReturns(std::move(returns), std::move(returnHeld));
    nextStep_ = first;
    outages_->restart();
  }

  // An outage: `again` runs after its wait, or at once on the node agent's return. Answers the
  // row's end, once a row; past it the watch keeps trying with `again`.
  [[nodiscard]] std::exception_ptr outage(core::paging::ReopenCause cause, Step again) {
    nextStep_ = again;
    return outages_->reopen(cause);
  }
  [[nodiscard]] const core::paging::ReopenPolicy& outagePolicy() const { return outages_->policy(); }

  // A step of the same row whose pace another count keeps (a replay after a gap, a broken replay
  // tried again, the watch after its replay): `step` runs after `wait` (now when zero), with the
  // key its reopener mints for it.
  void after(std::chrono::milliseconds wait, Step step) {
    nextStep_ = step;
    outages_->again(wait);
  }

  void cancelCall() {
    if (call_) {
      call_->cancel();
    }
  }

  std::shared_ptr<WatchSink<T>> sink_;

 private:
  std::unique_ptr<core::connection::ServerStream> call_;
  std::unique_ptr<core::connection::WatchReopener> outages_;
  // What the reopener's next open runs.
  Step nextStep_ = nullptr;
};

// The stream whose every listen() makes a watcher with make(sink) and starts it in the next turn. The subscription
// owns the watcher; watchers keep themselves alive (shared_from_this) while one of their own
// callbacks runs, since the listener may cancel from inside one.
template <class T, class Make>
[[nodiscard]] core::async::Stream<T> watchStream(Make make) {
  return core::async::Stream<T>([make = std::move(make)](core::async::StreamHandlers<T> handlers) {
    auto sink = std::make_shared<WatchSink<T>>(std::move(handlers));
    std::shared_ptr<Watcher> watcher = make(sink);
    // Started in a later turn, so that the listener holds its subscription before any event.
    core::async::post([weak = std::weak_ptr<Watcher>(watcher), sink] {
      const auto alive = weak.lock();
      if (alive && sink->active()) {
        alive->start();
      }
    });
    return core::async::Subscription([sink, watcher]() mutable {
      sink->cancel();
      watcher->cancel();
      watcher.reset();
    });
  });
}

}  // namespace features::agent
