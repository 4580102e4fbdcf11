/*
 * Runs reconnect attempts one at a time and waits a growing delay between them, until one succeeds
 * or the list of delays is used up. beginGeneration opens a sequence, attemptAndContinue makes an
 * attempt, and schedule arms the timer that leads back to it. The generation number taken at the
 * start of a sequence is compared again after each wait, so a step of a replaced sequence stops
 * without deciding anything for the newer one.
 */
#include "core/async/frame.h"
#include "core/connection/node_agent_reconnect_scheduler.h"

#include <stdexcept>

namespace core::connection {

using namespace std::chrono_literals;

std::vector<async::Duration> NodeAgentReconnectScheduler::defaultDelays() { return {1s, 2s, 4s, 8s, 16s, 30s}; }

namespace {
std::vector<async::Duration> checkedDelays(std::vector<async::Duration> delays) {
  bool valid = !delays.empty();
  for (const auto d : delays) {
    valid = valid && d > async::Duration::zero();
  }
  if (!valid) {
    throw std::invalid_argument("delays: 必须包含正数退避时长");
  }
  return delays;
}
}  // namespace

NodeAgentReconnectScheduler::NodeAgentReconnectScheduler(AttemptCallback attempt, ExhaustedCallback exhausted,
                                                         std::vector<async::Duration> delays)
    : attempt_(std::move(attempt)), exhausted_(std::move(exhausted)), delays_(checkedDelays(std::move(delays))) {}

NodeAgentReconnectScheduler::~NodeAgentReconnectScheduler() { lifetime_.end(); }

int NodeAgentReconnectScheduler::beginGeneration() {
  timer_.cancel();
  attempts_ = 0;
  active_ = true;
  return ++generation_;
}

QCoro::Task<bool> NodeAgentReconnectScheduler::restartNow() {
  auto alive = lifetime_.token();
  return restart_.run(core::async::bindFrame(
      [](auto* self, auto alive) -> QCoro::Task<bool> {
        if (!alive) {
          co_return false;
        }
        const int generation = self->beginGeneration();
        co_return co_await self->attemptAndContinue(generation);
      },
      this, alive));
}

void NodeAgentReconnectScheduler::startAfterFailure() { schedule(beginGeneration()); }

QCoro::Task<bool> NodeAgentReconnectScheduler::attemptAndContinue(int generation) {
  const auto alive = lifetime_.token();
  // An attempt of an older sequence may still be running, so this one queues behind it and then
  // checks again that its own sequence is current, since a restart may have replaced it meanwhile.
  if (auto running = inFlight_) {
    co_await running->wait();
    if (!alive || !active_ || generation != generation_) {
      co_return false;
    }
  }
  if (!active_ || generation != generation_ || attempts_ >= static_cast<int>(delays_.size())) {
    co_return false;
  }
  const int number = ++attempts_;
  auto record = std::make_shared<async::Completer<>>();
  inFlight_ = record;
  bool connected = false;
  try {
    connected = co_await attempt_(generation, number);
  } catch (...) {
    connected = false;
  }
  // The scheduler was destroyed during the attempt: only the local record may be touched, and
  // completing it releases the waiters.
  if (!alive) {
    record->complete();
    co_return false;
  }
  if (inFlight_ == record) {
    inFlight_.reset();
  }
  bool answer = false;
  if (active_ && generation == generation_) {
    if (connected) {
      timer_.cancel();
      active_ = false;
      answer = true;
    } else {
      schedule(generation);
    }
  }
  // Waiters resume only after this sequence has taken its own decision, as they queued behind it.
  record->complete();
  co_return answer;
}

void NodeAgentReconnectScheduler::schedule(int generation) {
  if (!active_ || generation != generation_) {
    return;
  }
  if (attempts_ < static_cast<int>(delays_.size())) {
    // attempts_ counts the attempts made, so it indexes the delay before the next one. With the
    // default delays a failed first attempt waits delays_[1], 2 s; the 1 s entry serves only
    // startAfterFailure.
    const auto wait = delays_[static_cast<std::size_t>(attempts_)];
    timer_.cancel();
    const auto alive = lifetime_.token();
    timer_ = async::singleShot(wait, [this, alive, generation] {
      if (!alive) {
        return;
      }
      timer_.detach();
      attemptAndContinue(generation);
    });
    return;
  }
  active_ = false;
  timer_.cancel();
  if (exhausted_) {
    exhausted_(generation, attempts_);
  }
}

}  // namespace core::connection
