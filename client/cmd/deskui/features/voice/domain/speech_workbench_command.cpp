/*
 * Queues a voice command until a listener is attached, and tracks one spoken answer from start to
 * end. A command's completer carries the listener's result back to the suspended deliver(). For
 * the answer, begin() sets a baseline sequence, accept() records the start and then the terminal
 * event, and wait() suspends on one completer for each step. begin() must come before the turn's
 * events, because it clears what accept() recorded.
 */
#include "features/voice/domain/speech_workbench_command.h"

#include "core/async/combinators.h"
#include "core/async/event_loop.h"
#include "core/services/state_error.h"

namespace features::voice {

using core::services::StateError;

QCoro::Task<void> SpeechWorkbenchCommandDispatcher::deliver(SpeechWorkbenchCommand command) {
  Pending entry{std::move(command), std::make_shared<core::async::Completer<void>>()};
  // Shared before entry is moved away, so this coroutine can wait on it whichever branch takes the
  // entry.
  auto completer = entry.completer;
  if (!listener_) {
    if (pending_ && !pending_->completer->isCompleted()) {
      pending_->completer->completeError(
          std::make_exception_ptr(StateError(QStringLiteral("新的语音命令替换了尚未交付的旧命令"))));
    }
    pending_ = std::move(entry);
  } else {
    dispatch(listener_, std::move(entry));
  }
  co_await completer->wait();
}

void SpeechWorkbenchCommandDispatcher::attach(SpeechWorkbenchCommandListener listener) {
  listener_ = std::move(listener);
  if (pending_) {
    auto entry = std::move(*pending_);
    pending_.reset();
    dispatch(listener_, std::move(entry));
  }
}

void SpeechWorkbenchCommandDispatcher::detach(const SpeechWorkbenchCommandListener& listener) {
  // Compares pointers: a late detach from a replaced listener leaves the newer one attached.
  if (listener_ == listener) {
    listener_.reset();
  }
}

void SpeechWorkbenchCommandDispatcher::dispatch(SpeechWorkbenchCommandListener listener, Pending entry) {
  // Listener and entry are captured by value, so a detach() before the posted turn does not take
  // the command back.
  core::async::post([listener, entry]() {
    // Captures nothing: parameters are copied into the coroutine frame, while captures would die
    // with the lambda object during a suspension.
    auto run = [](SpeechWorkbenchCommandListener l, Pending e) -> QCoro::Task<void> {
      std::exception_ptr failure;
      try {
        auto handled = (*l)(e.command);
        co_await handled;
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        e.completer->completeError(failure);
      } else {
        e.completer->complete();
      }
    };
    run(listener, entry);
  });
}

void SpeechOutputWaiter::begin(qint64 sequence) {
  const auto replaced = std::make_exception_ptr(StateError(QStringLiteral("语音输出等待已被新一轮交互替换")));
  // Waits of the earlier turn fail instead of hanging, and dropping both completers makes the next
  // wait() create its own.
  for (auto* completer : {&startCompleter_, &terminalCompleter_}) {
    if (*completer && !(*completer)->isCompleted()) {
      (*completer)->completeError(replaced);
    }
    completer->reset();
  }
  baselineSequence_ = sequence;
  startedSequence_ = 0;
  terminalSequence_ = 0;
  outputTurnId_.clear();
  failure_.reset();
}

void SpeechOutputWaiter::accept(const std::exception_ptr& error, const std::optional<VoiceRealtimeOutputEvent>& output,
                                qint64 sequence) {
  if (error) {
    cancel(error);
    return;
  }
  // With a baseline of 40, an event numbered 40 is dropped and 41 counts.
  if (!output || output->outputTurnId.isEmpty() || sequence <= baselineSequence_) {
    return;
  }
  const auto state = output->state;
  if (state == VoiceRealtimeOutputState::started) {
    if (outputTurnId_.isEmpty()) {
      outputTurnId_ = output->outputTurnId;
      startedSequence_ = sequence;
    }
    if (output->outputTurnId == outputTurnId_ && startCompleter_ && !startCompleter_->isCompleted()) {
      startCompleter_->complete();
    }
    return;
  }
  const bool terminal = state == VoiceRealtimeOutputState::completed || state == VoiceRealtimeOutputState::cancelled ||
                        state == VoiceRealtimeOutputState::failed;
  // The terminal must belong to the turn fixed above and come strictly after its start: started at
  // 42, a terminal at 42 is ignored, and one at 45 makes ended() true.
  if (!terminal || outputTurnId_.isEmpty() || output->outputTurnId != outputTurnId_ || startedSequence_ >= sequence) {
    return;
  }
  terminalSequence_ = sequence;
  failure_ = state == VoiceRealtimeOutputState::cancelled ? std::optional(SpeechOutputFailureKind::cancelled)
             : state == VoiceRealtimeOutputState::failed  ? std::optional(SpeechOutputFailureKind::failed)
                                                          : std::nullopt;
  if (startCompleter_ && !startCompleter_->isCompleted()) {
    startCompleter_->complete();
  }
  if (terminalCompleter_ && !terminalCompleter_->isCompleted()) {
    if (failure_) {
      terminalCompleter_->completeError(std::make_exception_ptr(SpeechOutputFailure(*failure_)));
    } else {
      terminalCompleter_->complete();
    }
  }
}

void SpeechOutputWaiter::cancel(std::exception_ptr error) {
  for (auto* completer : {&startCompleter_, &terminalCompleter_}) {
    if (*completer && !(*completer)->isCompleted()) {
      (*completer)->completeError(error);
    }
  }
}

QCoro::Task<void> SpeechOutputWaiter::wait() {
  if (ended()) {
    if (failure_) {
      throw SpeechOutputFailure(*failure_);
    }
    co_return;
  }
  if (startedSequence_ == 0) {
    if (!startCompleter_) {
      startCompleter_ = std::make_shared<core::async::Completer<void>>();
    }
    // The local copy keeps the completer alive if begin() resets the member during the suspension.
    auto started = startCompleter_;
    auto limited = core::async::withTimeout(started->future(), std::chrono::duration_cast<core::async::Duration>(
                                                                   kSpeechOutputStartLimit));
    co_await limited;
  }
  // The output may have ended while this was suspended on its start, before a terminal completer
  // was needed.
  if (ended()) {
    if (failure_) {
      throw SpeechOutputFailure(*failure_);
    }
    co_return;
  }
  if (!terminalCompleter_) {
    terminalCompleter_ = std::make_shared<core::async::Completer<void>>();
  }
  auto terminal = terminalCompleter_;
  // The end limit counts from here, so a wait can last up to about 5 + 300 = 305 s.
  auto limited = core::async::withTimeout(terminal->future(),
                                          std::chrono::duration_cast<core::async::Duration>(kSpeechOutputEndLimit));
  co_await limited;
}

}  // namespace features::voice
