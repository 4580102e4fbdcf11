#pragma once

// Work on a thread of its own, never the shared pool (worker.h): for work that may be given up
// before it ends (a read past its budget), so that it holds no thread another task waits for. The
// contract is runOnWorker's: pure work, its result or exception back on the awaiting thread, on a
// later turn. The thread ends with the work; nothing joins it.

#include "core/async/worker.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace core::async {

template <class F, class R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<R> runOnOwnThread(F&& work) {
  using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
  struct Outcome {
    std::optional<Stored> value;
    std::exception_ptr error;
  };
  auto promise = std::make_shared<QPromise<Outcome>>();
  QFuture<Outcome> future = promise->future();
  promise->start();
  std::thread([promise, work = std::forward<F>(work)]() mutable {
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
    promise->addResult(std::move(out));
    promise->finish();
  }).detach();
  Outcome out = co_await detail::LaterTurnFutureAwaiter<Outcome>(std::move(future));
  if (out.error) std::rethrow_exception(out.error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*out.value);
}

}  // namespace core::async
