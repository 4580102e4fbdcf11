/*
 * Exercises ConsumerWidget against real containers, with drainEvents() standing for the later
 * turns in which updates run. SumView records its update count, the computed sum and each change
 * it hears, so coalesced watching can be told apart from immediate listening. The tests cover
 * dropped watches, scope lookup and a container that dies before its widget.
 */
#include "core/state/consumer.h"

#include "core/async/event_loop.h"
#include "core/state/state.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace core::state {
namespace {

using core::async::drainEvents;

inline const StateProvider<int> aProvider([](auto&) { return 1; });
inline const StateProvider<int> bProvider([](auto&) { return 2; });
inline const StateProvider<bool> showBProvider([](auto&) { return true; });
inline const StateProvider<int> optionalProvider([](auto&) { return 0; }, {.autoDispose = true});
inline const Provider<QString> titleProvider([](Ref&) { return QStringLiteral("root"); });

class SumView final : public ConsumerWidget {
 public:
  using ConsumerWidget::ConsumerWidget;
  int updates = 0;
  int sum = 0;
  QString title;
  std::vector<int> heardA;

 protected:
  void attachedToScope() override {
    // Packs both values into one number: a change from 1 to 10 is recorded as 110, and one from 10
    // to 11 as 1011.
    listen(aProvider, [this](const int* prev, const int& next) { heardA.push_back(prev ? *prev * 100 + next : next); });
  }
  void updateView() override {
    ++updates;
    // With the flag false, neither bProvider nor optionalProvider is watched in that run, so both
    // subscriptions are dropped afterwards.
    sum = watch(aProvider) + (watch(showBProvider) ? watch(bProvider) + watch(optionalProvider) : 0);
    title = watch(titleProvider);
  }
};

TEST(ConsumerWidget, UpdatesOncePerTurnAndDropsWhatItNoLongerWatches) {
  // Declared before the window so that it is destroyed after it, while the widgets below can still
  // unsubscribe.
  ProviderContainer root;
  QWidget window;
  attachScope(window, root);
  auto* view = new SumView(&window);
  EXPECT_EQ(view->updates, 0);  // first update in a later turn
  drainEvents();
  EXPECT_EQ(view->updates, 1);
  EXPECT_EQ(view->sum, 3);

  // Three changes in one turn must give a single update, with the sum 11 + 20 + 0 = 31.
  root.read(aProvider.notifier()).setState(10);
  root.read(bProvider.notifier()).setState(20);
  root.read(aProvider.notifier()).setState(11);
  drainEvents();
  EXPECT_EQ(view->updates, 2);
  EXPECT_EQ(view->sum, 31);
  EXPECT_EQ(view->heardA, (std::vector<int>{110, 1011}));  // listen hears every change

  root.read(showBProvider.notifier()).setState(false);
  drainEvents();
  EXPECT_EQ(view->sum, 11);
  EXPECT_FALSE(root.exists(optionalProvider));  // unwatched auto-dispose provider went
  const int before = view->updates;
  // The listener on aProvider stays, but bProvider now has no link to the view, so the count must
  // not move.
  root.read(bProvider.notifier()).setState(99);
  drainEvents();
  EXPECT_EQ(view->updates, before);  // no longer watched

  delete view;
  root.read(aProvider.notifier()).setState(12);
  drainEvents();  // no access to the destroyed view
}

TEST(ConsumerWidget, FindsNearestScopeAndWaitsForOne) {
  EXPECT_EQ(findScope(nullptr), nullptr);
  ProviderContainer root;
  QWidget window;
  attachScope(window, root);

  auto* orphan = new SumView();
  drainEvents();
  EXPECT_EQ(orphan->updates, 0);  // no scope, no update
  EXPECT_EQ(orphan->scope(), nullptr);

  auto* scope = new ProviderScope(root, {titleProvider.overrideWithValue("scoped")}, &window);
  // Adding the widget to the layout gives it a new parent, and that event schedules the update it
  // could not run before.
  scope->setContent(orphan);
  drainEvents();
  EXPECT_EQ(orphan->scope(), &scope->container());
  EXPECT_EQ(orphan->title, "scoped");
  // The inner scope is anchored on its own widget, so the window above it still resolves to root.
  EXPECT_EQ(findScope(&window), &root);

  auto* outside = new SumView(&window);
  drainEvents();
  EXPECT_EQ(outside->title, "root");

  // Shared state: set through the root, seen inside the scope.
  root.read(aProvider.notifier()).setState(5);
  drainEvents();
  // The scope overrides only the title, so aProvider is still shared: 5 + 2 + 0 = 7.
  EXPECT_EQ(orphan->sum, 7);
  delete scope;  // its container and everything under it go together
  drainEvents();
}

TEST(ConsumerWidget, DestroyedContainerIsNoLongerFound) {
  QWidget window;
  {
    ProviderContainer shortLived;
    attachScope(window, shortLived);
    EXPECT_EQ(findScope(&window), &shortLived);
  }
  // The anchor is still on the window here; the lookup skips it because the container's liveness
  // has expired.
  EXPECT_EQ(findScope(&window), nullptr);
}

}  // namespace
}  // namespace core::state
