#pragma once

// Small pieces that the speech and voice controllers share.

#include "core/async/completer.h"
#include "core/async/stream.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace features::voice {

// A fresh request id (UUID v4) for one call to the node agent.
[[nodiscard]] inline QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Runs `each` for every message of the stream until it ends; a failure of `each` cancels the
// stream. Completes with the stream's failure, or the first failure of `each`.
template <class T>
QCoro::Task<void> drainStream(core::async::Stream<T> stream, std::function<void(const T&)> each) {
  auto done = std::make_shared<core::async::Completer<void>>();
  auto subscription = std::make_shared<core::async::Subscription>();
  *subscription = stream.listen(
      [done, subscription, each](const T& message) {
        if (done->isCompleted()) {
          return;
        }
        try {
          each(message);
        } catch (...) {
          subscription->cancel();
          done->completeError(std::current_exception());
        }
      },
      [done](std::exception_ptr error) { done->completeError(error); }, [done] { done->complete(); });
  std::exception_ptr failure;
  try {
    co_await done->wait();
  } catch (...) {
    failure = std::current_exception();
  }
  subscription->cancel();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace features::voice
