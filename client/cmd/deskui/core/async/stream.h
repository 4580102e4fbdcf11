#pragma once

// Event streams on the Qt thread.
//
// BroadcastStream<T> is the source (any number of listeners); Stream<T> is the
// listen-only view of a source that code passes around; Subscription is the RAII
// handle of one listener: destroying or cancelling it stops delivery at once,
// including events already queued for it.

#include "core/async/event_loop.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace core::async {

// Ends one listener when cancelled or destroyed.
class [[nodiscard]] Subscription final {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) {
      c();
    }
  }
  [[nodiscard]] bool isActive() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// What one listener is told. Any callback may be empty.
template <class T>
struct StreamHandlers {
  std::function<void(const T&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

// A listen-only stream: anything that can attach handlers and hand back a Subscription.
template <class T>
class Stream final {
 public:
  using ListenFn = std::function<Subscription(StreamHandlers<T>)>;

  Stream() = default;
  explicit Stream(ListenFn listen) : listen_(std::move(listen)) {}

  [[nodiscard]] bool isValid() const { return static_cast<bool>(listen_); }

  Subscription listen(StreamHandlers<T> handlers) const {
    return listen_ ? listen_(std::move(handlers)) : Subscription();
  }
  Subscription listen(std::function<void(const T&)> onData, std::function<void(std::exception_ptr)> onError = {},
                      std::function<void()> onDone = {}) const {
    return listen(StreamHandlers<T>{std::move(onData), std::move(onError), std::move(onDone)});
  }

  // The same events passed through f; errors and the end pass unchanged.
  template <class F, class R = std::decay_t<std::invoke_result_t<F, const T&>>>
  [[nodiscard]] Stream<R> map(F f) const {
    auto source = listen_;
    return Stream<R>([source, f = std::move(f)](StreamHandlers<R> h) {
      if (!source) {
        return Subscription();
      }
      StreamHandlers<T> inner;
      if (h.onData) {
        inner.onData = [f, onData = std::move(h.onData)](const T& v) { onData(f(v)); };
      }
      inner.onError = std::move(h.onError);
      inner.onDone = std::move(h.onDone);
      return source(std::move(inner));
    });
  }

 private:
  ListenFn listen_;
};

enum class Delivery {
  Async,  // each listener gets each event in a later turn of the event loop
  Sync,   // listeners are called inside add()
};

// A multi-listener source. Listeners see only events added after they listened;
// a new listener is not told the last event. close() ends every listener and
// refuses later events. Destroying the source ends nobody: subscriptions stay
// safe to cancel.
template <class T>
class BroadcastStream final {
 public:
  explicit BroadcastStream(Delivery delivery = Delivery::Async) : state_(std::make_shared<State>()) {
    state_->delivery = delivery;
  }
  BroadcastStream(const BroadcastStream&) = delete;
  BroadcastStream& operator=(const BroadcastStream&) = delete;

  void add(const T& value) {
    dispatch([value](const Listener& l) {
      if (l.handlers.onData) {
        l.handlers.onData(value);
      }
    });
  }
  void addError(std::exception_ptr error) {
    dispatch([error](const Listener& l) {
      if (l.handlers.onError) {
        l.handlers.onError(error);
      }
    });
  }
  // Ends every listener (their onDone runs, in a later turn for Async delivery).
  void close() {
    if (state_->closed) {
      return;
    }
    dispatch(
        [](const Listener& l) {
          if (l.handlers.onDone) {
            l.handlers.onDone();
          }
        },
        /*last=*/true);
    state_->closed = true;
  }

  [[nodiscard]] bool isClosed() const { return state_->closed; }
  [[nodiscard]] bool hasListeners() const {
    for (const auto& l : state_->listeners) {
      if (l->active) {
        return true;
      }
    }
    return false;
  }

  Subscription listen(StreamHandlers<T> handlers) const { return listenOn(state_, std::move(handlers)); }
  Subscription listen(std::function<void(const T&)> onData) const {
    return listen(StreamHandlers<T>{std::move(onData), {}, {}});
  }

  // The listen-only view; it keeps working after the source is destroyed (it then delivers nothing).
  [[nodiscard]] Stream<T> stream() const {
    std::weak_ptr<State> weak = state_;
    return Stream<T>([weak](StreamHandlers<T> h) {
      auto s = weak.lock();
      if (!s) {
        return Subscription();
      }
      return listenOn(s, std::move(h));
    });
  }

 private:
  struct Listener {
    StreamHandlers<T> handlers;
    bool active = true;
  };
  struct State {
    Delivery delivery = Delivery::Async;
    bool closed = false;
    std::vector<std::shared_ptr<Listener>> listeners;
  };

  static Subscription listenOn(const std::shared_ptr<State>& s, StreamHandlers<T> handlers) {
    auto l = std::make_shared<Listener>();
    l->handlers = std::move(handlers);
    if (s->closed) {
      // Ended in a later turn, unless cancelled first.
      if (!l->handlers.onDone) {
        return Subscription();
      }
      post([l] {
        if (l->active) {
          l->active = false;
          l->handlers.onDone();
        }
      });
      return Subscription([l] { l->active = false; });
    }
    s->listeners.push_back(l);
    std::weak_ptr<State> weak = s;
    std::weak_ptr<Listener> weakListener = l;
    return Subscription([weak, weakListener] {
      auto listener = weakListener.lock();
      if (!listener) {
        return;
      }
      // Handlers stay until the listener object goes: one may be running right now.
      listener->active = false;
      if (auto st = weak.lock()) {
        std::erase(st->listeners, listener);
      }
    });
  }

  template <class F>
  void dispatch(F f, bool last = false) {
    if (state_->closed) {
      return;
    }
    auto targets = state_->listeners;  // a listener may listen or cancel while being called
    if (last) {
      state_->listeners.clear();
    }
    if (state_->delivery == Delivery::Sync) {
      for (const auto& l : targets) {
        if (l->active) {
          auto keep = l;
          f(*keep);
        }
      }
      if (last) {
        for (const auto& l : targets) {
          l->active = false;
        }
      }
      return;
    }
    post([targets = std::move(targets), f = std::move(f), last] {
      for (const auto& l : targets) {
        if (l->active) {
          f(*l);
          if (last) {
            l->active = false;
          }
        }
      }
    });
  }

  std::shared_ptr<State> state_;
};

}  // namespace core::async
