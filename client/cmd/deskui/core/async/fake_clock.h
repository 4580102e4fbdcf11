#pragma once

// A clock for tests: time stands still until advance(), which fires every due
// timer in order of due time (then of scheduling) at its own virtual time and
// lets queued work of the event loop run between timers.
//
//   core::async::FakeClock fake;
//   core::async::ScopedClockOverride use(fake);
//   ... start code that waits 30 s ...
//   fake.advance(std::chrono::seconds(30));

#include "core/async/clock.h"

#include <cstdint>
#include <map>
#include <memory>

namespace core::async {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
  ~FakeClock() override;

  [[nodiscard]] Duration elapsed() const override { return elapsed_; }
  [[nodiscard]] QDateTime now() const override { return start_.addMSecs(elapsed_.count()); }
  Timer schedule(Duration delay, std::optional<Duration> period, std::function<void()> callback) override;

  // Moves virtual time forward by d, firing due timers on the way. Posted event-loop
  // work is drained before, between and after timers. advance(0) fires zero-delay timers.
  void advance(Duration d);
  // Fires timers until none is left or the limit is reached; answers the time moved.
  Duration runUntilIdle(Duration limit = std::chrono::hours(24));
  // Number of timers still waiting to fire.
  [[nodiscard]] int pendingTimers() const;
  // Virtual time until the next timer fires, if any.
  [[nodiscard]] std::optional<Duration> nextDue() const;

 private:
  struct Entry;
  struct Key {
    Duration due;
    std::uint64_t sequence;
    bool operator<(const Key& o) const { return due != o.due ? due < o.due : sequence < o.sequence; }
  };
  bool fireNext(Duration limit);

  QDateTime start_;
  Duration elapsed_{0};
  std::uint64_t sequence_ = 0;
  std::map<Key, std::shared_ptr<Entry>> timers_;
};

}  // namespace core::async
