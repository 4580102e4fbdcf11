/*
 * Runs the life of one provider instance: building, marking as out of date, notifying and
 * disposing. A change marks direct dependents dirty and farther ones as needing a check; flush()
 * then settles dependencies first and rebuilds only what is really dirty. Whether something is
 * shown travels the other way, from listeners and dependents to dependencies. Edges are raw
 * pointers kept on both sides, so dependencies_ and the other element's dependents_ have to change
 * together. Flushes and disposal checks are queued in the home container.
 */
#include "core/state/element.h"

#include "core/state/container.h"

#include <algorithm>

namespace core::state::detail {

ElementBase::~ElementBase() = default;

// True for a provider that disposes itself when unused, or one held by a child container. A
// keep-alive provider in the root gives false.
bool ElementBase::mayGoWhileRunning() const {
  return provider_->isAutoDispose() || (home_ != nullptr && home_->parent() != nullptr);
}

// The home is set before the first build, because queuing a flush or a disposal check and
// noteTouched() all depend on it.
void ElementBase::mount(ProviderContainer& home) {
  home_ = &home;
  rebuild(BuildReason::First);
}

void ElementBase::rebuild(BuildReason reason) {
  if (disposed_) {
    return;
  }
  if (building_) {
    dirty_ = true;  // asked again while building: build once more when next flushed
    return;
  }
  // Code run from here may dispose this element and make its home forget it; this reference keeps
  // the object until the method returns.
  auto keep = shared_from_this();
  building_ = true;
  // The old build's callbacks run before the body can register new ones, and before the generation
  // moves, so during them the old build's token has not yet been superseded.
  runDisposeCallbacks();
  ++generation_;
  dirty_ = false;
  needsCheck_ = false;
  // The old edges are set aside, not released, so a dependency watched again never loses its
  // dependent in between. With old edges A, B and new ones B, C, only A is released after the
  // build.
  previousDependencies_ = std::move(dependencies_);
  dependencies_.clear();
  try {
    if (provider_->options().sessionScoped) {
      followSession();
    }
    performBuild(reason);
  } catch (...) {
    building_ = false;
    afterBuild_.clear();
    throw;
  }
  building_ = false;
  for (const auto& old : previousDependencies_) {
    const bool kept = std::any_of(dependencies_.begin(), dependencies_.end(),
                                  [&](const Edge& e) { return e.element == old.element; });
    if (!kept) {
      old.element->removeDependent(this);
    }
  }
  previousDependencies_.clear();
  // Each batch is moved out before it runs, since a callback may rebuild this element and use
  // afterBuild_ again.
  while (!afterBuild_.empty() && !disposed_ && !building_) {
    auto pending = std::move(afterBuild_);
    afterBuild_.clear();
    for (auto& fn : pending) {
      fn();
    }
  }
}

void ElementBase::afterBuild(std::function<void()> fn) {
  if (building_) {
    afterBuild_.push_back(std::move(fn));
  } else {
    fn();
  }
}

void ElementBase::flush() {
  if (disposed_ || building_ || (!dirty_ && !needsCheck_)) {
    return;
  }
  auto keep = shared_from_this();
  needsCheck_ = false;
  // Flushing a dependency can mark this element dirty through onDependencyChanged(), which ends
  // the loop. If no dependency really changed, the element keeps its value without a rebuild.
  for (std::size_t i = 0; !dirty_ && i < dependencies_.size(); ++i) {
    dependencies_[i].element->flush();
  }
  if (dirty_) {
    rebuild(pendingReason_);
  }
}

void ElementBase::markDirty(BuildReason reason) {
  if (disposed_) {
    return;
  }
  // The first reason stands until the rebuild, except that an invalidation replaces any other and
  // is not replaced itself.
  if (!dirty_) {
    pendingReason_ = reason;
  } else if (reason == BuildReason::Invalidated) {
    pendingReason_ = reason;
  }
  dirty_ = true;
  requestFlush();
  propagateNeedsCheck();
}

void ElementBase::propagateNeedsCheck() {
  for (auto* d : dependents_) {
    // An element already marked has passed the mark on to its own dependents, so the walk stops
    // there and a shared dependent is visited once.
    if (!d->needsCheck_ && !d->dirty_) {
      d->needsCheck_ = true;
      d->requestFlush();
      d->propagateNeedsCheck();
    }
  }
}

void ElementBase::requestFlush() {
  // Only an element with a listener or a waiter queues itself; others stay out of date until read.
  // The flag keeps several changes in one turn to one queue entry.
  if (!flushQueued_ && home_ != nullptr && (!listeners_.empty() || waiters_ > 0)) {
    flushQueued_ = true;
    home_->queueFlush(this);
  }
}

void ElementBase::onDependencyChanged(const ElementBase& dependency, bool valueChanged, bool newBuild) {
  for (const auto& e : dependencies_) {
    if (e.element == &dependency) {
      // A Value edge follows the value. A Rebuild edge, taken by watching notifier() or future(),
      // ignores a change of value that comes without a new build.
      if ((e.kind == EdgeKind::Value && valueChanged) || (e.kind == EdgeKind::Rebuild && newBuild)) {
        markDirty(BuildReason::DependencyChanged);
      }
      return;
    }
  }
}

void ElementBase::notifyChanged(const void* prev, const void* next, bool valueChanged, bool newBuild) {
  // Dependents are marked first, so a listener that reads a derived provider gets it recomputed
  // and not the old value.
  notifyDependents(valueChanged, newBuild);
  if (valueChanged) {
    notifyListeners(prev, next);
  }
}

void ElementBase::notifyDependents(bool valueChanged, bool newBuild) {
  if (!dependents_.empty()) {
    const auto dependents = dependents_;
    for (auto* d : dependents) {
      d->onDependencyChanged(*this, valueChanged, newBuild);
    }
  }
}

void ElementBase::notifyListeners(const void* prev, const void* next) {
  if (!listeners_.empty()) {
    // A listener may add or remove listeners, so a copy is walked. The active flag skips one
    // removed during the walk, and one added waits for the next change.
    const auto listeners = listeners_;
    for (const auto& l : listeners) {
      if (l->active) {
        l->changed(prev, next);
      }
    }
  }
}

ElementBase* ElementBase::findDependency(const ProviderBase& provider) const {
  for (const auto& e : dependencies_) {
    if (&e.element->provider() == &provider) {
      return e.element;
    }
  }
  // During a rebuild the old edges are still here, so watching the same provider again finds the
  // same instance, unless that one was disposed.
  for (const auto& e : previousDependencies_) {
    if (&e.element->provider() == &provider && !e.element->isDisposed()) {
      return e.element;
    }
  }
  return nullptr;
}

void ElementBase::addDependency(ElementBase& dependency, EdgeKind kind) {
  if (disposed_) {
    return;
  }
  for (auto& e : dependencies_) {
    if (e.element == &dependency) {
      // An edge is only ever strengthened: watching the notifier and then the value leaves Value,
      // and so does the reverse order.
      if (kind == EdgeKind::Value) {
        e.kind = EdgeKind::Value;
      }
      return;
    }
  }
  // With an edge from the previous build, the dependency still lists this element. Adding it again
  // would leave a duplicate, as removeDependent() erases one entry.
  const bool hadEdge = std::any_of(previousDependencies_.begin(), previousDependencies_.end(),
                                   [&](const Edge& e) { return e.element == &dependency; });
  dependencies_.push_back(Edge{&dependency, kind});
  if (!hadEdge) {
    dependency.dependents_.push_back(this);
    if (shown_) dependency.refreshShown();
  }
}

void ElementBase::refreshShown() {
  bool now = false;
  if (!disposed_) {
    now = std::any_of(listeners_.begin(), listeners_.end(), [](const auto& l) { return l->active && l->shown(); }) ||
          std::any_of(dependents_.begin(), dependents_.end(), [](const ElementBase* d) { return d->shown_; });
  }
  if (now == shown_) {
    return;
  }
  // Set before the dependencies are visited, because they read this flag to work out their own.
  // Edges of the previous build are included, as a rebuild may be under way.
  shown_ = now;
  auto keep = shared_from_this();
  auto dependencies = dependencies_;
  dependencies.insert(dependencies.end(), previousDependencies_.begin(), previousDependencies_.end());
  for (const auto& e : dependencies) {
    e.element->refreshShown();
  }
  const auto observers = shownObservers_;
  for (const auto& [id, fn] : observers) {
    fn(now);
  }
}

std::uint64_t ElementBase::addShownObserver(std::function<void(bool)> fn) {
  const auto id = ++nextShownObserver_;
  shownObservers_.emplace_back(id, std::move(fn));
  return id;
}

void ElementBase::removeShownObserver(std::uint64_t id) {
  std::erase_if(shownObservers_, [id](const auto& observer) { return observer.first == id; });
}

void ElementBase::noteTouched(const ElementBase& other) {
  // Only the first build counts. The deepest container wins: after touching one at depth 0 and one
  // at depth 1, the one at depth 1 is kept.
  if (!building_ || generation_ != 1 || other.home_ == nullptr) {
    return;
  }
  if (deepestTouched_ == nullptr || other.home_->depth() > deepestTouched_->depth()) {
    deepestTouched_ = other.home_;
  }
}

void ElementBase::removeDependent(ElementBase* dependent) {
  auto it = std::find(dependents_.begin(), dependents_.end(), dependent);
  if (it != dependents_.end()) {
    dependents_.erase(it);
    if (shown_) refreshShown();
  }
  maybeScheduleDispose();
}

void ElementBase::addListener(std::shared_ptr<ListenerNode> node) {
  // Read now, because the move below leaves node empty.
  const bool shown = node->shown();
  listeners_.push_back(std::move(node));
  if (shown && !shown_) refreshShown();
}

void ElementBase::removeListener(const ListenerNode* node) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.get() == node; });
  if (it != listeners_.end()) {
    (*it)->active = false;
    listeners_.erase(it);
    if (shown_) refreshShown();
  }
  maybeScheduleDispose();
}

void ElementBase::releaseWaiter() {
  --waiters_;
  maybeScheduleDispose();
}

void ElementBase::maybeScheduleDispose() {
  // Only queues a check, at most one at a time; an observer that arrives before the check runs can
  // still keep the instance.
  if (provider_->isAutoDispose() && !disposed_ && !disposeScheduled_ && home_ != nullptr && !hasObservers()) {
    disposeScheduled_ = true;
    home_->queueDisposeCheck(this);
  }
}

void ElementBase::runDisposeCallbacks() {
  // Loops because a callback may register another; the list is emptied first, so each runs once.
  while (!disposeCallbacks_.empty()) {
    auto callbacks = std::move(disposeCallbacks_);
    disposeCallbacks_.clear();
    for (auto& fn : callbacks) {
      fn();
    }
  }
}

void ElementBase::dispose() {
  if (disposed_) {
    return;
  }
  auto keep = shared_from_this();
  // Set first, so that callbacks below cannot rebuild this element, mark it dirty, give it new
  // dependencies or dispose it again.
  disposed_ = true;
  beforeDispose();
  runDisposeCallbacks();
  auto dependencies = std::move(dependencies_);
  dependencies_.clear();
  // Disposal can come in the middle of a build, when old edges are still set aside. For a
  // dependency in both lists, the second removal finds nothing to erase.
  for (const auto& e : previousDependencies_) {
    dependencies.push_back(e);
  }
  previousDependencies_.clear();
  for (const auto& e : dependencies) {
    e.element->removeDependent(this);
  }
  for (const auto& l : listeners_) {
    l->active = false;
  }
  listeners_.clear();
  shownObservers_.clear();
  // The edges and observers are gone by now, so this just lowers shown_; the dependencies worked
  // out theirs when this element was removed from them.
  refreshShown();
  for (auto* d : dependents_) {
    // Only when a whole container goes: dependents lose their dependency.
    auto& edges = d->dependencies_;
    edges.erase(std::remove_if(edges.begin(), edges.end(), [this](const Edge& e) { return e.element == this; }),
                edges.end());
  }
  dependents_.clear();
  if (home_ != nullptr) {
    // Comes last, since the container may hold the last other reference to this element.
    home_->forget(this);
  }
}

}  // namespace core::state::detail
