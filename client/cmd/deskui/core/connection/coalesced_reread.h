#pragma once

// What a page reads again because a stream's message said it changed. However fast the messages
// come, one read is in flight and at most one waits behind it, and each read waits what the row's
// schedule answers (the first of a row `first`, each further one longer, up to `longest`; a
// stretch as long as `cleanStretch` without a read asked starts a new row). So the node agent's
// message rate never sets App's read rate. Qt thread only.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/paging/reopen_policy.h"

#include <QString>

#include <chrono>
#include <functional>

namespace core::connection {

class CoalescedReread final {
 public:
  CoalescedReread(QString name, paging::ReopenSchedule pace);
  CoalescedReread(const CoalescedReread&) = delete;
  CoalescedReread& operator=(const CoalescedReread&) = delete;
  ~CoalescedReread();

  // Starts one read; the owner calls done() once it is over, answered or failed.
  void setRead(std::function<void()> read) { read_ = std::move(read); }
  // A message said the list changed.
  void ask();
  // The read started last is over.
  void done();
  // Nothing waits and a read in flight is forgotten (its done() changes nothing); the pace stays.
  void cancel();

  [[nodiscard]] bool inFlight() const { return inFlight_; }
  // A read is scheduled or asked behind the one in flight.
  [[nodiscard]] bool pending() const { return wait_.isActive() || again_; }
  [[nodiscard]] std::chrono::milliseconds lastWait() const { return lastWait_; }

 private:
  void schedule();

  paging::ReopenPolicy pace_;
  std::function<void()> read_;
  async::Timer wait_;
  bool inFlight_ = false;
  bool again_ = false;
  std::chrono::milliseconds lastWait_{0};
  async::Lifetime lifetime_;
};

}  // namespace core::connection
