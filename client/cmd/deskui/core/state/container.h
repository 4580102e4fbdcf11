#pragma once

// ProviderContainer holds the state of providers; Ref is what provider bodies use.
//
//   core::state::ProviderContainer root;                        // the app's root scope
//   core::state::ProviderContainer scope(root, {langProvider.overrideWithValue(Language::EnUs)});
//   int n = root.read(counterProvider);
//   auto sub = root.listen(counterProvider, [](const int* previous, const int& next) { ... });
//
// A child container creates locally every provider it overrides and every provider
// that watches one of those (directly or through others); everything else is shared
// with the parent. A provider body should watch scoped providers before its first
// co_await, since its place is decided by what it used when it first built.

#include "core/state/element.h"

#include <QCoro/QCoroTask>

#include <type_traits>
#include <unordered_map>

namespace core::state {

class Ref;

// Selectors: `provider.future()` (await the value) and `provider.notifier()` (the state holder).
template <class P>
struct FutureOf {
  const P* provider;
};
template <class P>
struct NotifierOf {
  const P* provider;
};

struct ListenOptions {
  bool fireImmediately = false;  // call once at once with previous = nullptr
  // The listener shows what it hears only while this holds (a widget's visibility); none: always.
  std::shared_ptr<const bool> shownWhile{};
};

namespace detail {

template <class V, class F>
class TypedListener final : public ListenerNode {
 public:
  explicit TypedListener(F f) : f_(std::move(f)) {}
  void changed(const void* prev, const void* next) override {
    if (next == nullptr) {
      return;  // typed listeners hear of values only
    }
    call(static_cast<const V*>(prev), *static_cast<const V*>(next));
  }
  void call(const V* prev, const V& next) {
    if constexpr (std::is_invocable_v<F&, const V*, const V&>) {
      f_(prev, next);
    } else {
      f_(next);
    }
  }

 private:
  F f_;
};

template <class P>
concept Watchable = std::is_base_of_v<ProviderBase, P> && requires { typename P::Value; typename P::Element; };

}  // namespace detail

// Ends a listen() when closed or destroyed.
class [[nodiscard]] ProviderSubscription final {
 public:
  ProviderSubscription() = default;
  ProviderSubscription(std::weak_ptr<detail::ElementBase> element, std::weak_ptr<detail::ListenerNode> node)
      : element_(std::move(element)), node_(std::move(node)) {}
  ProviderSubscription(ProviderSubscription&& o) noexcept = default;
  ProviderSubscription& operator=(ProviderSubscription&& o) noexcept {
    if (this != &o) {
      close();
      element_ = std::move(o.element_);
      node_ = std::move(o.node_);
    }
    return *this;
  }
  ~ProviderSubscription() { close(); }
  void close();
  [[nodiscard]] bool isActive() const;
  // The listener's ListenOptions::shownWhile changed: the provider works out again whether it shows.
  void shownChanged();

 private:
  std::weak_ptr<detail::ElementBase> element_;
  std::weak_ptr<detail::ListenerNode> node_;
};

// Taken before a co_await; tells afterwards whether the provider instance that
// took it is still current (neither disposed nor rebuilt). A token of a session-scoped provider
// is neither alive nor current once the session it was taken in ended.
//
// A notifier's token also keeps that notifier, when it may go while the program runs on (one held
// by a scope that goes with its dialog or page, or one disposed once unwatched), until the token
// goes: a coroutine of the notifier that took its token before an await resumes into a notifier
// that is still there, only disposed (setState does nothing, state() and ref() throw). Only the
// token as it was made keeps (a method's own variable, a parameter it was handed): a copy, or one
// assigned to a member, only tells, so that what the notifier keeps never keeps the notifier.
class BuildToken final {
 public:
  BuildToken() = default;
  BuildToken(std::weak_ptr<detail::ElementBase> e, std::uint64_t generation, std::shared_ptr<const void> kept = {},
             std::uint64_t sessionEpoch = 0)
      : element_(std::move(e)), generation_(generation), sessionEpoch_(sessionEpoch), kept_(std::move(kept)) {}
  BuildToken(const BuildToken& other)
      : element_(other.element_), generation_(other.generation_), sessionEpoch_(other.sessionEpoch_) {}
  BuildToken& operator=(const BuildToken& other) {
    if (this != &other) {
      element_ = other.element_;
      generation_ = other.generation_;
      sessionEpoch_ = other.sessionEpoch_;
      kept_.reset();
    }
    return *this;
  }
  BuildToken(BuildToken&&) noexcept = default;
  BuildToken& operator=(BuildToken&& other) noexcept {
    element_ = std::move(other.element_);
    generation_ = other.generation_;
    sessionEpoch_ = other.sessionEpoch_;
    kept_.reset();
    return *this;
  }
  ~BuildToken() = default;
  [[nodiscard]] bool isAlive() const {
    auto e = element_.lock();
    return e && !e->isDisposed() && e->sessionEpoch() == sessionEpoch_;
  }
  [[nodiscard]] bool isCurrent() const {
    auto e = element_.lock();
    return e && !e->isDisposed() && e->generation() == generation_ && e->sessionEpoch() == sessionEpoch_;
  }
  explicit operator bool() const { return isCurrent(); }

 private:
  std::weak_ptr<detail::ElementBase> element_;
  std::uint64_t generation_ = 0;
  std::uint64_t sessionEpoch_ = 0;
  std::shared_ptr<const void> kept_;
};

class ProviderContainer final {
 public:
  explicit ProviderContainer(std::vector<Override> overrides = {});
  ProviderContainer(ProviderContainer& parent, std::vector<Override> overrides);
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;
  // Disposes every provider instance held here. Child containers must go first.
  ~ProviderContainer();

  // The current value, without subscribing.
  template <detail::Watchable P>
  typename P::Value read(const P& provider) {
    auto& e = typedElement(provider);
    e.flush();
    auto value = e.value();
    maybeDisposeUnused(e);
    return value;
  }
  template <class P>
  typename P::NotifierType& read(const NotifierOf<P>& n) {
    auto& e = typedElement(*n.provider);
    e.flush();
    maybeDisposeUnused(e);
    return e.notifier();
  }
  // Awaits the value of an asynchronous provider (through loading and retries).
  template <class P>
  QCoro::Task<typename P::Data> read(const FutureOf<P>& f) {
    auto& e = typedElement(*f.provider);
    e.flush();
    return e.future();
  }

  // Calls f(const V* previous, const V& next) or f(const V& next) on each change,
  // synchronously when the value is set.
  template <detail::Watchable P, class F>
  ProviderSubscription listen(const P& provider, F f, ListenOptions options = {}) {
    auto& e = typedElement(provider);
    return listenTo<P>(e, std::move(f), options);
  }

  // listen() on an element already resolved.
  template <detail::Watchable P, class F>
  static ProviderSubscription listenTo(typename P::Element& e, F f, ListenOptions options) {
    using V = typename P::Value;
    e.flush();
    auto node = std::make_shared<detail::TypedListener<V, F>>(std::move(f));
    node->shownWhile = std::move(options.shownWhile);
    e.addListener(node);
    ProviderSubscription sub(e.weak_from_this(), node);
    if (options.fireImmediately && e.hasValue() && !e.hasError()) {
      node->call(nullptr, e.value());
    }
    return sub;
  }

  // Drops the current value: the provider computes again when next read, or in this
  // turn when something listens. An asynchronous one keeps its previous outcome visible.
  void invalidate(const ProviderBase& provider);
  // Invalidates every member of a family built in this container.
  void invalidateFamily(const void* family);
  // Invalidates and reads again at once.
  template <detail::Watchable P>
  typename P::Value refresh(const P& provider) {
    invalidate(provider);
    return read(provider);
  }

  // Whether an instance of the provider exists, as seen from here.
  [[nodiscard]] bool exists(const ProviderBase& provider) const;
  // Runs the rebuilds that this turn's flush would run, now.
  void flush();

  [[nodiscard]] ProviderContainer* parent() const { return parent_; }
  [[nodiscard]] int depth() const { return depth_; }
  // Expires when this container is destroyed.
  [[nodiscard]] std::weak_ptr<const bool> liveness() const { return alive_; }

  // Resolution of a provider as seen from this container; creates it when needed.
  detail::ElementBase& element(const ProviderBase& provider);
  template <detail::Watchable P>
  typename P::Element& typedElement(const P& provider) {
    return static_cast<typename P::Element&>(element(provider));
  }

 private:
  friend class detail::ElementBase;
  using Map = std::unordered_map<const ProviderBase*, std::shared_ptr<detail::ElementBase>>;

  [[nodiscard]] const Override* findOverride(const ProviderBase& provider) const;
  [[nodiscard]] detail::ElementBase* findLocal(const ProviderBase& provider) const;
  [[nodiscard]] detail::ElementBase* findResolved(const ProviderBase& provider) const;
  [[nodiscard]] bool overriddenBetween(const ProviderBase& provider, const ProviderContainer* upTo) const;
  detail::ElementBase& createHere(const ProviderBase& provider, const Override* override);
  [[nodiscard]] bool dependsOnScoped(const detail::ElementBase& element, const ProviderContainer* upTo) const;
  void adopt(std::shared_ptr<detail::ElementBase> element);
  void forget(detail::ElementBase* element);
  void queueFlush(detail::ElementBase* element);
  void queueDisposeCheck(detail::ElementBase* element);
  void maybeDisposeUnused(detail::ElementBase& element);
  void runQueuedFlush();
  void runDisposeChecks();

  ProviderContainer* parent_ = nullptr;
  int depth_ = 0;
  int children_ = 0;
  std::vector<Override> overrides_;
  bool scopedChain_ = false;  // this or an ancestor below the root overrides something
  Map elements_;
  std::vector<std::pair<const ProviderBase*, const detail::ElementBase*>> creationOrder_;
  std::vector<std::weak_ptr<detail::ElementBase>> flushQueue_;
  std::vector<std::weak_ptr<detail::ElementBase>> disposeQueue_;
  bool flushPosted_ = false;
  bool disposePosted_ = false;
  bool destroying_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What a provider body and a notifier use to reach other providers. Handed to the
// body for one build; after the build is superseded, watch() no longer subscribes
// and token() reports it; after disposal every call throws DisposedRefError.
class Ref final {
 public:
  Ref(std::weak_ptr<detail::ElementBase> element, std::uint64_t generation)
      : element_(std::move(element)), generation_(generation), sessionEpoch_(epochOf(element_)) {}

  // The value, and a rebuild of this provider whenever it changes.
  template <detail::Watchable P>
  typename P::Value watch(const P& provider) {
    auto& dep = dependency(provider, detail::EdgeKind::Value);
    dep.flush();
    return static_cast<typename P::Element&>(dep).value();
  }
  // Awaits the value; this provider rebuilds when that one computes anew.
  template <class P>
  QCoro::Task<typename P::Data> watch(const FutureOf<P>& f) {
    auto& dep = dependency(*f.provider, detail::EdgeKind::Rebuild);
    dep.flush();
    return static_cast<typename P::Element&>(dep).future();
  }
  template <class P>
  typename P::NotifierType& watch(const NotifierOf<P>& n) {
    auto& dep = dependency(*n.provider, detail::EdgeKind::Rebuild);
    dep.flush();
    return static_cast<typename P::Element&>(dep).notifier();
  }

  // The value without subscribing.
  template <detail::Watchable P>
  typename P::Value read(const P& provider) {
    auto& dep = lookup(provider);
    dep.flush();
    auto value = static_cast<typename P::Element&>(dep).value();
    dep.maybeScheduleDispose();
    return value;
  }
  template <class P>
  QCoro::Task<typename P::Data> read(const FutureOf<P>& f) {
    auto& dep = lookup(*f.provider);
    dep.flush();
    return static_cast<typename P::Element&>(dep).future();
  }
  template <class P>
  typename P::NotifierType& read(const NotifierOf<P>& n) {
    auto& dep = lookup(*n.provider);
    dep.flush();
    dep.maybeScheduleDispose();
    return static_cast<typename P::Element&>(dep).notifier();
  }

  // Like ProviderContainer::listen; the subscription ends when this build is superseded.
  template <detail::Watchable P, class F>
  void listen(const P& provider, F f, ListenOptions options = {}) {
    auto& self = this->self();
    auto& dep = static_cast<typename P::Element&>(lookup(provider));
    auto sub = std::make_shared<ProviderSubscription>(ProviderContainer::listenTo<P>(dep, std::move(f), options));
    self.addDisposeCallback([sub] { sub->close(); });
  }

  void invalidate(const ProviderBase& provider) { container().invalidate(provider); }
  void invalidateSelf();
  template <detail::Watchable P>
  typename P::Value refresh(const P& provider) {
    invalidate(provider);
    return read(provider);
  }

  // Runs when this build is superseded or the provider is disposed.
  void onDispose(std::function<void()> fn) { self().addDisposeCallback(std::move(fn)); }

  [[nodiscard]] BuildToken token() const { return BuildToken(element_, generation_, {}, sessionEpoch_); }
  // The token of a notifier: it keeps kept while the instance may go before the program ends.
  [[nodiscard]] BuildToken token(const std::weak_ptr<const void>& kept) const;
  [[nodiscard]] bool isCurrent() const { return token().isCurrent(); }
  [[nodiscard]] ProviderContainer& container() const;
  // Whether somebody is signed in now (core/state/session.h), without following it.
  [[nodiscard]] bool signedIn();
  // Whether this provider is declared session-scoped: each change of session builds it anew.
  [[nodiscard]] bool sessionScoped() const;
  // Whether what this provider holds is on screen: a visible widget (or a listener outside any
  // widget) watches or listens to it, or to a provider that depends on it.
  [[nodiscard]] bool shown() const;
  // Calls onChange(shown) on each change of shown(), until this build is superseded.
  void followShown(std::function<void(bool)> onChange);

 private:
  static std::uint64_t epochOf(const std::weak_ptr<detail::ElementBase>& element) {
    const auto e = element.lock();
    return e ? e->sessionEpoch() : 0;
  }
  detail::ElementBase& self() const;
  detail::ElementBase& lookup(const ProviderBase& provider);
  detail::ElementBase& dependency(const ProviderBase& provider, detail::EdgeKind kind);

  std::weak_ptr<detail::ElementBase> element_;
  std::uint64_t generation_;
  std::uint64_t sessionEpoch_;
};

}  // namespace core::state
