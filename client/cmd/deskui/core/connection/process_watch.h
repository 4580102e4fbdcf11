#pragma once

// Tells once when a process ends: through a pidfd where the system gives one (at the moment the
// process ends, no polling), else by asking the system every second on the core clock. Qt thread
// only; destroying the watch ends it.

#include "core/async/clock.h"
#include "core/async/lifetime.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace core::connection {

class ProcessWatch final {
 public:
  static constexpr async::Duration kPollPeriod{1000};

  ProcessWatch(qint64 pid, std::function<void()> ended);
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // Whether a process of this id exists (one of another user's included).
  [[nodiscard]] static bool runs(qint64 pid);

 private:
  void end();

  qint64 pid_;
  std::function<void()> ended_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  async::Timer poll_;
  async::Lifetime lifetime_;
};

}  // namespace core::connection
