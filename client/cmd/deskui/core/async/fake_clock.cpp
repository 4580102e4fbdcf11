/*
 * Simulates time with a map of timers sorted by due time and then by sequence number. Advancing
 * takes the earliest entry, moves the clock to it and runs its callback, then drains the event
 * loop so that resumed work can schedule further timers before the next one is picked. Cancelling
 * only marks an entry; it leaves the map when its turn comes.
 */
#include "core/async/fake_clock.h"

#include "core/async/event_loop.h"

namespace core::async {

struct FakeClock::Entry final : detail::TimerCore {
  std::function<void()> callback;
  std::optional<Duration> period;
  bool active = true;

  void cancel() override {
    active = false;
    callback = nullptr;
  }
  [[nodiscard]] bool isActive() const override { return active; }
};

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

FakeClock::~FakeClock() {
  // Timer handles may still share the entries, so cancelling drops the callbacks and their
  // captures now.
  for (auto& [key, entry] : timers_) {
    entry->cancel();
  }
}

Timer FakeClock::schedule(Duration delay, std::optional<Duration> period, std::function<void()> callback) {
  auto entry = std::make_shared<Entry>();
  entry->callback = std::move(callback);
  entry->period = period;
  timers_.emplace(Key{elapsed_ + std::max(delay, Duration(0)), sequence_++}, entry);
  return Timer(entry);
}

bool FakeClock::fireNext(Duration limit) {
  while (!timers_.empty()) {
    auto it = timers_.begin();
    if (it->first.due > limit) {
      return false;
    }
    auto entry = it->second;
    const Duration due = it->first.due;
    timers_.erase(it);
    // A cancelled entry is discarded without moving the clock.
    if (!entry->active) {
      continue;
    }
    elapsed_ = std::max(elapsed_, due);
    if (entry->period) {
      // Rescheduled before the callback runs, at least 1 ms ahead, so a zero period cannot fire
      // endlessly at one instant.
      timers_.emplace(Key{elapsed_ + std::max(*entry->period, Duration(1)), sequence_++}, entry);
      auto callback = entry->callback;  // it may cancel itself
      callback();
    } else {
      entry->active = false;
      auto callback = std::move(entry->callback);
      entry->callback = nullptr;
      callback();
    }
    return true;
  }
  return false;
}

void FakeClock::advance(Duration d) {
  const Duration target = elapsed_ + std::max(d, Duration(0));
  drainEvents();
  while (fireNext(target)) {
    drainEvents();
  }
  elapsed_ = target;
  drainEvents();
}

Duration FakeClock::runUntilIdle(Duration limit) {
  const Duration start = elapsed_;
  const Duration end = elapsed_ + limit;
  drainEvents();
  while (fireNext(end)) {
    drainEvents();
  }
  // Time stops at the last timer fired, not at the limit: timers at 300 ms and 700 ms give 700 ms.
  return elapsed_ - start;
}

int FakeClock::pendingTimers() const {
  int n = 0;
  for (const auto& [key, entry] : timers_) {
    n += entry->active ? 1 : 0;
  }
  return n;
}

std::optional<Duration> FakeClock::nextDue() const {
  for (const auto& [key, entry] : timers_) {
    if (entry->active) {
      return key.due - elapsed_;
    }
  }
  return std::nullopt;
}

}  // namespace core::async
