#pragma once

// Pure work off the Qt thread. The function must touch no shared state; its result
// (or exception, of any type) comes back to the awaiting coroutine on the Qt thread, always
// on a later turn of the loop: work that ends before it is awaited still lets queued events
// (a cancel, a cleared list) in first, so a caller never depends on how fast the worker was.
//
//   QByteArray gif = co_await core::async::runOnWorker([frames] { return encodeGif(frames); });

#include <QCoro/QCoroTask>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace core::async {

namespace detail {

// QCoro's own future awaiter skips the suspension when the future is already finished.
// The watcher reports a finished future through the loop, also when it finished before.
template <class T>
class LaterTurnFutureAwaiter final {
 public:
  explicit LaterTurnFutureAwaiter(QFuture<T> future) : future_(std::move(future)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> awaiting) {
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting] {
      watcher->deleteLater();
      awaiting.resume();
    });
    watcher->setFuture(future_);
  }
  T await_resume() { return future_.result(); }

 private:
  QFuture<T> future_;
};

// What work left: its value or its exception, carried across threads as a value.
template <class R>
struct WorkOutcome {
  std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
  std::exception_ptr error;
};

template <class R, class F>
WorkOutcome<R> runCaught(F& work) {
  WorkOutcome<R> out;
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
}

template <class R>
R takeOutcome(WorkOutcome<R>& out) {
  if (out.error) std::rethrow_exception(out.error);
  if constexpr (!std::is_void_v<R>) return std::move(*out.value);
}

}  // namespace detail

template <class F, class R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<R> runOnWorker(F&& work) {
  // QtConcurrent carries only QException across threads, so every failure travels as a value.
  auto future = QtConcurrent::run([work = std::forward<F>(work)]() mutable { return detail::runCaught<R>(work); });
  auto out = co_await detail::LaterTurnFutureAwaiter<detail::WorkOutcome<R>>(std::move(future));
  co_return detail::takeOutcome(out);
}

}  // namespace core::async
