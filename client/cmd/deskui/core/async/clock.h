#pragma once

// The one source of time for the client: every timer, delay and clock read goes
// through the current Clock, so tests can swap in a FakeClock and run long
// schedules in virtual time.

#include <QDateTime>

class QObject;

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace core::async {

using Duration = std::chrono::milliseconds;

namespace detail {
// Shared by a Timer handle and the clock that fires it; whichever goes first
// leaves the other safe to use.
class TimerCore {
 public:
  virtual ~TimerCore() = default;
  virtual void cancel() = 0;
  [[nodiscard]] virtual bool isActive() const = 0;
};
}  // namespace detail

// Owns one scheduled callback. Destroying or cancelling it stops the timer;
// a single-shot timer becomes inactive once it fired.
class [[nodiscard]] Timer final {
 public:
  Timer() = default;
  explicit Timer(std::shared_ptr<detail::TimerCore> core) : core_(std::move(core)) {}
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  void cancel();
  [[nodiscard]] bool isActive() const;
  // Lets the timer run on without an owner; only for callbacks guarded by their own context.
  void detach() { core_.reset(); }

 private:
  std::shared_ptr<detail::TimerCore> core_;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary origin; use it for intervals.
  [[nodiscard]] virtual Duration elapsed() const = 0;
  // Wall-clock time in UTC.
  [[nodiscard]] virtual QDateTime now() const = 0;
  // Runs callback once after delay, or every period when one is given (first after delay).
  // Callbacks run on the Qt thread. A zero delay still fires in a later turn.
  virtual Timer schedule(Duration delay, std::optional<Duration> period, std::function<void()> callback) = 0;
};

// The real clock: QTimer and the system time.
class SystemClock final : public Clock {
 public:
  [[nodiscard]] Duration elapsed() const override;
  [[nodiscard]] QDateTime now() const override;
  Timer schedule(Duration delay, std::optional<Duration> period, std::function<void()> callback) override;
};

// The clock in force for the whole process (the system clock unless overridden).
[[nodiscard]] Clock& clock();

// Replaces the process-wide clock for its own lifetime; nests.
class ScopedClockOverride final {
 public:
  explicit ScopedClockOverride(Clock& replacement);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  Clock* previous_;
};

// Shortcuts on the current clock.
[[nodiscard]] inline QDateTime now() { return clock().now(); }
[[nodiscard]] inline Duration elapsed() { return clock().elapsed(); }
inline Timer singleShot(Duration delay, std::function<void()> callback) {
  return clock().schedule(delay, std::nullopt, std::move(callback));
}
inline Timer periodic(Duration period, std::function<void()> callback) {
  return clock().schedule(period, period, std::move(callback));
}
// Fire and forget: runs callback once after delay unless context is destroyed first.
void singleShot(Duration delay, const QObject* context, std::function<void()> callback);

// `co_await delay(500ms)` resumes on the current clock (so a FakeClock's advance resumes it).
class [[nodiscard]] DelayAwaiter final {
 public:
  explicit DelayAwaiter(Duration d) : duration_(d) {}
  [[nodiscard]] bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    timer_ = singleShot(duration_, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  Duration duration_;
  Timer timer_;
};
[[nodiscard]] inline DelayAwaiter delay(Duration d) { return DelayAwaiter(d); }

}  // namespace core::async
