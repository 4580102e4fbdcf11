/*
 * Implements the system clock on QTimer and keeps the pointer that selects the process-wide clock.
 * schedule wraps each callback in a shared QtTimerCore and returns a Timer handle, whose
 * destruction cancels the callback unless it was detached. The clock pointer is a plain global
 * without locking.
 */
#include "core/async/clock.h"

#include "core/async/event_loop.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace core::async {

// The timer held so far is cancelled explicitly: dropping the reference would not stop it, since
// its QTimer connection also holds the core.
Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    core_ = std::move(other.core_);
  }
  return *this;
}

Timer::~Timer() { cancel(); }

void Timer::cancel() {
  if (core_) {
    // Empties the handle first, so that code reached while the callback's captures are destroyed
    // finds nothing left to cancel.
    auto core = std::move(core_);
    core->cancel();
  }
}

bool Timer::isActive() const { return core_ && core_->isActive(); }

namespace {

// A QTimer per scheduled callback. The QTimer's slot holds the core alive, so a
// detached timer runs until it fires; cancelling breaks that cycle.
class QtTimerCore final : public detail::TimerCore, public std::enable_shared_from_this<QtTimerCore> {
 public:
  QtTimerCore(std::function<void()> callback, bool periodic)
      : callback_(std::move(callback)), periodic_(periodic) {}

  // Separate from the constructor because shared_from_this needs a shared_ptr to own the object
  // already.
  void start(Duration delay, std::optional<Duration> period) {
    timer_ = new QTimer();
    // Single-shot even for periodic timers, as fire restarts them with the period. A delay of 1 s
    // and a period of 5 s thus fire at about 1, 6 and 11 s.
    timer_->setSingleShot(true);
    timer_->setTimerType(delay < std::chrono::seconds(2) ? Qt::PreciseTimer : Qt::CoarseTimer);
    auto self = shared_from_this();
    QObject::connect(timer_, &QTimer::timeout, timer_, [self, period] { self->fire(period); });
    timer_->start(delay);
  }

  void cancel() override {
    active_ = false;
    callback_ = nullptr;
    releaseTimer();
  }

  [[nodiscard]] bool isActive() const override { return active_; }

 private:
  void fire(std::optional<Duration> period) {
    if (!active_) {
      return;
    }
    // Cancelling inside the callback disconnects the slot that holds this core, so a local
    // reference keeps it alive until fire returns.
    auto keep = shared_from_this();
    if (periodic_ && period) {
      // Restarted before the callback runs, so a cancel from inside it stops the new run and is
      // not undone afterwards.
      timer_->start(*period);
      auto callback = callback_;  // the callback may cancel this timer
      runGuarded(callback, "timer callback");
      return;
    }
    // A single-shot timer is already inactive and released when its callback runs.
    active_ = false;
    auto callback = std::move(callback_);
    callback_ = nullptr;
    releaseTimer();
    runGuarded(callback, "timer callback");
  }

  void releaseTimer() {
    if (timer_ != nullptr) {
      timer_->stop();
      timer_->disconnect();
      // Deletion is deferred because this may run inside the timer's own timeout signal.
      timer_->deleteLater();
      timer_ = nullptr;
    }
  }

  std::function<void()> callback_;
  QTimer* timer_ = nullptr;
  bool periodic_;
  bool active_ = true;
};

const QElapsedTimer& monotonic() {
  static const QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}

SystemClock& systemClock() {
  static SystemClock instance;
  return instance;
}

Clock* currentClock = nullptr;

}  // namespace

Duration SystemClock::elapsed() const { return Duration(monotonic().elapsed()); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

Timer SystemClock::schedule(Duration delay, std::optional<Duration> period, std::function<void()> callback) {
  auto core = std::make_shared<QtTimerCore>(std::move(callback), period.has_value());
  // A negative delay counts as zero.
  core->start(std::max(delay, Duration(0)), period);
  return Timer(core);
}

void singleShot(Duration delay, const QObject* context, std::function<void()> callback) {
  QPointer<const QObject> guard(context);
  auto timer = clock().schedule(delay, std::nullopt, [guard, callback = std::move(callback)] {
    // A null context behaves like a destroyed one: the callback never runs.
    if (guard) {
      callback();
    }
  });
  // Without this, the handle's destructor would cancel the timer on return.
  timer.detach();
}

Clock& clock() { return currentClock != nullptr ? *currentClock : systemClock(); }

ScopedClockOverride::ScopedClockOverride(Clock& replacement) : previous_(currentClock) {
  // Only the address is kept, so the replacement must outlive this override.
  currentClock = &replacement;
}

ScopedClockOverride::~ScopedClockOverride() { currentClock = previous_; }

}  // namespace core::async
