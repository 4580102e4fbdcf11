/*
 * Resolves providers to elements across a chain of containers and runs their deferred work. A
 * lookup prefers a local element, then an override, then a shared one further up, and builds a
 * separate copy when an override in between affects the element's dependencies. Changed and
 * unobserved elements are queued as weak references and handled in a posted turn, which does
 * nothing once the container is gone. Ref is the provider's way in: it looks up elements through
 * its own element's home container and records dependencies.
 */
#include "core/state/container.h"

#include "core/async/event_loop.h"

#include <QtGlobal>

#include <unordered_set>

namespace core::state {

// Empties the handle before acting, so a second close does nothing. The node is marked inactive
// even when its element has already gone.
void ProviderSubscription::close() {
  auto node = node_.lock();
  auto element = element_.lock();
  node_.reset();
  element_.reset();
  if (node) {
    node->active = false;
  }
  if (element && node) {
    element->removeListener(node.get());
  }
}

bool ProviderSubscription::isActive() const {
  auto node = node_.lock();
  return node && node->active;
}

ProviderContainer::ProviderContainer(std::vector<Override> overrides) : overrides_(std::move(overrides)) {}

ProviderContainer::ProviderContainer(ProviderContainer& parent, std::vector<Override> overrides)
    : parent_(&parent), depth_(parent.depth_ + 1), overrides_(std::move(overrides)) {
  ++parent.children_;
  // Once a child container has overrides, all containers below it inherit the flag and take the
  // full search in element().
  scopedChain_ = !overrides_.empty() || parent.scopedChain_;
}

ProviderContainer::~ProviderContainer() {
  Q_ASSERT_X(children_ == 0, "ProviderContainer", "child containers must be destroyed first");
  // Set before anything is disposed, so that disposal cannot post new flushes or dispose checks on
  // a dying container.
  destroying_ = true;
  *alive_ = false;
  for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) {
    auto found = elements_.find(it->first);
    // The creation list can still name elements that were replaced or moved to another container;
    // comparing pointers skips them.
    if (found != elements_.end() && found->second.get() == it->second) {
      // This copy keeps the element alive if dispose() leads to forget(), which erases the map's
      // reference.
      auto element = found->second;
      element->dispose();
    }
  }
  elements_.clear();
  if (parent_ != nullptr) {
    --parent_->children_;
  }
}

const Override* ProviderContainer::findOverride(const ProviderBase& provider) const {
  for (const auto& o : overrides_) {
    if (&o.target() == &provider) {
      return &o;
    }
  }
  return nullptr;
}

detail::ElementBase* ProviderContainer::findLocal(const ProviderBase& provider) const {
  auto it = elements_.find(&provider);
  return it == elements_.end() ? nullptr : it->second.get();
}

// Finds an existing element without building one. An override that has not been built ends the
// search, because it hides whatever lies further up.
detail::ElementBase* ProviderContainer::findResolved(const ProviderBase& provider) const {
  for (const auto* k = this; k != nullptr; k = k->parent_) {
    if (auto* e = k->findLocal(provider)) {
      return e;
    }
    if (k->findOverride(provider) != nullptr) {
      return nullptr;
    }
  }
  return nullptr;
}

// `upTo` itself is left out: an element living there already sees that container's overrides.
bool ProviderContainer::overriddenBetween(const ProviderBase& provider, const ProviderContainer* upTo) const {
  for (const auto* k = this; k != nullptr && k != upTo; k = k->parent_) {
    if (k->findOverride(provider) != nullptr) {
      return true;
    }
  }
  return false;
}

// Walks the dependencies transitively, visiting each element once. If X in the root uses Y and
// this container overrides Y, the root's X cannot be shared here and the answer is true.
bool ProviderContainer::dependsOnScoped(const detail::ElementBase& element, const ProviderContainer* upTo) const {
  std::vector<const detail::ElementBase*> stack{&element};
  std::unordered_set<const detail::ElementBase*> seen{&element};
  while (!stack.empty()) {
    const auto* e = stack.back();
    stack.pop_back();
    for (const auto& edge : e->dependencies_) {
      if (!seen.insert(edge.element).second) {
        continue;
      }
      if (overriddenBetween(edge.element->provider(), upTo)) {
        return true;
      }
      stack.push_back(edge.element);
    }
  }
  return false;
}

detail::ElementBase& ProviderContainer::element(const ProviderBase& provider) {
  if (auto* e = findLocal(provider)) {
    return *e;
  }
  if (const auto* o = findOverride(provider)) {
    return createHere(provider, o);
  }
  if (parent_ == nullptr) {
    return createHere(provider, nullptr);
  }
  // With no overrides in the chain below the root, the parent's answer is valid here too.
  if (!scopedChain_) {
    return parent_->element(provider);
  }
  for (auto* k = parent_; k != nullptr; k = k->parent_) {
    auto* existing = k->findLocal(provider);
    const auto* o = k->findOverride(provider);
    if (existing == nullptr && o != nullptr) {
      // An override further up is built in its own container, so that the scopes below can share
      // it.
      existing = &k->element(provider);
    }
    if (existing != nullptr) {
      if (!dependsOnScoped(*existing, k)) {
        return *existing;
      }
      // Builds a separate copy here, still from the ancestor's override when there is one.
      return createHere(provider, o);
    }
  }
  // Not built anywhere yet: build here, then hand it to the scope whose providers it used.
  auto& e = createHere(provider, nullptr);
  // If the build used an element overridden in a middle scope, the result belongs in that scope;
  // if it touched nothing, it goes to the root, where all can share it.
  ProviderContainer* target = e.deepestTouched();
  if (target == nullptr) {
    target = this;
    while (target->parent_ != nullptr) {
      target = target->parent_;
    }
  }
  if (target != this && !e.isDisposed() && target->findLocal(provider) == nullptr) {
    // Holds the element across the erase, which keeps the reference `e` valid during the move.
    auto shared = elements_.at(&provider);
    elements_.erase(&provider);
    shared->home_ = target;
    target->adopt(shared);
  }
  return e;
}

detail::ElementBase& ProviderContainer::createHere(const ProviderBase& provider, const Override* override) {
  auto element = override != nullptr ? override->create() : provider.createElement();
  Q_ASSERT(element);
  auto* raw = element.get();
  // Registered before mounting, so a lookup during the build finds this element instead of
  // creating a second one. This is also how a cycle reaches the isBuilding() check in
  // dependency().
  adopt(element);
  raw->mount(*this);
  return *raw;
}

void ProviderContainer::adopt(std::shared_ptr<detail::ElementBase> element) {
  const auto* provider = &element->provider();
  creationOrder_.emplace_back(provider, element.get());
  elements_[provider] = std::move(element);
  // Compacts the list once stale entries pile up: with 10 live elements, that happens at the 85th
  // entry.
  if (creationOrder_.size() > 2 * elements_.size() + 64) {
    std::erase_if(creationOrder_, [this](const auto& entry) {
      auto it = elements_.find(entry.first);
      return it == elements_.end() || it->second.get() != entry.second;
    });
  }
}

void ProviderContainer::forget(detail::ElementBase* element) {
  auto it = elements_.find(&element->provider());
  // A newer element registered for the same provider must stay, so the pointer has to match as
  // well.
  if (it != elements_.end() && it->second.get() == element) {
    elements_.erase(it);  // may destroy the element; callers keep it alive meanwhile
  }
}

void ProviderContainer::queueFlush(detail::ElementBase* element) {
  flushQueue_.push_back(element->weak_from_this());
  if (!flushPosted_ && !destroying_) {
    flushPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    core::async::post([this, alive] {
      auto a = alive.lock();
      if (a && *a) {
        runQueuedFlush();
      }
    });
  }
}

void ProviderContainer::runQueuedFlush() {
  flushPosted_ = false;
  // Takes the batch aside, so elements queued while it runs go into a new batch.
  auto queue = std::move(flushQueue_);
  flushQueue_.clear();
  for (const auto& weak : queue) {
    if (auto e = weak.lock()) {
      // Cleared first, so that the element can be queued again during its own flush.
      e->flushQueued_ = false;
      e->flush();
    }
  }
}

void ProviderContainer::flush() {
  // The limit ends the loop when elements keep queueing one another; what is left stays in the
  // queue.
  for (int i = 0; i < 1000 && !flushQueue_.empty(); ++i) {
    runQueuedFlush();
  }
}

void ProviderContainer::queueDisposeCheck(detail::ElementBase* element) {
  if (destroying_) {
    return;
  }
  disposeQueue_.push_back(element->weak_from_this());
  if (!disposePosted_) {
    disposePosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    core::async::post([this, alive] {
      auto a = alive.lock();
      if (a && *a) {
        runDisposeChecks();
      }
    });
  }
}

void ProviderContainer::runDisposeChecks() {
  disposePosted_ = false;
  auto queue = std::move(disposeQueue_);
  disposeQueue_.clear();
  for (const auto& weak : queue) {
    if (auto e = weak.lock()) {
      e->disposeScheduled_ = false;
      // Checked again at this later point: an element that gained an observer since it was queued
      // is kept.
      if (!e->isDisposed() && !e->hasObservers()) {
        e->dispose();
      }
    }
  }
}

void ProviderContainer::maybeDisposeUnused(detail::ElementBase& element) { element.maybeScheduleDispose(); }

// A provider that has not been built yet is left alone, since there is no result to discard.
void ProviderContainer::invalidate(const ProviderBase& provider) {
  if (auto* e = findResolved(provider)) {
    e->markDirty(detail::BuildReason::Invalidated);
  }
}

void ProviderContainer::invalidateFamily(const void* family) {
  // Covers this container and all its ancestors, without stopping at overrides. Members are
  // collected first, so marking them cannot disturb the iteration over the map.
  for (auto* k = this; k != nullptr; k = k->parent_) {
    std::vector<detail::ElementBase*> members;
    for (const auto& [provider, element] : k->elements_) {
      if (provider->family() == family) {
        members.push_back(element.get());
      }
    }
    for (auto* e : members) {
      e->markDirty(detail::BuildReason::Invalidated);
    }
  }
}

bool ProviderContainer::exists(const ProviderBase& provider) const { return findResolved(provider) != nullptr; }

detail::ElementBase& Ref::self() const {
  auto e = element_.lock();
  if (!e || e->isDisposed() || e->home() == nullptr) {
    throw DisposedRefError();
  }
  return *e;
}

ProviderContainer& Ref::container() const { return *self().home(); }

detail::ElementBase& Ref::lookup(const ProviderBase& provider) {
  auto& s = self();
  // A dependency already recorded is reused, so it is not resolved a second time.
  if (auto* d = s.findDependency(provider)) {
    return *d;
  }
  auto& d = s.home()->element(provider);
  // Recorded even for plain lookups, because element() uses it to choose the container for a new
  // element.
  s.noteTouched(d);
  return d;
}

detail::ElementBase& Ref::dependency(const ProviderBase& provider, detail::EdgeKind kind) {
  auto& s = self();
  auto& d = lookup(provider);
  if (&d == &s || d.isBuilding()) {
    throw CircularDependencyError(provider.name());
  }
  // A Ref kept from an earlier build can still reach the element, but must not add edges to the
  // current build.
  if (s.generation() == generation_) {
    s.addDependency(d, kind);
  }
  return d;
}

BuildToken Ref::token(const std::weak_ptr<const void>& kept) const {
  auto e = element_.lock();
  const bool mayGo = e && !e->isDisposed() && e->mayGoWhileRunning();
  // The token takes a strong hold on `kept` only when the element may go while the work is
  // running.
  return BuildToken(element_, generation_, mayGo ? kept.lock() : nullptr, sessionEpoch_);
}

void Ref::invalidateSelf() { self().markDirty(detail::BuildReason::Invalidated); }

bool Ref::shown() const { return self().shown(); }

void Ref::followShown(std::function<void(bool)> onChange) {
  auto& s = self();
  const auto id = s.addShownObserver(std::move(onChange));
  // Captures the element weakly, since the callback is stored in that same element and a strong
  // reference would keep it alive.
  s.addDisposeCallback([weak = element_, id] {
    if (const auto e = weak.lock()) e->removeShownObserver(id);
  });
}

void ProviderSubscription::shownChanged() {
  if (const auto element = element_.lock()) element->refreshShown();
}

}  // namespace core::state
