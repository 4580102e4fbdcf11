#include "core/connection/coalesced_reread.h"

#include <exception>
#include <utility>

namespace core::connection {

CoalescedReread::CoalescedReread(QString name, paging::ReopenSchedule pace) : pace_(std::move(name), pace) {}

CoalescedReread::~CoalescedReread() {
  lifetime_.end();
  wait_.cancel();
}

void CoalescedReread::ask() {
  if (wait_.isActive()) return;
  if (inFlight_) {
    again_ = true;
    return;
  }
  schedule();
}

void CoalescedReread::done() {
  if (!inFlight_) return;
  inFlight_ = false;
  if (std::exchange(again_, false)) schedule();
}

void CoalescedReread::cancel() {
  wait_.cancel();
  inFlight_ = false;
  again_ = false;
}

void CoalescedReread::schedule() {
  // Past the row's cap the reads go on at the longest wait: a re-read has no end to tell.
  std::exception_ptr ignored;
  lastWait_ = pace_.nextEvenAfterEnd(paging::ReopenCause::resync, ignored);
  wait_ = async::singleShot(lastWait_, [this, alive = lifetime_.token()] {
    if (!alive) return;
    inFlight_ = true;
    if (read_) read_();
  });
}

}  // namespace core::connection
