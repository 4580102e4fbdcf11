/*
 * A single worker thread sleeps until the earliest entry of the mutex-guarded multimap is due,
 * runs it and looks again; destruction waits for a callback in progress and drops the entries
 * still pending.
 */
#include "timer_queue.h"

namespace fake_node_agent {

TimerQueue::TimerQueue() : thread_([this] { run(); }) {}

TimerQueue::~TimerQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TimerQueue::schedule(std::chrono::milliseconds delay, std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    due_.emplace(Clock::now() + delay, std::move(callback));
  }
  wake_.notify_all();
}

void TimerQueue::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto next = due_.begin();
    if (next->first > Clock::now()) {
      wake_.wait_until(lock, next->first);
      continue;
    }
    auto callback = std::move(next->second);
    due_.erase(next);
    // Released so that a callback can call schedule() itself without deadlocking.
    lock.unlock();
    callback();
    lock.lock();
  }
}

}  // namespace fake_node_agent
