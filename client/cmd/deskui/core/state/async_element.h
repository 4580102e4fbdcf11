#pragma once

// The shared part of the asynchronous kinds (FutureProvider, StreamProvider,
// AsyncNotifierProvider): an element whose value is an AsyncValue<T>, with
// waiters for the settled value and automatic retry.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/state/async_value.h"
#include "core/state/container.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace core::state::detail {

template <class T>
class AsyncElement : public TypedElement<AsyncValue<T>> {
 public:
  using Base = TypedElement<AsyncValue<T>>;
  using Base::Base;

  // The value once the provider is no longer loading (data or error; waits through retries).
  QCoro::Task<T> future() {
    const auto& cur = this->currentValue();
    if (cur && !cur->isLoading()) {
      return settledTask(*cur);
    }
    if (this->isDisposed()) {
      return failedTask(std::make_exception_ptr(ProviderDisposedError()));
    }
    if (!pending_) {
      pending_ = std::make_shared<core::async::Completer<T>>();
    }
    return awaitPending(this->weak_from_this(), pending_);
  }

  // Publishes a new state. newBuild: it starts a fresh computation.
  void publish(AsyncValue<T> next, bool newBuild,
               const std::function<bool(const AsyncValue<T>&, const AsyncValue<T>&)>& shouldNotify = {}) {
    if (this->isDisposed()) {
      return;
    }
    const auto& cur = this->currentValue();
    const bool wasSettled = cur && !cur->isLoading();
    const bool nowSettled = !next.isLoading();
    const bool newFuture = newBuild || (wasSettled && nowSettled);
    valueEpoch_ = this->sessionEpoch();
    this->setValue(next, newFuture, shouldNotify);
    if (nowSettled && pending_) {
      this->afterBuild([this, next] { settlePending(next); });
    }
  }

 protected:
  // The state that a build starts from: loading, carrying the previous outcome of the same session
  // (the last session's, or the empty value held signed out, is none).
  [[nodiscard]] AsyncValue<T> loadingState(BuildReason reason) const {
    const auto& cur = this->currentValue();
    if (!cur || valueEpoch_ != this->sessionEpoch()) {
      return AsyncValue<T>::loading();
    }
    return AsyncValue<T>::loading().copyWithPrevious(*cur, reason == BuildReason::Invalidated);
  }

  // Runs a build's task: publishes loading unless it finished at once, then its outcome.
  void runTask(BuildReason reason, QCoro::Task<T> task, std::shared_ptr<void> keepAlive) {
    retryTimer_.cancel();
    if (reason != BuildReason::Retry) {
      retries_ = 0;
    }
    if (!task.isReady()) {
      publish(loadingState(reason), true);
    }
    drive(this->weak_from_this(), this->generation(), std::move(keepAlive), std::move(task));
  }

  // Signed out, a session-scoped provider runs nothing and holds its type's empty value; nothing of
  // the session before stays as a previous value.
  [[nodiscard]] bool holdsNothingSignedOut() {
    if (!this->signedOut()) {
      return false;
    }
    retryTimer_.cancel();
    retries_ = 0;
    try {
      publish(AsyncValue<T>::data(signedOutValue<T>()), true);
    } catch (const std::logic_error&) {
      publish(AsyncValue<T>::error(makeAsyncError(std::current_exception(), QString::fromStdString(this->contextText()))),
              true);
    }
    return true;
  }

  void succeed(T value) {
    retries_ = 0;
    publish(AsyncValue<T>::data(std::move(value)), false);
  }

  void fail(std::exception_ptr error) {
    const auto& policy = this->provider().options().retry;
    const AsyncValue<T> cur = this->currentValue().value_or(AsyncValue<T>::loading());
    auto asyncError = makeAsyncError(error, QString::fromStdString(this->contextText()));
    if (policy && retries_ < policy->maxRetries && policy->retries(error)) {
      const auto wait = policy->delayFor(retries_);
      ++retries_;
      publish(cur.retrying(asyncError), false);
      std::weak_ptr<ElementBase> weak = this->weak_from_this();
      const auto generation = this->generation();
      retryTimer_ = core::async::singleShot(wait, [weak, generation] {
        auto e = weak.lock();
        if (e && !e->isDisposed() && e->generation() == generation) {
          e->markDirty(BuildReason::Retry);
          e->flush();
        }
      });
      return;
    }
    publish(AsyncValue<T>::error(asyncError).withPreviousValue(cur), false);
  }

  void beforeDispose() override {
    retryTimer_.cancel();
    if (pending_) {
      auto c = std::move(pending_);
      pending_.reset();
      c->completeError(std::make_exception_ptr(ProviderDisposedError()));
    }
  }

 private:
  void settlePending(const AsyncValue<T>& v) {
    if (!pending_) {
      return;
    }
    auto c = std::move(pending_);
    pending_.reset();
    if (v.kind() == AsyncValue<T>::Kind::Error || !v.hasValue()) {
      c->completeError(v.error() ? v.error()->exception : std::make_exception_ptr(NoValueError()));
    } else {
      c->complete(*v.valueOrNone());
    }
  }

  static QCoro::Task<T> settledTask(AsyncValue<T> v) {
    if (v.kind() == AsyncValue<T>::Kind::Error || !v.hasValue()) {
      if (v.error()) {
        v.error()->rethrow();
      }
      throw NoValueError();
    }
    co_return *v.valueOrNone();
  }

  static QCoro::Task<T> failedTask(std::exception_ptr e) {
    co_await std::suspend_never{};
    std::rethrow_exception(e);
  }

  static QCoro::Task<T> awaitPending(std::weak_ptr<ElementBase> weak, std::shared_ptr<core::async::Completer<T>> c) {
    struct Hold {
      std::weak_ptr<ElementBase> weak;
      explicit Hold(std::weak_ptr<ElementBase> w) : weak(std::move(w)) {
        if (auto e = weak.lock()) {
          e->retainWaiter();
        }
      }
      ~Hold() {
        if (auto e = weak.lock()) {
          e->releaseWaiter();
        }
      }
    };
    Hold hold(weak);
    co_return co_await c->wait();
  }

  static QCoro::Task<> drive(std::weak_ptr<ElementBase> weak, std::uint64_t generation, std::shared_ptr<void> keepAlive,
                             QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(co_await task);
    } catch (...) {
      error = std::current_exception();
    }
    auto locked = weak.lock();
    if (!locked || locked->isDisposed() || locked->generation() != generation) {
      co_return;  // superseded: the outcome of an older build is dropped
    }
    auto* self = static_cast<AsyncElement*>(locked.get());
    if (error) {
      self->fail(error);
    } else {
      self->succeed(std::move(*value));
    }
    (void)keepAlive;
  }

  std::shared_ptr<core::async::Completer<T>> pending_;
  core::async::Timer retryTimer_;
  int retries_ = 0;
  // The session epoch the current value was published in.
  std::uint64_t valueEpoch_ = 0;
};

}  // namespace core::state::detail
