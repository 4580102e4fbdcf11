#pragma once

// The machinery behind every provider kind: a provider is an identity (a
// namespace-scope constant); an element is its state inside one container.
// Code outside core/state uses the provider kinds, Ref and ProviderContainer,
// not these classes.

#include "core/state/retry.h"

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace core::state {

class ProviderContainer;
class ProviderBase;
template <class P, class Key, class Hash>
class Family;

struct ProviderOptions {
  const char* name = nullptr;          // shown in logs and error contexts
  bool autoDispose = false;            // disposed (in a later turn) once nothing watches or listens
  std::optional<RetryPolicy> retry{};  // asynchronous kinds only
  // Account data, held only by the signed-in session (core/state/session.h): every build follows
  // the session, so a sign-out or another sign-in builds it anew and what it held leaves; tokens
  // taken in a session end with it. Signed out a computed kind (Provider, FutureProvider,
  // StreamProvider, AsyncNotifierProvider) runs no body and holds its type's empty value.
  bool sessionScoped = false;
};

// A provider watched itself through others.
class CircularDependencyError final : public std::logic_error {
 public:
  explicit CircularDependencyError(const std::string& name)
      : std::logic_error("provider depends on itself: " + name) {}
};

// A Ref used after its provider instance (or the whole container) was disposed.
class DisposedRefError final : public std::logic_error {
 public:
  DisposedRefError() : std::logic_error("provider was disposed") {}
};

// What awaiting a provider's value gives when the provider goes away first.
class ProviderDisposedError final : public std::runtime_error {
 public:
  ProviderDisposedError() : std::runtime_error("provider was disposed before it had a value") {}
};

namespace detail {

class ElementBase;

// What a session-scoped provider holds while nobody is signed in: its type's empty value.
template <class T>
T signedOutValue() {
  if constexpr (std::is_default_constructible_v<T>) {
    return T{};
  } else {
    throw std::logic_error("a session-scoped provider needs a type with an empty value");
  }
}

enum class BuildReason { First, DependencyChanged, Invalidated, Retry };
enum class EdgeKind : std::uint8_t {
  Value,    // rebuild on every change of the dependency
  Rebuild,  // rebuild only when the dependency computes anew (awaiting its future)
};

class ListenerNode {
 public:
  virtual ~ListenerNode() = default;
  // prev is null when there was no earlier value; next is null when the provider failed.
  virtual void changed(const void* prev, const void* next) = 0;
  // Whether what this listener shows is on screen: a widget's while it is visible; any other
  // listener always.
  [[nodiscard]] bool shown() const { return !shownWhile || *shownWhile; }
  bool active = true;
  std::shared_ptr<const bool> shownWhile;
};

using ElementFactory = std::function<std::shared_ptr<ElementBase>()>;

}  // namespace detail

// The identity of a provider. Derived kinds are final classes declared as
// namespace-scope constants (`extern const` in a header, defined in one source file), so their
// address is their identity.
class ProviderBase {
 public:
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;
  virtual ~ProviderBase() = default;

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] bool isAutoDispose() const { return options_.autoDispose; }
  [[nodiscard]] const ProviderOptions& options() const { return options_; }
  // The family this provider belongs to, if any (an opaque identity).
  [[nodiscard]] const void* family() const { return family_; }

  [[nodiscard]] virtual std::shared_ptr<detail::ElementBase> createElement() const = 0;

 protected:
  template <class, class, class>
  friend class Family;
  explicit ProviderBase(ProviderOptions options)
      : options_(options), name_(options.name != nullptr ? options.name : "provider") {}
  void setFamily(const void* family, std::string name) {
    family_ = family;
    name_ = std::move(name);
  }

 private:
  ProviderOptions options_;
  std::string name_;
  const void* family_ = nullptr;
};

// Replaces a provider inside one container (and the scopes below it).
class Override final {
 public:
  Override(const ProviderBase& target, detail::ElementFactory create)
      : target_(&target), create_(std::move(create)) {}
  [[nodiscard]] const ProviderBase& target() const { return *target_; }
  [[nodiscard]] std::shared_ptr<detail::ElementBase> create() const { return create_(); }

 private:
  const ProviderBase* target_;
  detail::ElementFactory create_;
};

namespace detail {

class ElementBase : public std::enable_shared_from_this<ElementBase> {
 public:
  explicit ElementBase(const ProviderBase& provider) : provider_(&provider) {}
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;
  virtual ~ElementBase();

  [[nodiscard]] const ProviderBase& provider() const { return *provider_; }
  [[nodiscard]] ProviderContainer* home() const { return home_; }
  [[nodiscard]] bool isDisposed() const { return disposed_; }
  [[nodiscard]] std::uint64_t generation() const { return generation_; }
  [[nodiscard]] bool isBuilding() const { return building_; }
  // Whether this instance may be disposed while the program runs on: it goes once unwatched, or
  // with the scope that holds it (a dialog's, a page's).
  [[nodiscard]] bool mayGoWhileRunning() const;

  // First build inside `home`.
  void mount(ProviderContainer& home);
  // Brings the value up to date: flushes dependencies, rebuilds when one changed.
  void flush();
  // Rebuild at the next read, or in this turn's flush when something listens.
  void markDirty(BuildReason reason);
  void dispose();

  [[nodiscard]] ElementBase* findDependency(const ProviderBase& provider) const;
  void addDependency(ElementBase& dependency, EdgeKind kind);
  // Placement of a provider looked up from a scope: the deepest container it used.
  void noteTouched(const ElementBase& other);
  [[nodiscard]] ProviderContainer* deepestTouched() const { return deepestTouched_; }

  void addListener(std::shared_ptr<ListenerNode> node);
  void removeListener(const ListenerNode* node);
  // A pending await of the value keeps an auto-dispose provider alive.
  void retainWaiter() { ++waiters_; }
  void releaseWaiter();
  [[nodiscard]] bool hasObservers() const { return !dependents_.empty() || !listeners_.empty() || waiters_ > 0; }
  // An auto-dispose instance that nothing observes goes in a later turn (after a plain read).
  void maybeScheduleDispose();
  [[nodiscard]] std::size_t dependentCount() const { return dependents_.size(); }

  // Runs when the current build is superseded (rebuild) or the element is disposed.
  void addDisposeCallback(std::function<void()> fn) { disposeCallbacks_.push_back(std::move(fn)); }

  // Whether a listener that is shown (a visible widget's, or one outside any widget) follows this
  // element, itself or through the elements that depend on it.
  [[nodiscard]] bool shown() const { return shown_; }
  // Works out shown() again (a listener came or went, or a widget was shown or hidden) and tells
  // the elements it depends on and its observers when it changed.
  void refreshShown();
  // Calls fn(shown) on each change of shown(); ended by removeShownObserver with its answer.
  std::uint64_t addShownObserver(std::function<void(bool)> fn);
  void removeShownObserver(std::uint64_t id);

  // A session-scoped provider whose current build found nobody signed in.
  [[nodiscard]] bool signedOut() const { return provider_->options().sessionScoped && !session_; }
  [[nodiscard]] bool sessionScoped() const { return provider_->options().sessionScoped; }
  // Counts the changes of session a session-scoped provider built through; tokens hold the count
  // of their build.
  [[nodiscard]] std::uint64_t sessionEpoch() const { return sessionEpoch_; }

 protected:
  virtual void performBuild(BuildReason reason) = 0;
  // Cleanup of the derived kind just before the element is torn down.
  virtual void beforeDispose() {}
  // The session of the last build ended (a sign-out or another sign-in); runs before the next build.
  virtual void sessionEnded() {}
  // Tells dependents and listeners of a new value (next is null for a failure).
  // valueChanged: watchers of the value rebuild; newBuild: the value starts (or is the
  // synchronous result of) a fresh computation, so watchers of the future rebuild too.
  void notifyChanged(const void* prev, const void* next, bool valueChanged, bool newBuild);
  void notifyDependents(bool valueChanged, bool newBuild);
  void notifyListeners(const void* prev, const void* next);
  [[nodiscard]] bool hasListeners() const { return !listeners_.empty(); }
  // Runs fn now, or, during this element's build, once the build has ended: a listener or a
  // waiter that reads a provider depending on this one must not find this one still building.
  void afterBuild(std::function<void()> fn);
  void rebuild(BuildReason reason);
  [[nodiscard]] std::string contextText() const { return "provider " + provider_->name(); }

 private:
  friend class core::state::ProviderContainer;
  struct Edge {
    ElementBase* element;
    EdgeKind kind;
  };
  void onDependencyChanged(const ElementBase& dependency, bool valueChanged, bool newBuild);
  void propagateNeedsCheck();
  void requestFlush();
  void removeDependent(ElementBase* dependent);
  void runDisposeCallbacks();
  void followSession();

  const ProviderBase* provider_;
  ProviderContainer* home_ = nullptr;
  std::vector<Edge> dependencies_;
  std::vector<Edge> previousDependencies_;  // during a build
  std::vector<ElementBase*> dependents_;
  std::vector<std::shared_ptr<ListenerNode>> listeners_;
  std::vector<std::function<void()>> disposeCallbacks_;
  std::vector<std::function<void()>> afterBuild_;
  std::vector<std::pair<std::uint64_t, std::function<void(bool)>>> shownObservers_;
  std::uint64_t nextShownObserver_ = 0;
  bool shown_ = false;
  ProviderContainer* deepestTouched_ = nullptr;
  std::uint64_t generation_ = 0;
  // The generation of the session the last build of a session-scoped provider found; none signed out.
  std::optional<std::uint64_t> session_;
  std::uint64_t sessionEpoch_ = 0;
  int waiters_ = 0;
  BuildReason pendingReason_ = BuildReason::DependencyChanged;
  bool dirty_ = false;
  bool needsCheck_ = false;
  bool building_ = false;
  bool disposed_ = false;
  bool disposeScheduled_ = false;
  bool flushQueued_ = false;
};

// An element whose value is a V. Sync kinds may hold a failure instead.
template <class V>
class TypedElement : public ElementBase {
 public:
  using ElementBase::ElementBase;

  // The current value; rethrows the failure of the last build.
  [[nodiscard]] const V& value() const {
    if (error_) {
      std::rethrow_exception(error_);
    }
    if (!value_) {
      throw std::logic_error("provider read before it was built: " + provider().name());
    }
    return *value_;
  }
  [[nodiscard]] bool hasValue() const { return value_.has_value(); }
  [[nodiscard]] bool hasError() const { return error_ != nullptr; }
  [[nodiscard]] const std::optional<V>& currentValue() const { return value_; }

 protected:
  // Replaces the value; dependents and listeners hear of it unless shouldNotify says no.
  void setValue(V next, bool newBuild, const std::function<bool(const V&, const V&)>& shouldNotify = {}) {
    const bool hadError = error_ != nullptr;
    error_ = nullptr;
    if (value_ && !hadError) {
      const bool notify = shouldNotify ? shouldNotify(*value_, next) : defaultShouldNotify(*value_, next);
      if (!notify) {
        value_.emplace(std::move(next));  // stored, only nobody is told
        if (newBuild) {
          notifyChanged(nullptr, nullptr, false, true);
        }
        return;
      }
    }
    std::optional<V> prev = std::move(value_);
    value_.emplace(std::move(next));
    if (!isBuilding() || !hasListeners()) {
      notifyChanged(prev ? &*prev : nullptr, &*value_, true, newBuild);
      return;
    }
    notifyDependents(true, newBuild);
    afterBuild([this, prev = std::move(prev), now = *value_] { notifyListeners(prev ? &*prev : nullptr, &now); });
  }
  void setError(std::exception_ptr e) {
    error_ = std::move(e);
    notifyDependents(true, true);
    afterBuild([this] { notifyListeners(nullptr, nullptr); });
  }
  [[nodiscard]] static bool defaultShouldNotify(const V& a, const V& b) {
    if constexpr (std::equality_comparable<V>) {
      return !(a == b);
    } else {
      return true;
    }
  }

 private:
  std::optional<V> value_;
  std::exception_ptr error_;
};

}  // namespace detail
}  // namespace core::state
