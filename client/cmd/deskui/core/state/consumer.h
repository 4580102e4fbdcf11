#pragma once

// Widgets that show provider state, and how widgets find their container.
//
//   class CounterLabel final : public core::state::ConsumerWidget {
//    public:
//     explicit CounterLabel(QWidget* parent = nullptr) : ConsumerWidget(parent) { ... }
//    protected:
//     void updateView() override { label_->setText(QString::number(watch(counterProvider))); }
//   };
//
// updateView() runs in a later turn once the widget has a scope, and again once per
// event-loop turn in which anything it watched changed (changes are coalesced).
// Providers it stopped watching in its last update are unsubscribed. Use read() in
// callbacks, listen() in attachedToScope(). A failure thrown inside updateView()
// is logged, never passed to the event loop.

#include "core/state/container.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <unordered_map>
#include <vector>

namespace core::state {

// Makes container the scope of widget and all widgets below it (until another scope).
// The container should outlive the widget; a destroyed one is no longer found.
void attachScope(QWidget& widget, ProviderContainer& container);
void detachScope(QWidget& widget);
// The nearest scope at or above widget, or null when there is none.
[[nodiscard]] ProviderContainer* findScope(const QWidget* widget);

// A widget that owns a child container of `parent` with overrides; the widgets
// below it see the overridden providers.
class ProviderScope final : public QWidget {
 public:
  ProviderScope(ProviderContainer& parent, std::vector<Override> overrides, QWidget* parentWidget = nullptr);
  ~ProviderScope() override;
  [[nodiscard]] ProviderContainer& container() { return *container_; }
  // Puts content into this scope, filling it.
  void setContent(QWidget* content);

 private:
  std::unique_ptr<ProviderContainer> container_;
};

class ConsumerWidget : public QWidget {
 public:
  explicit ConsumerWidget(QWidget* parent = nullptr);
  ~ConsumerWidget() override;

  // Runs updateView() in a later turn; several requests in one turn run it once.
  void scheduleUpdate();
  // The container found for this widget (null until it is inside a scope).
  [[nodiscard]] ProviderContainer* scope() const;

 protected:
  virtual void updateView() = 0;
  // Called once, when the widget first finds its scope, before the first updateView().
  virtual void attachedToScope() {}

  // Inside updateView(): the value, with an update whenever it changes.
  template <detail::Watchable P>
  typename P::Value watch(const P& provider) {
    auto& e = watchElement(provider);
    e.flush();
    return static_cast<typename P::Element&>(e).value();
  }
  // The value without subscribing (callbacks).
  template <detail::Watchable P>
  typename P::Value read(const P& provider) {
    return requireScope().read(provider);
  }
  template <class P>
  typename P::NotifierType& read(const NotifierOf<P>& n) {
    return requireScope().read(n);
  }
  template <class P>
  QCoro::Task<typename P::Data> read(const FutureOf<P>& f) {
    return requireScope().read(f);
  }
  // Follows changes for the life of this widget; the provider counts as shown while the widget is.
  template <detail::Watchable P, class F>
  void listen(const P& provider, F f, ListenOptions options = {}) {
    options.shownWhile = shown_;
    subscriptions_.push_back(requireScope().listen(provider, std::move(f), options));
  }

  bool event(QEvent* event) override;

 private:
  struct Watched {
    std::weak_ptr<detail::ElementBase> element;
    ProviderSubscription subscription;
    bool used = true;
  };
  ProviderContainer& requireScope() const;
  detail::ElementBase& watchElement(const ProviderBase& provider);
  void runUpdate();
  // The widget was shown or hidden: what it watches and listens to works out again whether it shows.
  void shownChanged();

  std::unordered_map<const ProviderBase*, Watched> watched_;
  std::vector<ProviderSubscription> subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Whether the widget is visible, as its listeners tell their providers.
  std::shared_ptr<bool> shown_ = std::make_shared<bool>(false);
  bool updateScheduled_ = false;
  bool attached_ = false;
  bool updating_ = false;
};

// Thrown by ConsumerWidget's watch/read/listen when the widget is in no scope.
class NoScopeError final : public std::logic_error {
 public:
  NoScopeError() : std::logic_error("widget is not inside a provider scope") {}
};

}  // namespace core::state
