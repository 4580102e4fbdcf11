#pragma once

// Lazy, cancellable streams with one listener, driven by a watcher object: nothing is asked of
// the node agent before listen(), and cancelling the subscription stops the watcher's open call
// and timers at once. Qt thread only.

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/async/stream.h"
#include "core/connection/rpc_stub.h"
#include "core/paging/reopen_policy.h"

#include <exception>
#include <functional>
#include <chrono>
#include <cstdint>
#include <memory>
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

// A watcher of T with at most one open call and one pending retry; cancel() stops both. Events of
// its calls and timers reach it only while it exists.
template <class Self, class T>
class CallWatcher : public Watcher, public std::enable_shared_from_this<Self> {
 public:
  explicit CallWatcher(std::shared_ptr<WatchSink<T>> sink) : sink_(std::move(sink)) {}

  void cancel() override {
    retry_.cancel();
    returns_.cancel();
    if (call_) {
      call_->cancel();
    }
  }

 protected:
  // Runs step; what it throws fails the stream. False then.
  template <class Step>
  bool failing(Step step) {
    try {
      step();
      return true;
    } catch (...) {
      sink_->fail(std::current_exception());
      return false;
    }
  }

  // Replaces the open call (the previous one must be over or cancelled); a stub that cannot be
  // had (no channel) fails the stream.
  template <class Req, class Resp>
  void open(std::function<core::connection::RpcStub()> stub, core::connection::ServerStreamMethod<Req, Resp> method,
            Req request,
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
    failing([&] { call_ = stub().serverStream(method, std::move(request), std::move(handlers), std::move(options)); });
  }

  // From here on, each return of the node agent (after an outage, or a new one after a restart)
  // ends the wait of an outage (retryOutageAfter) at once: `outages` starts a new row and the
  // waiting step runs now.
  void followReturns(core::async::Stream<std::uint64_t> returns, core::paging::ReopenPolicy Self::*outages) {
    const std::weak_ptr<Self> weak = this->weak_from_this();
    returns_ = returns.listen([weak, outages](std::uint64_t) {
      const auto self = weak.lock();
      if (!self) {
        return;
      }
      CallWatcher& watcher = *self;
      if (!watcher.sink_->active() || watcher.outageStep_ == nullptr || !watcher.retry_.isActive()) {
        return;
      }
      watcher.retry_.cancel();
      ((*self).*outages).reset();
      const auto step = std::exchange(watcher.outageStep_, nullptr);
      ((*self).*step)();
    });
  }

  // As retryAfter, for the wait of an outage, which the node agent's return cuts short.
  void retryOutageAfter(std::chrono::milliseconds delay, void (Self::*step)()) {
    retryAfter(delay, step);
    outageStep_ = step;
  }

  void retryAfter(std::chrono::milliseconds delay, void (Self::*step)()) {
    outageStep_ = nullptr;
    const std::weak_ptr<Self> weak = this->weak_from_this();
    retry_ = core::async::singleShot(delay, [weak, step] {
      if (const auto self = weak.lock()) {
        ((*self).*step)();
      }
    });
  }

  void cancelCall() {
    if (call_) {
      call_->cancel();
    }
  }

  std::shared_ptr<WatchSink<T>> sink_;

 private:
  std::unique_ptr<core::connection::ServerStream> call_;
  core::async::Timer retry_;
  core::async::Subscription returns_;
  // What the pending retry runs when it waits out an outage; null otherwise.
  void (Self::*outageStep_)() = nullptr;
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
