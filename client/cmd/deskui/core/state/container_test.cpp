/*
 * Exercises a provider container with small real providers: lazy building, notification, scoping,
 * automatic disposal, families and build tokens. The shared providers stand at file scope, while
 * their state lives in a container, and the fixture gives each test a new one. Some provider
 * bodies count their runs in globals, so a test can tell a cached answer from a new build. Work
 * that is put off to the end of the turn happens when a test calls drainEvents().
 */
#include "core/state/state.h"

#include "core/async/event_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace core::state {
namespace {

using core::async::drainEvents;

// Globals outlive the container of a single test, so SetUp() zeroes all four; otherwise the
// expected counts would depend on test order.
int plainBuilds = 0;
int constantBuilds = 0;
int autoBuilds = 0;
int autoDisposals = 0;

inline const StateProvider<int> counterProvider([](auto&) { return 0; }, {.name = "counter"});
inline const Provider<int> doubledProvider(
    [](Ref& ref) {
      ++plainBuilds;
      return ref.watch(counterProvider) * 2;
    },
    {.name = "doubled"});
// Many counter values share one parity, so this provider can be rebuilt and still come out equal.
inline const Provider<int> parityProvider([](Ref& ref) { return ref.watch(counterProvider) % 2; });
// The value is the number of the build that made it: 1 from the first build, 2 after one
// invalidation.
inline const Provider<int> constantProvider([](Ref&) { return ++constantBuilds; });
inline const Provider<QString> nameProvider([](Ref&) { return QStringLiteral("default"); });
inline const Provider<QString> greetingProvider([](Ref& ref) { return "hi " + ref.watch(nameProvider); });
// Starts at 10, so a test that sets 11 or 12 can tell kept state from a fresh build.
inline const StateProvider<int> autoCounterProvider(
    [](Ref& ref) {
      ++autoBuilds;
      ref.onDispose([] { ++autoDisposals; });
      return 10;
    },
    {.name = "autoCounter", .autoDispose = true});

// Reports every publication as a change, even an equal one; ChangeNotifier below keeps the
// inherited policy for comparison.
class AlwaysNotifier final : public Notifier<int> {
 public:
  int build() override { return 0; }
  bool updateShouldNotify(const int&, const int&) const override { return true; }
  void publish(int v) { setState(v); }
};
class ChangeNotifier final : public Notifier<int> {
 public:
  int build() override { return 0; }
  void publish(int v) { setState(v); }
};
inline const NotifierProvider<AlwaysNotifier> alwaysProvider;
inline const NotifierProvider<ChangeNotifier> changeProvider;

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plainBuilds = constantBuilds = autoBuilds = autoDisposals = 0;
  }
  void set(int v) { c.read(counterProvider.notifier()).setState(v); }
  ProviderContainer c;
};

TEST_F(ContainerTest, RecomputesOnlyWhenWatchedValueChangesAndOnlyWhenRead) {
  struct Case {
    int set;
    int expectDoubled;
    int expectBuilds;
  };
  // This first read is build 1, which is why the table starts at 2. Setting 3 a second time
  // changes nothing, so the count stays at 2 until 4 arrives.
  EXPECT_EQ(c.read(doubledProvider), 0);
  for (const Case& k : {Case{3, 6, 2}, Case{3, 6, 2}, Case{4, 8, 3}}) {
    set(k.set);
    EXPECT_EQ(c.read(doubledProvider), k.expectDoubled) << k.set;
    EXPECT_EQ(plainBuilds, k.expectBuilds) << k.set;
  }
  set(5);
  set(6);
  EXPECT_EQ(plainBuilds, 3);  // nothing listens: no work until read
  // Two changes, 5 and then 6, cost one build: only the last value is computed, 6 * 2 = 12.
  EXPECT_EQ(c.read(doubledProvider), 12);
  EXPECT_EQ(plainBuilds, 4);
}

TEST_F(ContainerTest, ProviderWatchingNothingKeepsFirstAnswerUntilInvalidated) {
  EXPECT_EQ(c.read(constantProvider), 1);
  set(1);
  EXPECT_EQ(c.read(constantProvider), 1);
  c.invalidate(constantProvider);
  EXPECT_EQ(constantBuilds, 1);  // lazily, on the next read
  EXPECT_EQ(c.read(constantProvider), 2);
  // refresh() invalidates and reads in one step, so this is the third build.
  EXPECT_EQ(c.refresh(constantProvider), 3);
}

TEST_F(ContainerTest, ListenGivesPreviousAndNextAndEqualValuesNotifyNobody) {
  std::vector<std::pair<int, int>> seen;  // -1 for "no previous"
  auto sub = c.listen(
      counterProvider, [&](const int* prev, const int& next) { seen.emplace_back(prev ? *prev : -1, next); },
      {.fireImmediately = true});
  set(1);
  set(1);
  set(2);
  // The first pair comes from fireImmediately, which has no previous value. The repeated set(1)
  // adds no pair, so 1 is followed directly by 2.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{-1, 0}, {0, 1}, {1, 2}}));
  sub.close();
  set(3);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ContainerTest, NotifierPolicyDecidesWhetherEqualPublicationsNotify) {
  // The two providers have different types, so each case wraps its publish and listen calls in
  // functions of one common type.
  struct Case {
    const char* name;
    std::function<void(int)> publish;
    std::function<ProviderSubscription(int&)> listen;
    int expected;
  };
  const std::vector<Case> cases = {
      {"always", [&](int v) { c.read(alwaysProvider.notifier()).publish(v); },
       [&](int& n) { return c.listen(alwaysProvider, [&n](const int&) { ++n; }); }, 3},
      {"changed", [&](int v) { c.read(changeProvider.notifier()).publish(v); },
       [&](int& n) { return c.listen(changeProvider, [&n](const int&) { ++n; }); }, 1},
  };
  for (const auto& k : cases) {
    // The listener writes to this variable by reference, so it is declared before the subscription
    // and outlives it.
    int notified = 0;
    auto sub = k.listen(notified);
    k.publish(5);
    k.publish(5);
    k.publish(5);
    // Both notifiers start at 0. Publishing 5 three times is one real change, 0 to 5, and two
    // equal ones: the first policy reports 3, the second 1.
    EXPECT_EQ(notified, k.expected) << k.name;
  }
  EXPECT_EQ(c.read(changeProvider), 5);
}

TEST_F(ContainerTest, DependentListenersAreCoalescedToOneFlushPerTurn) {
  std::vector<int> seen;
  auto sub = c.listen(doubledProvider, [&](const int& v) { seen.push_back(v); });
  set(1);
  set(2);
  set(3);
  EXPECT_TRUE(seen.empty());  // computed dependents settle in the turn's flush
  drainEvents();
  // The three sets leave the counter at 3, and one rebuild in the flush gives 3 * 2 = 6; 2 and 4
  // are never computed.
  EXPECT_EQ(seen, (std::vector<int>{6}));

  // The counter still holds 3, so parity begins at 3 % 2 = 1. Setting 5 rebuilds it to 1 again,
  // and an equal result does not reach the listener.
  int parityChanges = 0;
  auto paritySub = c.listen(parityProvider, [&](const int&) { ++parityChanges; });
  set(5);  // parity stays 1: no notification
  drainEvents();
  EXPECT_EQ(parityChanges, 0);
}

TEST_F(ContainerTest, AutoDisposeHappensInALaterTurnOnceNothingObservesIt) {
  {
    // The subscription closes at the end of this block, which leaves the provider without
    // observers and queues the disposal check.
    auto sub = c.listen(autoCounterProvider, [](const int&) {});
    c.read(autoCounterProvider.notifier()).setState(11);
    drainEvents();
    EXPECT_TRUE(c.exists(autoCounterProvider));
  }
  EXPECT_TRUE(c.exists(autoCounterProvider));  // not before the turn ends
  drainEvents();
  EXPECT_FALSE(c.exists(autoCounterProvider));
  EXPECT_EQ(autoDisposals, 1);
  EXPECT_EQ(c.read(autoCounterProvider), 10);  // fresh state
  // One build before the disposal and one for the read above. That read leaves the new instance
  // unobserved, but the listen below begins before the turn ends and so keeps it.
  EXPECT_EQ(autoBuilds, 2);

  // Unsubscribing and subscribing again in the same turn keeps the state.
  auto a = c.listen(autoCounterProvider, [](const int&) {});
  c.read(autoCounterProvider.notifier()).setState(12);
  a.close();
  // The check queued by a.close() runs only in drainEvents() and by then finds this listener, so
  // the 12 survives.
  auto b = c.listen(autoCounterProvider, [](const int&) {});
  drainEvents();
  EXPECT_EQ(c.read(autoCounterProvider), 12);

  // Keep-alive providers stay without observers.
  c.read(doubledProvider);
  drainEvents();
  EXPECT_TRUE(c.exists(doubledProvider));
}

TEST_F(ContainerTest, OnDisposeRunsOnRebuildAndWithTheContainer) {
  int disposed = 0;
  // Each build registers its own callback, and the callback runs once, when that build ends.
  Provider<int> tracked([&](Ref& ref) {
    ref.onDispose([&] { ++disposed; });
    return ref.watch(counterProvider);
  });
  {
    ProviderContainer local;
    local.read(tracked);
    local.read(counterProvider.notifier()).setState(1);
    local.read(tracked);
    // The second read rebuilds, which ends the first build. The second build ends with the
    // container, giving 2 after the block.
    EXPECT_EQ(disposed, 1);
  }
  EXPECT_EQ(disposed, 2);
}

TEST_F(ContainerTest, OverridesAndScopesReinstantiateOnlyDependents) {
  ProviderContainer root({nameProvider.overrideWithValue("root")});
  EXPECT_EQ(root.read(greetingProvider), "hi root");

  // Overriding the name here gives the scope its own greeting, because that provider watches the
  // name. The counter and its double use nothing overridden and stay in the root.
  ProviderContainer scope(root, {nameProvider.overrideWithValue("scoped")});
  struct Case {
    const char* what;
    ProviderContainer* from;
    QString expected;
  };
  for (const auto& k : {Case{"scope", &scope, "hi scoped"}, Case{"root", &root, "hi root"}}) {
    EXPECT_EQ(k.from->read(greetingProvider), k.expected) << k.what;
  }

  // Providers that use nothing overridden are shared: state set through the scope is seen by the root.
  scope.read(counterProvider.notifier()).setState(7);
  EXPECT_EQ(root.read(counterProvider), 7);
  EXPECT_EQ(scope.read(doubledProvider), 14);
  root.read(counterProvider.notifier()).setState(8);
  EXPECT_EQ(scope.read(doubledProvider), 16);
  // The builds are the one for 14, asked through the scope, and the one for 16 after the root's
  // change; a separate copy in the scope would add more.
  EXPECT_EQ(plainBuilds, 2);  // one shared instance
}

TEST_F(ContainerTest, ScopedLookupOfAProviderFirstBuiltInTheParent) {
  ProviderContainer root;
  // Building in the root first matters: the scope then meets an existing greeting and must see
  // that it rests on a provider overridden in the scope, instead of sharing it.
  EXPECT_EQ(root.read(greetingProvider), "hi default");
  ProviderContainer scope(root, {nameProvider.overrideWithValue("scoped")});
  EXPECT_EQ(scope.read(greetingProvider), "hi scoped");
  EXPECT_EQ(root.read(greetingProvider), "hi default");
}

// A family key with two parts. Equality covers both, so {"a", 1} and {"a", 2} name different
// providers.
struct Key {
  QString name;
  int n = 0;
  bool operator==(const Key&) const = default;
};
}  // namespace
}  // namespace core::state

// A std template cannot be specialized from inside core::state, so the namespaces close here and
// reopen below. The specialization has to come before the first use of the hash for this key.
template <>
struct std::hash<core::state::Key> {
  // Uses the same two members as operator==, so equal keys hash alike. Unequal keys may still
  // collide, and equality then separates them.
  std::size_t operator()(const core::state::Key& k) const { return qHash(k.name) ^ std::size_t(k.n); }
};

namespace core::state {
namespace {

inline const Family<StateProvider<QString>, Key> keyedProvider(
    [](Ref&, const Key& k) { return k.name + QString::number(k.n); }, {.name = "keyed"});
inline const Family<Provider<int>, int> squareProvider([](Ref& ref, const int& k) {
  return k * k + ref.watch(counterProvider);
});

TEST_F(ContainerTest, FamiliesGiveOneProviderAndStatePerKey) {
  // Addresses are compared because the container finds state by the provider's address: an equal
  // key has to lead to the same object, or its state would be lost.
  EXPECT_EQ(&keyedProvider({"a", 1}), &keyedProvider({"a", 1}));
  EXPECT_NE(&keyedProvider({"a", 1}), &keyedProvider({"a", 2}));
  c.read(keyedProvider({"a", 1}).notifier()).setState("changed");
  EXPECT_EQ(c.read(keyedProvider({"a", 1})), "changed");
  EXPECT_EQ(c.read(keyedProvider({"a", 2})), "a2");
  EXPECT_EQ(c.read(squareProvider(3)), 9);
  set(1);
  // The member for 3 watches the counter like any provider: 9 + 0 before the set, 9 + 1 after it.
  EXPECT_EQ(c.read(squareProvider(3)), 10);
  c.invalidateFamily(keyedProvider.id());
  // Invalidation drops the state set by hand, so the body runs again and gives "a" followed by 1.
  EXPECT_EQ(c.read(keyedProvider({"a", 1})), "a1");
}

TEST_F(ContainerTest, FailuresAndCyclesSurfaceOnRead) {
  Provider<int> failing([](Ref&) -> int { throw std::runtime_error("broken"); });
  EXPECT_THROW(c.read(failing), std::runtime_error);

  // Each body refers to the other provider, so both capture the struct by reference and follow the
  // pointers only when run, after both have been assigned.
  struct Cycle {
    std::unique_ptr<Provider<int>> a;
    std::unique_ptr<Provider<int>> b;
  } cycle;
  cycle.a = std::make_unique<Provider<int>>([&](Ref& ref) { return ref.watch(*cycle.b); });
  cycle.b = std::make_unique<Provider<int>>([&](Ref& ref) { return ref.watch(*cycle.a) + 1; });
  EXPECT_THROW(c.read(*cycle.a), CircularDependencyError);
}

TEST_F(ContainerTest, ListenInsideABodyEndsWithItsBuild) {
  std::vector<int> heard;
  StateProvider<int> trigger([](auto&) { return 0; });
  Provider<int> follower([&](Ref& ref) {
    // Packs two facts into one number: the tens are the new value, and a final 1 says there was a
    // previous one. A change from 0 to 1 is therefore 11.
    ref.listen(counterProvider, [&](const int* prev, const int& next) { heard.push_back(next * 10 + (prev ? 1 : 0)); });
    return ref.watch(trigger);
  });
  EXPECT_EQ(c.read(follower), 0);
  set(1);
  EXPECT_EQ(heard, (std::vector<int>{11}));
  c.read(trigger.notifier()).setState(1);
  EXPECT_EQ(c.read(follower), 1);  // rebuilt: the old listen ended, a new one began
  set(2);
  // A single 21 shows that the first build's listener is gone; had it stayed, the change to 2
  // would be heard twice.
  EXPECT_EQ(heard, (std::vector<int>{11, 21}));
}

TEST_F(ContainerTest, BuildTokenTellsRebuiltFromDisposed) {
  BuildToken token;
  Provider<int> p(
      [&](Ref& ref) {
        token = ref.token();
        return ref.watch(counterProvider);
      },
      {.autoDispose = true});
  auto sub = c.listen(p, [](const int&) {});
  // A copy is taken because the next build overwrites token.
  auto first = token;
  EXPECT_TRUE(first.isCurrent());
  set(1);
  drainEvents();
  EXPECT_FALSE(first.isCurrent());
  // The rebuild advanced the generation but kept the instance, so the old token is alive though no
  // longer current.
  EXPECT_TRUE(first.isAlive());
  auto second = token;
  // Closing the only subscription lets the provider go in the next drain, after which even the
  // newest token is not alive.
  sub.close();
  drainEvents();
  EXPECT_FALSE(second.isAlive());
}

}  // namespace
}  // namespace core::state
