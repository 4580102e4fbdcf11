#pragma once

#include "core/connection/access_event_observer.h"
#include "core/connection/watch_reopener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <grpcpp/support/status.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace core::connection::testing {

inline bool onQtThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Turns the event loop until the condition holds or the (generous) limit has passed.
template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limit.count()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

template <class T>
struct Awaited {
  std::optional<T> value;
  bool resumedOnQtThread = false;
};

template <class T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::shared_ptr<Awaited<T>> into) {
  auto value = co_await std::move(task);
  into->resumedOnQtThread = onQtThread();
  into->value = std::move(value);
}

// Awaits a task from the event loop, as a coroutine of the client would.
template <class T>
std::shared_ptr<Awaited<T>> awaitTask(QCoro::Task<T> task) {
  auto into = std::make_shared<Awaited<T>>();
  awaitInto(std::move(task), into);
  spinUntil([&] { return into->value.has_value(); });
  return into;
}

// Records what an intercepted stub shows it, into a log shared with the test.
class RecordingObserver final : public AccessEventObserver {
 public:
  explicit RecordingObserver(std::shared_ptr<std::vector<std::string>> log, bool throws = false)
      : log_(std::move(log)), throws_(throws) {}

  void observeCall(std::string_view methodPath, const grpc::Status& status) override {
    log_->push_back("observed " + std::string(methodPath) + " " + std::to_string(status.error_code()) +
                    (onQtThread() ? "" : " off-thread"));
    if (throws_) {
      throw std::runtime_error("observer failure");
    }
  }

 private:
  std::shared_ptr<std::vector<std::string>> log_;
  bool throws_;
};

}  // namespace core::connection::testing
