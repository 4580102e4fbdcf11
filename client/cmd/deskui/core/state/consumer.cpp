/*
 * Connects widgets to provider containers. A scope is an anchor object stored in a widget
 * property, and a lookup climbs the parent chain to the nearest live one. A ConsumerWidget posts
 * its updates to the event loop; each update marks its watches unused, runs updateView(), in which
 * watch() marks them again, and drops the rest. Visibility travels through a shared flag that the
 * listener nodes also hold, so the flag must change before the elements are asked to refresh.
 */
#include "core/state/consumer.h"

#include "core/async/event_loop.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QtDebug>

namespace core::state {

namespace {

constexpr const char* kScopeProperty = "core_state_scope";

// Lives as a child of the widget that carries a scope.
class ScopeAnchor final : public QObject {
 public:
  // Keeps the container's liveness beside the raw pointer, which may be followed only while
  // `alive` has not expired.
  ScopeAnchor(ProviderContainer& c, QObject* parent) : QObject(parent), container(&c), alive(c.liveness()) {}
  ProviderContainer* container;
  std::weak_ptr<const bool> alive;
};

class UpdateNode final : public detail::ListenerNode {
 public:
  UpdateNode(ConsumerWidget* w, std::shared_ptr<const bool> shown) : widget_(w) { shownWhile = std::move(shown); }
  void changed(const void*, const void*) override {
    if (widget_) {
      widget_->scheduleUpdate();
    }
  }

 private:
  QPointer<ConsumerWidget> widget_;
};

}  // namespace

void attachScope(QWidget& widget, ProviderContainer& container) {
  // Removes an earlier anchor first; otherwise it would stay behind as a child of the widget.
  detachScope(widget);
  auto* anchor = new ScopeAnchor(container, &widget);
  widget.setProperty(kScopeProperty, QVariant::fromValue<QObject*>(anchor));
}

void detachScope(QWidget& widget) {
  const QVariant v = widget.property(kScopeProperty);
  if (v.isValid()) {
    delete v.value<QObject*>();
    widget.setProperty(kScopeProperty, QVariant());
  }
}

ProviderContainer* findScope(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kScopeProperty);
    if (!v.isValid()) {
      continue;
    }
    auto* anchor = static_cast<ScopeAnchor*>(v.value<QObject*>());
    // An anchor whose container is gone does not end the search: the walk goes on and may find a
    // live scope higher up.
    if (anchor != nullptr && !anchor->alive.expired()) {
      return anchor->container;
    }
  }
  return nullptr;
}

ProviderScope::ProviderScope(ProviderContainer& parent, std::vector<Override> overrides, QWidget* parentWidget)
    : QWidget(parentWidget), container_(std::make_unique<ProviderContainer>(parent, std::move(overrides))) {
  attachScope(*this, *container_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

// Deletes the child widgets here because QWidget's own destructor would do so only after
// container_ had been destroyed.
ProviderScope::~ProviderScope() {
  // Scopes below this one hold child containers, which must go before ours.
  const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (auto* child : children) {
    delete child;
  }
  detachScope(*this);
}

void ProviderScope::setContent(QWidget* content) { layout()->addWidget(content); }

// The first update has to be deferred: updateView() is pure virtual and cannot be called while the
// base class is being constructed.
ConsumerWidget::ConsumerWidget(QWidget* parent) : QWidget(parent) { scheduleUpdate(); }

ConsumerWidget::~ConsumerWidget() {
  *alive_ = false;
  *shown_ = false;
  watched_.clear();
  subscriptions_.clear();
}

void ConsumerWidget::scheduleUpdate() {
  if (updateScheduled_) {
    return;
  }
  updateScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  core::async::post(this, [this, alive] {
    auto a = alive.lock();
    if (a && *a) {
      // Cleared before the update runs, so a change made during updateView() can schedule another
      // turn.
      updateScheduled_ = false;
      runUpdate();
    }
  });
}

ProviderContainer* ConsumerWidget::scope() const { return findScope(this); }

ProviderContainer& ConsumerWidget::requireScope() const {
  auto* c = scope();
  if (c == nullptr) {
    throw NoScopeError();
  }
  return *c;
}

bool ConsumerWidget::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange && !attached_) {
    // Until the first attach, each new parent may bring a scope within reach. Later moves do not
    // schedule an update here.
    scheduleUpdate();
  }
  const bool handled = QWidget::event(e);
  // Compared after QWidget has handled the event, so a show or hide that leaves visibility as it
  // was causes no refresh.
  if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && *shown_ != isVisible()) {
    *shown_ = isVisible();
    shownChanged();
  }
  return handled;
}

void ConsumerWidget::shownChanged() {
  // Collects strong references first: the elements stay alive through their calls, and the loop
  // does not depend on watched_ staying unchanged.
  std::vector<std::shared_ptr<detail::ElementBase>> elements;
  for (auto& [provider, w] : watched_) {
    if (auto e = w.element.lock()) elements.push_back(std::move(e));
  }
  for (auto& e : elements) e->refreshShown();
  for (auto& subscription : subscriptions_) subscription.shownChanged();
}

// Reuses a live subscription and marks it used. A disposed or vanished element loses its entry,
// and the provider is resolved again through the scope.
detail::ElementBase& ConsumerWidget::watchElement(const ProviderBase& provider) {
  auto it = watched_.find(&provider);
  if (it != watched_.end()) {
    if (auto e = it->second.element.lock(); e && !e->isDisposed()) {
      it->second.used = true;
      return *e;
    }
    watched_.erase(it);
  }
  auto& e = requireScope().element(provider);
  auto node = std::make_shared<UpdateNode>(this, shown_);
  e.addListener(node);
  Watched w{e.weak_from_this(), ProviderSubscription(e.weak_from_this(), node), true};
  watched_.emplace(&provider, std::move(w));
  return e;
}

void ConsumerWidget::runUpdate() {
  if (updating_ || scope() == nullptr) {
    return;  // retried when the widget is put under a scope
  }
  updating_ = true;
  if (!attached_) {
    // Set before the call, so attachedToScope() is not repeated even when it throws.
    attached_ = true;
    try {
      attachedToScope();
    } catch (const std::exception& e) {
      qWarning() << "ConsumerWidget attach failed:" << e.what();
    }
  }
  for (auto& [provider, w] : watched_) {
    w.used = false;
  }
  try {
    updateView();
  } catch (const std::exception& e) {
    qWarning() << "ConsumerWidget update failed:" << e.what();
  }
  // Drops what this run did not watch. If updateView() threw, only the watches reached before the
  // throw remain.
  std::erase_if(watched_, [](const auto& entry) { return !entry.second.used; });
  updating_ = false;
}

}  // namespace core::state
