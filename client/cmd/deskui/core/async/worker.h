#pragma once

// Pure work off the Qt thread. The function must touch no shared state; its result
// (or exception, of any type) comes back to the awaiting coroutine on the Qt thread.
//
//   QByteArray gif = co_await core::async::runOnWorker([frames] { return encodeGif(frames); });

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace core::async {

template <class F, class R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<R> runOnWorker(F&& work) {
  using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
  struct Outcome {
    std::optional<Stored> value;
    std::exception_ptr error;
  };
  // QtConcurrent carries only QException across threads, so every failure travels as a value.
  auto future = QtConcurrent::run([work = std::forward<F>(work)]() mutable {
    Outcome out;
    try {
      if constexpr (std::is_void_v<R>) {
        work();
        out.value.emplace(true);
      } else {
        out.value.emplace(work());
      }
    } catch (...) {
      out.error = std::current_exception();
    }
    return out;
  });
  Outcome out = co_await future;
  if (out.error) {
    std::rethrow_exception(out.error);
  }
  if constexpr (!std::is_void_v<R>) {
    co_return std::move(*out.value);
  }
}

}  // namespace core::async
