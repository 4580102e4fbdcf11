#pragma once

// Results that many coroutines wait for.
//
// Completer<T>: completed once (value or failure); any number of waiters, each
// resumed inside complete(), in the order they started waiting.
// SingleFlight<T>: concurrent callers share one pending run; the next call after
// it finished starts a new one.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace core::async {

namespace detail {

template <class T>
using StoredValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct SharedOutcome {
  std::optional<StoredValue<T>> value;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;

  [[nodiscard]] bool done() const { return value.has_value() || error != nullptr; }

  void finish() {
    auto waiters = std::move(this->waiters);
    this->waiters.clear();
    for (auto h : waiters) {
      h.resume();
    }
  }
};

template <class T>
class OutcomeAwaiter {
 public:
  explicit OutcomeAwaiter(std::shared_ptr<SharedOutcome<T>> s) : state_(std::move(s)) {}
  [[nodiscard]] bool await_ready() const noexcept { return state_->done(); }
  void await_suspend(std::coroutine_handle<> h) { state_->waiters.push_back(h); }
  T await_resume() const {
    if (state_->error) {
      std::rethrow_exception(state_->error);
    }
    if constexpr (!std::is_void_v<T>) {
      return *state_->value;
    }
  }

 private:
  std::shared_ptr<SharedOutcome<T>> state_;
};

}  // namespace detail

// A failure of a Completer that was dropped without completing; waiters get it.
class BrokenPromiseError final : public std::runtime_error {
 public:
  BrokenPromiseError() : std::runtime_error("completer abandoned without a result") {}
};

template <class T = void>
class Completer final {
 public:
  Completer() : state_(std::make_shared<detail::SharedOutcome<T>>()) {}
  Completer(Completer&&) noexcept = default;
  Completer& operator=(Completer&&) noexcept = default;
  Completer(const Completer&) = delete;
  Completer& operator=(const Completer&) = delete;
  // Waiters of a completer dropped without an outcome fail with BrokenPromiseError.
  ~Completer() {
    if (state_ && !state_->done()) {
      completeError(nullptr);
    }
  }

  template <class U = T>
    requires(!std::is_void_v<U>)
  void complete(U value) {
    if (state_->done()) {
      return;
    }
    state_->value.emplace(std::move(value));
    state_->finish();
  }
  template <class U = T>
    requires std::is_void_v<U>
  void complete() {
    if (state_->done()) {
      return;
    }
    state_->value.emplace();
    state_->finish();
  }
  void completeError(std::exception_ptr error) {
    if (state_->done()) {
      return;
    }
    state_->error = error ? error : std::make_exception_ptr(BrokenPromiseError());
    state_->finish();
  }

  // Completing twice is ignored: the first outcome stays.
  [[nodiscard]] bool isCompleted() const { return state_->done(); }

  // Awaitable by any number of coroutines; each gets a copy of the value or the failure.
  [[nodiscard]] detail::OutcomeAwaiter<T> wait() const { return detail::OutcomeAwaiter<T>(state_); }
  // The same as a task, for code that stores or passes it on.
  [[nodiscard]] QCoro::Task<T> future() const {
    auto s = state_;
    co_return co_await detail::OutcomeAwaiter<T>(s);
  }

 private:
  std::shared_ptr<detail::SharedOutcome<T>> state_;
};

template <class T = void>
class SingleFlight final {
 public:
  SingleFlight() : state_(std::make_shared<State>()) {}
  SingleFlight(const SingleFlight&) = delete;
  SingleFlight& operator=(const SingleFlight&) = delete;

  // Starts start() unless a run is pending, and waits for the shared outcome. The
  // pending record is cleared before waiters resume, so a waiter that calls run()
  // again starts a fresh run. Safe if this object is destroyed while a run is pending.
  template <class Start>
  QCoro::Task<T> run(Start start) {
    auto state = state_;
    auto completer = state->current;
    if (!completer) {
      completer = std::make_shared<Completer<T>>();
      state->current = completer;
      drive(state, completer, std::move(start));
    }
    co_return co_await completer->wait();
  }

  [[nodiscard]] bool isPending() const { return state_->current != nullptr; }

 private:
  struct State {
    std::shared_ptr<Completer<T>> current;
  };

  template <class Start>
  static QCoro::Task<> drive(std::shared_ptr<State> state, std::shared_ptr<Completer<T>> completer, Start start) {
    std::exception_ptr error;
    std::optional<detail::StoredValue<T>> value;
    try {
      QCoro::Task<T> task = start();
      if constexpr (std::is_void_v<T>) {
        co_await task;
        value.emplace();
      } else {
        value.emplace(co_await task);
      }
    } catch (...) {
      error = std::current_exception();
    }
    if (state->current == completer) {
      state->current.reset();
    }
    if (error) {
      completer->completeError(error);
    } else if constexpr (std::is_void_v<T>) {
      completer->complete();
    } else {
      completer->complete(std::move(*value));
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace core::async
