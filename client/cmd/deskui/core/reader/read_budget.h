#pragma once

// A read's budget on the Qt thread's clock that runs only while a reader has the read: the time it
// waits for a free reader (every one of the kind busy, or one starting) is not the budget's, so that
// a short text queued behind slow ones is read in full budget once its turn comes. The wait itself
// is bounded by the pool (ReadRefusal::busy).

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/reader/outside_reader.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace core::reader {

// Qt thread only, but for its notice, which the reading thread calls.
class ReadBudget final : public std::enable_shared_from_this<ReadBudget> {
 public:
  // Starts now; once it passes, past runs (once, on the Qt thread).
  [[nodiscard]] static std::shared_ptr<ReadBudget> start(core::async::Duration budget, std::function<void()> past) {
    auto out = std::shared_ptr<ReadBudget>(new ReadBudget(budget, std::move(past)));
    out->run();
    return out;
  }

  // For the reading thread (ScopedReaderWaitNotice): the budget stops while the read waits.
  [[nodiscard]] ReaderWaitNotice notice() {
    std::weak_ptr<ReadBudget> weak = weak_from_this();
    return {.waiting = [weak] { core::async::post([weak] { if (auto b = weak.lock()) b->pause(); }); },
            .taken = [weak] { core::async::post([weak] { if (auto b = weak.lock()) b->run(); }); }};
  }

  // Nothing runs after this.
  void cancel() {
    done_ = true;
    timer_.cancel();
  }

 private:
  ReadBudget(core::async::Duration budget, std::function<void()> past) : left_(budget), past_(std::move(past)) {}

  void run() {
    if (done_ || timer_.isActive()) return;
    since_ = core::async::elapsed();
    timer_ = core::async::singleShot(std::max(left_, core::async::Duration(0)), [this] {
      done_ = true;
      if (past_) past_();
    });
  }
  void pause() {
    if (done_ || !timer_.isActive()) return;
    timer_.cancel();
    left_ -= core::async::elapsed() - since_;
  }

  core::async::Duration left_;
  core::async::Duration since_{0};
  std::function<void()> past_;
  core::async::Timer timer_;
  bool done_ = false;
};

// The outcome of start(notice) within budget, none once it passes first (then past runs, for the
// caller to give the read up). start is called at once and builds the read's task; its reading
// thread sets the notice (ScopedReaderWaitNotice) around its calls on the pool.
template <class T>
QCoro::Task<std::optional<T>> withinReadBudget(const std::function<QCoro::Task<T>(ReaderWaitNotice)>& start, core::async::Duration budget,
                                               std::function<void()> past) {
  auto done = std::make_shared<core::async::Completer<std::optional<T>>>();
  auto clock = ReadBudget::start(budget, [done, past = std::move(past)] {
    if (past) past();
    done->complete(std::nullopt);
  });
  [](std::shared_ptr<core::async::Completer<std::optional<T>>> done, std::shared_ptr<ReadBudget> clock,
     QCoro::Task<T> task) -> QCoro::Task<> {
    try {
      auto value = co_await task;
      clock->cancel();
      done->complete(std::optional<T>(std::move(value)));
    } catch (...) {
      clock->cancel();
      done->completeError(std::current_exception());
    }
  }(done, clock, start(clock->notice()));
  co_return co_await done->wait();
}

}  // namespace core::reader
