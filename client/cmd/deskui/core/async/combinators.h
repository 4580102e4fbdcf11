#pragma once

// Racing tasks on the Qt thread. Neither combinator cancels the losing work:
// QCoro tasks cannot be cancelled, so the loser runs on and its outcome is ignored.

#include "core/async/clock.h"
#include "core/async/completer.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>
#include <string>

namespace core::async {

// The failure of withTimeout when the limit passes first.
class TimeoutError final : public std::runtime_error {
 public:
  explicit TimeoutError(Duration limit)
      : std::runtime_error("timed out after " + std::to_string(limit.count()) + " ms"), limit_(limit) {}
  [[nodiscard]] Duration limit() const { return limit_; }

 private:
  Duration limit_;
};

namespace detail {

template <class T>
struct Race {
  Completer<T> completer;
  Timer timer;
};

template <class T>
QCoro::Task<> settleRace(std::shared_ptr<Race<T>> race, QCoro::Task<T> task) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      race->timer.cancel();
      race->completer.complete();
    } else {
      auto value = co_await task;
      race->timer.cancel();
      race->completer.complete(std::move(value));
    }
  } catch (...) {
    race->timer.cancel();
    race->completer.completeError(std::current_exception());
  }
}

}  // namespace detail

// The outcome of task, or TimeoutError when limit passes first on the current clock.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, Duration limit) {
  auto race = std::make_shared<detail::Race<T>>();
  std::weak_ptr<detail::Race<T>> weak = race;
  race->timer = singleShot(limit, [weak, limit] {
    if (auto r = weak.lock()) {
      r->completer.completeError(std::make_exception_ptr(TimeoutError(limit)));
    }
  });
  detail::settleRace(race, std::move(task));
  co_return co_await race->completer.wait();
}

// The outcome (value or failure) of whichever task finishes first.
template <class T>
QCoro::Task<T> firstOf(QCoro::Task<T> a, QCoro::Task<T> b) {
  auto race = std::make_shared<detail::Race<T>>();
  detail::settleRace(race, std::move(a));
  detail::settleRace(race, std::move(b));
  co_return co_await race->completer.wait();
}

}  // namespace core::async
