#pragma once

// A bounded sequence of reconnect attempts with growing delays. It knows nothing of gRPC: the owner
// performs the attempts and is told when a sequence is used up. Every new sequence starts a new
// generation, which makes the timers and outcomes of older ones harmless.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace core::connection {

class NodeAgentReconnectScheduler final {
 public:
  // Given the generation and the attempt number (1 for the first); a failure counts as false.
  using AttemptCallback = std::function<QCoro::Task<bool>(int generation, int attempt)>;
  // Given the generation and the number of attempts made.
  using ExhaustedCallback = std::function<void(int generation, int attempts)>;

  [[nodiscard]] static std::vector<async::Duration> defaultDelays();

  // Throws std::invalid_argument "delays: 必须包含正数退避时长" for an empty list or one with a
  // delay that is not positive.
  NodeAgentReconnectScheduler(AttemptCallback attempt, ExhaustedCallback exhausted,
                              std::vector<async::Duration> delays = defaultDelays());
  NodeAgentReconnectScheduler(const NodeAgentReconnectScheduler&) = delete;
  NodeAgentReconnectScheduler& operator=(const NodeAgentReconnectScheduler&) = delete;
  ~NodeAgentReconnectScheduler();

  // A new generation whose first attempt runs at once; answers that attempt's outcome. Concurrent
  // calls share one pending outcome.
  QCoro::Task<bool> restartNow();
  // A new generation whose first attempt runs after the first delay.
  void startAfterFailure();

  [[nodiscard]] int generation() const { return generation_; }
  [[nodiscard]] bool isActive() const { return active_; }
  [[nodiscard]] int attempts() const { return attempts_; }
  // An attempt is running now (a restartNow would share its outcome).
  [[nodiscard]] bool attemptRunning() const { return inFlight_ != nullptr; }
  [[nodiscard]] const std::vector<async::Duration>& delays() const { return delays_; }

 private:
  int beginGeneration();
  QCoro::Task<bool> attemptAndContinue(int generation);
  void schedule(int generation);

  AttemptCallback attempt_;
  ExhaustedCallback exhausted_;
  const std::vector<async::Duration> delays_;
  async::Timer timer_;
  // Completes when the attempt in flight has ended.
  std::shared_ptr<async::Completer<>> inFlight_;
  async::SingleFlight<bool> restart_;
  int generation_ = 0;
  int attempts_ = 0;
  bool active_ = false;
  async::Lifetime lifetime_;
};

}  // namespace core::connection
