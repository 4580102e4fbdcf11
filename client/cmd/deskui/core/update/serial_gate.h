#pragma once

// Lets asynchronous operations run one at a time, in the order they asked:
//
//   auto pass = co_await gate_.enter();   // waits while another operation holds the gate
//   ...                                   // the gate opens for the next one when pass goes

#include "core/async/completer.h"
#include "core/async/event_loop.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>

namespace core::update {

class SerialGate final {
  struct State {
    bool busy = false;
    std::deque<std::shared_ptr<async::Completer<>>> waiting;
  };

 public:
  class [[nodiscard]] Pass final {
   public:
    Pass() = default;
    explicit Pass(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Pass(Pass&& other) noexcept = default;
    Pass& operator=(Pass&&) = delete;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass() {
      if (!state_) {
        return;
      }
      if (state_->waiting.empty()) {
        state_->busy = false;
        return;
      }
      // The gate stays taken and passes to the next in line, resumed in a later turn so that it
      // never runs inside the teardown of the operation that just ended.
      auto next = std::move(state_->waiting.front());
      state_->waiting.pop_front();
      async::post([next] { next->complete(); });
    }

   private:
    std::shared_ptr<State> state_;
  };

  SerialGate() : state_(std::make_shared<State>()) {}

  QCoro::Task<Pass> enter() {
    auto state = state_;
    if (!state->busy) {
      state->busy = true;
      co_return Pass(state);
    }
    auto turn = std::make_shared<async::Completer<>>();
    state->waiting.push_back(turn);
    co_await turn->wait();
    co_return Pass(state);
  }

  [[nodiscard]] bool isBusy() const { return state_->busy; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace core::update
