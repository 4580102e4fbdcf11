#pragma once

// What a coroutine of a page or dialog may rely on after an await.
//
// A coroutine lambda reads its captures through its closure object, not its frame: a closure held
// by a std::function member of a dialog that was deleted, or by a temporary, is gone when the
// coroutine resumes. bindFrame hands a lambda that captures nothing the values it needs as its
// first parameters, so they are copied into the coroutine's frame.
//
// A QCoro::Task that is destroyed while its coroutine is suspended does not stop it: QCoro 0.8
// marks the frame and the coroutine runs on when what it awaits answers, destroying its frame
// itself at the end. So an owner's death never keeps a continuation from running; whenDone runs
// the continuation only while the owner lives, which is the guard pages and dialogs build on.

#include "core/async/event_loop.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace core::async {

// A callable that calls coroutine with values and then its own arguments. The coroutine takes
// every parameter by value (or as a pointer whose lifetime it checks after each await).
template <class Coroutine, class... Values>
[[nodiscard]] auto bindFrame(Coroutine coroutine, Values... values) {
  static_assert(std::is_empty_v<Coroutine>, "bindFrame takes a lambda that captures nothing");
  return std::bind_front(coroutine, std::move(values)...);
}

// What follows a task: called with its value (nothing for a void task).
template <class T>
struct ThenOf {
  using type = std::function<void(T)>;
};
template <>
struct ThenOf<void> {
  using type = std::function<void()>;
};
template <class T>
using Then = typename ThenOf<T>::type;
using Failed = std::function<void(std::exception_ptr)>;

namespace detail {

template <class T>
QCoro::Task<void> followWhileAlive(QPointer<const QObject> owner, QCoro::Task<T> task, Then<T> then, Failed failed) {
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      value.emplace(true);
    } else {
      value.emplace(co_await task);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!owner) co_return;
  // What follows reports its own faults: none reaches the task that nobody may await.
  runGuarded(
      [&] {
        if (error) {
          if (failed) failed(error);
        } else if (then) {
          if constexpr (std::is_void_v<T>) {
            then();
          } else {
            then(std::move(*value));
          }
        }
      },
      "a continuation after an await");
}

}  // namespace detail

// Awaits task to its end and then calls then (with its value) or failed (with its failure), but
// only while owner lives: neither runs once owner is destroyed. The task runs on either way; the
// task answered completes when it ended, whether the owner was still there or not.
template <class T>
QCoro::Task<void> whenDone(const QObject* owner, QCoro::Task<T> task, Then<T> then, Failed failed = {}) {
  return detail::followWhileAlive<T>(QPointer<const QObject>(owner), std::move(task), std::move(then),
                                     std::move(failed));
}

}  // namespace core::async
