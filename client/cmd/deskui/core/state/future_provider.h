#pragma once

// Asynchronous provider kinds; their value is an AsyncValue<T>.
//
// FutureProvider<T>: the body is a coroutine; a thrown failure becomes the error state.
//   const core::state::FutureProvider<QString> greetingProvider(
//       [](core::state::Ref& ref) -> QCoro::Task<QString> {
//         const auto lang = co_await ref.watch(languageProvider.future());
//         co_return lang == "en" ? "Hello" : "你好";
//       });
// A watched change shows loading (previous value kept, isReloading); invalidate or
// refresh keep the previous outcome visible (isRefreshing). The outcome of a build
// that was superseded is dropped. `co_await container.read(p.future())` awaits it.
//
// StreamProvider<T>: the body returns a core::async::Stream<T>; loading until the
// first event; each event becomes the value; an error event the error state; when
// the stream ends the last value stays, marked hasEnded() so that a view stops
// calling it live, and an end before any event is the error core::paging::StreamEnded.
// A rebuild cancels the old subscription.

#include "core/async/frame.h"
#include "core/async/stream.h"
#include "core/paging/stream_ended.h"
#include "core/state/async_element.h"

namespace core::state {

template <class T>
class FutureProvider final : public ProviderBase {
 public:
  using Value = AsyncValue<T>;
  using Data = T;
  using Body = std::function<QCoro::Task<T>(Ref&)>;

  class Element final : public detail::AsyncElement<T> {
   public:
    Element(const ProviderBase& p, std::shared_ptr<const Body> body)
        : detail::AsyncElement<T>(p), body_(std::move(body)) {}

   protected:
    void performBuild(detail::BuildReason reason) override {
      if (this->holdsNothingSignedOut()) {
        return;
      }
      // The Ref and the body outlive this call for as long as the task runs.
      auto holder = std::make_shared<std::pair<Ref, std::shared_ptr<const Body>>>(
          Ref(this->weak_from_this(), this->generation()), body_);
      QCoro::Task<T> task;
      try {
        task = (*holder->second)(holder->first);
      } catch (...) {
        this->fail(std::current_exception());
        return;
      }
      this->runTask(reason, std::move(task), holder);
    }

   private:
    std::shared_ptr<const Body> body_;
  };

  explicit FutureProvider(Body body, ProviderOptions options = {})
      : ProviderBase(options), body_(std::make_shared<const Body>(std::move(body))) {}

  [[nodiscard]] FutureOf<FutureProvider> future() const { return {this}; }
  [[nodiscard]] std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<Element>(*this, body_);
  }
  [[nodiscard]] Override overrideWith(Body body) const {
    auto b = std::make_shared<const Body>(std::move(body));
    return Override(*this, [this, b] { return std::make_shared<Element>(*this, b); });
  }
  [[nodiscard]] Override overrideWithValue(T value) const {
    return overrideWith(core::async::bindFrame([](auto value, Ref&) -> QCoro::Task<T> { co_return value; }, value));
  }

 private:
  std::shared_ptr<const Body> body_;
};

template <class T>
class StreamProvider final : public ProviderBase {
 public:
  using Value = AsyncValue<T>;
  using Data = T;
  using Body = std::function<core::async::Stream<T>(Ref&)>;

  class Element final : public detail::AsyncElement<T> {
   public:
    Element(const ProviderBase& p, std::shared_ptr<const Body> body)
        : detail::AsyncElement<T>(p), body_(std::move(body)) {}

   protected:
    void performBuild(detail::BuildReason reason) override {
      subscription_.cancel();
      if (this->holdsNothingSignedOut()) {
        return;
      }
      Ref ref(this->weak_from_this(), this->generation());
      core::async::Stream<T> stream;
      try {
        stream = (*body_)(ref);
      } catch (...) {
        this->fail(std::current_exception());
        return;
      }
      this->publish(this->loadingState(reason), true);
      std::weak_ptr<detail::ElementBase> weak = this->weak_from_this();
      const auto generation = this->generation();
      auto current = [weak, generation]() -> Element* {
        auto e = weak.lock();
        return e && !e->isDisposed() && e->generation() == generation ? static_cast<Element*>(e.get()) : nullptr;
      };
      // An end before the first event would otherwise leave the value loading for good.
      auto told = std::make_shared<bool>(false);
      subscription_ = stream.listen(
          [current, told](const T& v) {
            if (auto* e = current()) {
              *told = true;
              e->succeed(v);
            }
          },
          [current, told](std::exception_ptr error) {
            if (auto* e = current()) {
              *told = true;
              e->fail(error);
            }
          },
          [current, told] {
            auto* e = current();
            if (e == nullptr) {
              return;
            }
            if (!*told) {
              e->fail(std::make_exception_ptr(core::paging::StreamEnded(QString::fromStdString(e->contextText()), false)));
            } else if (const auto& cur = e->currentValue();
                       cur && cur->kind() == AsyncValue<T>::Kind::Data && !cur->isLoading()) {
              e->publish(cur->ended(), false);
            }
          });
    }
    void beforeDispose() override {
      subscription_.cancel();
      detail::AsyncElement<T>::beforeDispose();
    }

   private:
    std::shared_ptr<const Body> body_;
    core::async::Subscription subscription_;
  };

  explicit StreamProvider(Body body, ProviderOptions options = {})
      : ProviderBase(options), body_(std::make_shared<const Body>(std::move(body))) {}

  // Awaits the first event (or the current value).
  [[nodiscard]] FutureOf<StreamProvider> future() const { return {this}; }
  [[nodiscard]] std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<Element>(*this, body_);
  }
  [[nodiscard]] Override overrideWith(Body body) const {
    auto b = std::make_shared<const Body>(std::move(body));
    return Override(*this, [this, b] { return std::make_shared<Element>(*this, b); });
  }

 private:
  std::shared_ptr<const Body> body_;
};

}  // namespace core::state
