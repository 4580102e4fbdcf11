#pragma once

// State holders with methods.
//
// NotifierProvider<N>, N derived from Notifier<T>: build() gives the first state;
// methods change it with setState(). Listeners hear of a new state when it differs
// (==); override updateShouldNotify to notify on every publication.
//   class CounterNotifier final : public core::state::Notifier<int> {
//    public:
//     int build() override { return 0; }
//     void increment() { setState(state() + 1); }
//   };
//   const core::state::NotifierProvider<CounterNotifier> counterNotifierProvider;
//   container.read(counterNotifierProvider.notifier()).increment();
//
// AsyncNotifierProvider<N>, N derived from AsyncNotifier<T>: build() is a coroutine;
// the state is an AsyncValue<T>. Use guard() to turn a failure into the error state:
//   setState(AsyncValue<Items>::loading().copyWithPrevious(state(), true));
//   setState(co_await core::state::guard<Items>([this] { return load(); }));
//
// The notifier lives as long as its provider instance. When something it watched in
// build() changes, the same notifier runs build() again. A method that awaits takes its
// token before the first co_await and checks it before touching the notifier again:
// `auto alive = token(); co_await ...; if (!alive.isAlive()) co_return;` (isCurrent() also
// fails once build() ran again). That token also keeps a notifier that may go meanwhile (one
// of a dialog's or a page's scope, or an auto-dispose one) until the method ends, so that
// what the method reads of it after the await is never freed memory.

#include "core/state/async_element.h"

#include <concepts>
#include <memory>

namespace core::state {

namespace detail {
template <class T>
class NotifierSink {
 public:
  virtual ~NotifierSink() = default;
  [[nodiscard]] virtual const T& current() const = 0;
  virtual void publish(T next) = 0;
};
}  // namespace detail

template <class T>
class Notifier {
 public:
  using State = T;
  virtual ~Notifier() = default;

  virtual T build() = 0;
  // Whether listeners hear of a publication; default: when the value differs.
  [[nodiscard]] virtual bool updateShouldNotify(const T& previous, const T& next) const {
    if constexpr (std::equality_comparable<T>) {
      return !(previous == next);
    } else {
      return true;
    }
  }

  // The current state; throws before the first build finished or after disposal.
  [[nodiscard]] const T& state() const {
    if (sink_ == nullptr) {
      throw DisposedRefError();
    }
    return sink_->current();
  }
  // Publishes a state (ignored after disposal).
  void setState(T next) {
    if (sink_ != nullptr) {
      sink_->publish(std::move(next));
    }
  }
  // A session-scoped notifier's session ended (a sign-out or another sign-in), before it builds
  // again: the place to drop what it keeps of that session besides its state.
  virtual void sessionEnded() {}

 protected:
  // The Ref of the current build.
  [[nodiscard]] Ref& ref() { return *ref_; }
  [[nodiscard]] BuildToken token() const { return ref_ ? ref_->token(self_) : BuildToken(); }
  // Whether somebody is signed in now: what a session-scoped notifier asks before it calls.
  [[nodiscard]] bool signedIn() {
    try {
      return ref_ && ref_->signedIn();
    } catch (const DisposedRefError&) {
      return false;
    }
  }

 private:
  template <class>
  friend class NotifierProvider;
  detail::NotifierSink<T>* sink_ = nullptr;
  std::optional<Ref> ref_;
  std::weak_ptr<const void> self_;
};

template <class T>
class AsyncNotifier {
 public:
  using State = T;
  virtual ~AsyncNotifier() = default;

  virtual QCoro::Task<T> build() = 0;
  // Whether listeners hear of a publication made with setState; default: when the value differs.
  [[nodiscard]] virtual bool updateShouldNotify(const AsyncValue<T>& previous, const AsyncValue<T>& next) const {
    if constexpr (std::equality_comparable<AsyncValue<T>>) {
      return !(previous == next);
    } else {
      return true;
    }
  }

  [[nodiscard]] const AsyncValue<T>& state() const {
    if (sink_ == nullptr) {
      throw DisposedRefError();
    }
    return sink_->current();
  }
  // Publishes a state (ignored after disposal). Waiters of future() get it once settled.
  void setState(AsyncValue<T> next) {
    if (sink_ != nullptr) {
      sink_->publish(std::move(next));
    }
  }
  // Awaits the settled state (as container.read(provider.future())).
  QCoro::Task<T> future() { return futureFn_(); }
  // A session-scoped notifier's session ended (a sign-out or another sign-in), before it builds
  // again: the place to drop what it keeps of that session besides its state. Signed out build()
  // does not run.
  virtual void sessionEnded() {}

 protected:
  [[nodiscard]] Ref& ref() { return *ref_; }
  [[nodiscard]] BuildToken token() const { return ref_ ? ref_->token(self_) : BuildToken(); }
  // Whether somebody is signed in now: what a session-scoped notifier asks before it calls.
  [[nodiscard]] bool signedIn() {
    try {
      return ref_ && ref_->signedIn();
    } catch (const DisposedRefError&) {
      return false;
    }
  }

 private:
  template <class>
  friend class AsyncNotifierProvider;
  detail::NotifierSink<AsyncValue<T>>* sink_ = nullptr;
  std::function<QCoro::Task<T>()> futureFn_;
  std::optional<Ref> ref_;
  std::weak_ptr<const void> self_;
};

template <class N>
class NotifierProvider final : public ProviderBase {
 public:
  using T = typename N::State;
  using Value = T;
  using NotifierType = N;
  using Factory = std::function<std::unique_ptr<N>()>;

  class Element final : public detail::TypedElement<T>, private detail::NotifierSink<T> {
   public:
    Element(const ProviderBase& p, const Factory& factory)
        : detail::TypedElement<T>(p), notifier_(std::shared_ptr<N>(factory().release())) {
      notifier_->sink_ = this;
      notifier_->self_ = notifier_;
    }
    ~Element() override {
      if (notifier_) {
        notifier_->sink_ = nullptr;
      }
    }
    [[nodiscard]] N& notifier() { return *notifier_; }

   protected:
    void performBuild(detail::BuildReason) override {
      notifier_->ref_.emplace(this->weak_from_this(), this->generation());
      try {
        this->setValue(notifier_->build(), true, shouldNotify());
      } catch (...) {
        this->setError(std::current_exception());
      }
    }
    void beforeDispose() override { notifier_->sink_ = nullptr; }
    void sessionEnded() override { notifier_->sessionEnded(); }

   private:
    [[nodiscard]] std::function<bool(const T&, const T&)> shouldNotify() const {
      N* n = notifier_.get();
      return [n](const T& a, const T& b) { return n->updateShouldNotify(a, b); };
    }
    [[nodiscard]] const T& current() const override { return this->value(); }
    void publish(T next) override { this->setValue(std::move(next), false, shouldNotify()); }

    // Shared with the tokens that keep it past this element (see BuildToken).
    std::shared_ptr<N> notifier_;
  };

  explicit NotifierProvider(ProviderOptions options = {})
      : NotifierProvider([] { return std::make_unique<N>(); }, options) {}
  // A template, so that a braced options list never reads as a factory.
  template <std::invocable F>
  explicit NotifierProvider(F factory, ProviderOptions options = {})
      : ProviderBase(options), factory_(std::move(factory)) {}

  [[nodiscard]] NotifierOf<NotifierProvider> notifier() const { return {this}; }
  [[nodiscard]] std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<Element>(*this, factory_);
  }
  // A replacement notifier (for example a fake derived from N).
  [[nodiscard]] Override overrideWith(Factory factory) const {
    return Override(*this, [this, factory] { return std::make_shared<Element>(*this, factory); });
  }

 private:
  Factory factory_;
};

template <class N>
class AsyncNotifierProvider final : public ProviderBase {
 public:
  using T = typename N::State;
  using Value = AsyncValue<T>;
  using Data = T;
  using NotifierType = N;
  using Factory = std::function<std::unique_ptr<N>()>;

  class Element final : public detail::AsyncElement<T>, private detail::NotifierSink<AsyncValue<T>> {
   public:
    Element(const ProviderBase& p, const Factory& factory)
        : detail::AsyncElement<T>(p), notifier_(std::shared_ptr<N>(factory().release())) {
      notifier_->sink_ = this;
      notifier_->self_ = notifier_;
      notifier_->futureFn_ = [this] { return this->future(); };
    }
    ~Element() override { detach(); }
    [[nodiscard]] N& notifier() { return *notifier_; }

   protected:
    void performBuild(detail::BuildReason reason) override {
      notifier_->ref_.emplace(this->weak_from_this(), this->generation());
      if (this->holdsNothingSignedOut()) {
        return;
      }
      QCoro::Task<T> task;
      try {
        task = notifier_->build();
      } catch (...) {
        this->fail(std::current_exception());
        return;
      }
      // The running build keeps its notifier alive even if the provider goes away.
      this->runTask(reason, std::move(task), notifier_);
    }
    void beforeDispose() override {
      detach();
      detail::AsyncElement<T>::beforeDispose();
    }
    void sessionEnded() override { notifier_->sessionEnded(); }

   private:
    void detach() {
      if (notifier_) {
        notifier_->sink_ = nullptr;
        notifier_->futureFn_ = [] { return disposedTask(); };
      }
    }
    static QCoro::Task<T> disposedTask() {
      co_await std::suspend_never{};
      throw ProviderDisposedError();
    }
    [[nodiscard]] const AsyncValue<T>& current() const override { return this->value(); }
    void publish(AsyncValue<T> next) override {
      N* n = notifier_.get();
      detail::AsyncElement<T>::publish(std::move(next), false,
                                       [n](const AsyncValue<T>& a, const AsyncValue<T>& b) { return n->updateShouldNotify(a, b); });
    }

    std::shared_ptr<N> notifier_;
  };

  explicit AsyncNotifierProvider(ProviderOptions options = {})
      : AsyncNotifierProvider([] { return std::make_unique<N>(); }, options) {}
  // A template, so that a braced options list never reads as a factory.
  template <std::invocable F>
  explicit AsyncNotifierProvider(F factory, ProviderOptions options = {})
      : ProviderBase(options), factory_(std::move(factory)) {}

  [[nodiscard]] NotifierOf<AsyncNotifierProvider> notifier() const { return {this}; }
  [[nodiscard]] FutureOf<AsyncNotifierProvider> future() const { return {this}; }
  [[nodiscard]] std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<Element>(*this, factory_);
  }
  [[nodiscard]] Override overrideWith(Factory factory) const {
    return Override(*this, [this, factory] { return std::make_shared<Element>(*this, factory); });
  }

 private:
  Factory factory_;
};

}  // namespace core::state
