#pragma once

// Blocking wait for a task, for tests and the few synchronous edges of the app.
// Runs a nested event loop until the task finishes or `limit` of real time passes;
// the task's failure is rethrown. (QCoro::waitFor never returns when the task throws.)
// With a FakeClock in force, advance it first: a nested loop does not move virtual time.

#include "core/async/clock.h"
#include "core/async/combinators.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

namespace core::async {

template <class T>
T blockingWait(QCoro::Task<T>& task, Duration limit = std::chrono::seconds(30)) {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct Outcome {
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
  };
  auto out = std::make_shared<Outcome>();
  auto runner = [](std::shared_ptr<Outcome> o, QCoro::Task<T>& t) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await t;
        o->value.emplace(true);
      } else {
        o->value.emplace(co_await t);
      }
    } catch (...) {
      o->error = std::current_exception();
    }
    o->done = true;
    if (o->loop != nullptr) {
      o->loop->quit();
    }
  };
  auto running = runner(out, task);
  if (!out->done) {
    QEventLoop loop;
    out->loop = &loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    out->loop = nullptr;
  }
  if (!out->done) {
    throw TimeoutError(limit);
  }
  if (out->error) {
    std::rethrow_exception(out->error);
  }
  if constexpr (!std::is_void_v<T>) {
    return std::move(*out->value);
  }
}

template <class T>
T blockingWait(QCoro::Task<T>&& task, Duration limit = std::chrono::seconds(30)) {
  QCoro::Task<T> owned = std::move(task);
  return blockingWait(owned, limit);
}

}  // namespace core::async
