#pragma once

// Synchronous provider kinds.
//
// Provider<T>: a value computed from other providers; recomputed when what it
// watched changes; listeners hear of it only when the new value differs (==).
//   const core::state::Provider<int> doubledProvider(
//       [](core::state::Ref& ref) { return ref.watch(counterProvider) * 2; });
// A body that watches nothing keeps its first answer until invalidated. A provider
// meant to be overridden (by a scope or a test) gives a placeholder default.
//
// StateProvider<T>: one value that code sets through its controller:
//   const core::state::StateProvider<int> counterProvider([](auto&) { return 0; });
//   container.read(counterProvider.notifier()).setState(3);
// It starts again from its body when something it watched changes.

#include "core/state/container.h"

#include <memory>

namespace core::state {

template <class T>
class Provider final : public ProviderBase {
 public:
  using Value = T;
  using Body = std::function<T(Ref&)>;

  class Element final : public detail::TypedElement<T> {
   public:
    Element(const ProviderBase& p, std::shared_ptr<const Body> body)
        : detail::TypedElement<T>(p), body_(std::move(body)) {}

   protected:
    void performBuild(detail::BuildReason) override {
      Ref ref(this->weak_from_this(), this->generation());
      try {
        this->setValue(this->signedOut() ? detail::signedOutValue<T>() : (*body_)(ref), true);
      } catch (...) {
        this->setError(std::current_exception());
      }
    }

   private:
    std::shared_ptr<const Body> body_;
  };

  explicit Provider(Body body, ProviderOptions options = {})
      : ProviderBase(options), body_(std::make_shared<const Body>(std::move(body))) {}

  [[nodiscard]] std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<Element>(*this, body_);
  }
  [[nodiscard]] Override overrideWith(Body body) const {
    auto b = std::make_shared<const Body>(std::move(body));
    return Override(*this, [this, b] { return std::make_shared<Element>(*this, b); });
  }
  [[nodiscard]] Override overrideWithValue(T value) const {
    return overrideWith([value](Ref&) { return value; });
  }

 private:
  std::shared_ptr<const Body> body_;
};

// The setter side of a StateProvider.
template <class T>
class StateController final {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    [[nodiscard]] virtual const T& current() const = 0;
    virtual void publish(T next) = 0;
  };
  explicit StateController(Sink& sink) : sink_(&sink) {}

  [[nodiscard]] const T& state() const { return sink_->current(); }
  // Listeners hear of it when the value differs from the current one.
  void setState(T next) { sink_->publish(std::move(next)); }
  template <class F>
  void update(F f) {
    setState(f(state()));
  }

 private:
  Sink* sink_;
};

template <class T>
class StateProvider final : public ProviderBase {
 public:
  using Value = T;
  using NotifierType = StateController<T>;
  using Body = std::function<T(Ref&)>;

  class Element final : public detail::TypedElement<T>, private StateController<T>::Sink {
   public:
    Element(const ProviderBase& p, std::shared_ptr<const Body> body)
        : detail::TypedElement<T>(p), body_(std::move(body)), controller_(*this) {}
    [[nodiscard]] StateController<T>& notifier() { return controller_; }

   protected:
    void performBuild(detail::BuildReason) override {
      Ref ref(this->weak_from_this(), this->generation());
      try {
        this->setValue((*body_)(ref), true);
      } catch (...) {
        this->setError(std::current_exception());
      }
    }

   private:
    [[nodiscard]] const T& current() const override { return this->value(); }
    void publish(T next) override {
      if (!this->isDisposed()) {
        this->setValue(std::move(next), false);
      }
    }

    std::shared_ptr<const Body> body_;
    StateController<T> controller_;
  };

  explicit StateProvider(Body body, ProviderOptions options = {})
      : ProviderBase(options), body_(std::make_shared<const Body>(std::move(body))) {}

  [[nodiscard]] NotifierOf<StateProvider> notifier() const { return {this}; }
  [[nodiscard]] std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<Element>(*this, body_);
  }
  [[nodiscard]] Override overrideWith(Body body) const {
    auto b = std::make_shared<const Body>(std::move(body));
    return Override(*this, [this, b] { return std::make_shared<Element>(*this, b); });
  }
  // The initial value in that container.
  [[nodiscard]] Override overrideWithValue(T value) const {
    return overrideWith([value](Ref&) { return value; });
  }

 private:
  std::shared_ptr<const Body> body_;
};

}  // namespace core::state
