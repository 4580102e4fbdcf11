/*
 * Records each operation in calls before it waits, so a test can check a call that is still held
 * back. The operations then share gate(), which waits on hold, throws failure if set, and
 * otherwise lets the preset answer through. Subscribing works apart from this: it depends on
 * channel and adds a stream that the test feeds through latest(). FixedRandom repeats one number
 * until it is set to another.
 */
#pragma once

// A task registry for tests: each subscription gets its own stream that the test drives, and
// every operation is recorded and answered from what the test set.

#include "core/async/completer.h"
#include "core/services/state_error.h"
#include "features/task_monitor/domain/task_providers.h"

#include <deque>
#include <memory>
#include <vector>

namespace features::task_monitor::testing {

class FakeUnifiedTaskGateway final : public UnifiedTaskGateway {
 public:
  struct Call {
    QString method;
    QString taskId;
    QString spaceId;
  };

  core::async::Stream<TaskEventInfo> subscribeTaskEvents(const core::connection::StreamKey&,
                                                         const QString& spaceId) override {
    // Noted before the channel check, so refused attempts count too: two refusals and one success
    // leave three spaces here but one entry in streams.
    subscribedSpaces.append(spaceId);
    if (!channel) {
      throw core::services::StateError(QStringLiteral("gRPC service unavailable"));
    }
    streams.push_back(std::make_unique<core::async::BroadcastStream<TaskEventInfo>>(core::async::Delivery::Sync));
    return streams.back()->stream();
  }
  QCoro::Task<int> cancelTask(QString taskId, QString spaceId) override {
    calls.push_back({"cancel", taskId, spaceId});
    co_await gate();
    co_return 1;
  }
  QCoro::Task<void> retryTask(QString taskId, QString spaceId) override {
    calls.push_back({"retry", taskId, spaceId});
    co_await gate();
  }
  QCoro::Task<void> deleteTask(QString taskId, QString spaceId) override {
    calls.push_back({"delete", taskId, spaceId});
    co_await gate();
  }
  QCoro::Task<qint64> purgeTerminalTasks(QString spaceId) override {
    calls.push_back({"purge", QString(), spaceId});
    co_await gate();
    co_return purged;
  }
  QCoro::Task<TaskGraphInfo> getTaskGraph(QString rootTaskId, QString spaceId) override {
    calls.push_back({"graph", rootTaskId, spaceId});
    co_await gate();
    co_return graph;
  }

  // The stream of the latest subscription.
  core::async::BroadcastStream<TaskEventInfo>& latest() { return *streams.back(); }
  [[nodiscard]] int count(const QString& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == method ? 1 : 0;
    return n;
  }

  bool channel = true;
  QStringList subscribedSpaces;
  // Older streams stay, so a test can still send through an outdated subscription. The pointers
  // keep each stream's address fixed as the vector grows. latest() needs at least one successful
  // subscription.
  std::vector<std::unique_ptr<core::async::BroadcastStream<TaskEventInfo>>> streams;
  std::vector<Call> calls;
  qint64 purged = 0;
  TaskGraphInfo graph;
  // When set, operations wait for it and throw what it holds.
  std::shared_ptr<core::async::Completer<void>> hold;
  std::exception_ptr failure;

 private:
  QCoro::Task<void> gate() {
    if (hold) {
      // The local copy keeps the completer alive during the wait, even if the test resets hold
      // meanwhile.
      auto h = hold;
      co_await h->future();
    }
    // Checked after the wait, so a failure set while the call is held still applies. It stays set
    // for later calls until the test clears it.
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
};

class FixedRandom final : public TaskRandomSource {
 public:
  explicit FixedRandom(double u) : u_(u) {}
  double nextUnit() override { return u_; }
  void set(double u) { u_ = u; }

 private:
  double u_;
};

}  // namespace features::task_monitor::testing
