#pragma once

// Work on a thread of its own, never the shared pool (worker.h): for work that may be given up
// before it ends (a read past its budget), so that it holds no thread another task waits for. The
// contract is runOnWorker's: pure work, its result or exception back on the awaiting thread, on a
// later turn. The thread ends with the work; nothing joins it.

#include "core/async/worker.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace core::async {

template <class F, class R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<R> runOnOwnThread(F&& work) {
  auto promise = std::make_shared<QPromise<detail::WorkOutcome<R>>>();
  QFuture<detail::WorkOutcome<R>> future = promise->future();
  promise->start();
  std::thread([promise, work = std::forward<F>(work)]() mutable {
    promise->addResult(detail::runCaught<R>(work));
    promise->finish();
  }).detach();
  auto out = co_await detail::LaterTurnFutureAwaiter<detail::WorkOutcome<R>>(std::move(future));
  co_return detail::takeOutcome(out);
}

}  // namespace core::async
