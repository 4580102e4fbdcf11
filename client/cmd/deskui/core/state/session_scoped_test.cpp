// Providers declared session-scoped: what each kind holds leaves with the session, signed out no
// body runs (a rebuild, an invalidation and a read included), the next sign-in reads anew, and
// what a method of the last session had on its way lands nowhere.

#include "core/state/state.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/stream.h"
#include "core/async/wait.h"
#include "core/state/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace core::state {
namespace {

const StateProvider<std::optional<SessionScope>> signedInAs(
    [](Ref&) { return std::optional<SessionScope>(SessionScope{1}); }, {.name = "signedInAs"});

std::optional<SessionScope> followSignedInAs(Ref& ref) { return ref.watch(signedInAs); }

const StateProvider<int> sourceProvider([](Ref&) { return 7; }, {.name = "source"});

int bodies = 0;

const Provider<int> computedHeld(
    [](Ref& ref) {
      ++bodies;
      return ref.watch(sourceProvider);
    },
    {.name = "computedHeld", .sessionScoped = true});

const FutureProvider<int> futureHeld(
    [](Ref& ref) -> QCoro::Task<int> {
      ++bodies;
      co_return ref.watch(sourceProvider);
    },
    {.name = "futureHeld", .sessionScoped = true});

async::BroadcastStream<int> heldEvents{async::Delivery::Sync};

const StreamProvider<int> streamHeld(
    [](Ref&) {
      ++bodies;
      return heldEvents.stream();
    },
    {.name = "streamHeld", .sessionScoped = true});

class HeldList final : public AsyncNotifier<int> {
 public:
  QCoro::Task<int> build() override {
    ++bodies;
    co_return ref().watch(sourceProvider);
  }
};
const AsyncNotifierProvider<HeldList> notifierHeld({.name = "notifierHeld", .sessionScoped = true});

const Family<FutureProvider<int>, int> familyHeld(
    [](Ref& ref, const int& key) -> QCoro::Task<int> {
      ++bodies;
      co_return ref.watch(sourceProvider) + key;
    },
    {.name = "familyHeld", .sessionScoped = true});

// One kind: what it shows now (0 for nothing), how a page follows it and asks it again, and
// whether a stream of it is still open.
struct HeldKind {
  const char* name;
  std::function<int(ProviderContainer&)> shown;
  std::function<ProviderSubscription(ProviderContainer&)> follow;
  std::function<void(ProviderContainer&)> again;
  std::function<bool()> streaming = [] { return false; };
};

void PrintTo(const HeldKind& kind, std::ostream* os) { *os << kind.name; }

template <class P>
int heldValueOf(ProviderContainer& c, const P& p) {
  return c.read(p).valueOrNone().value_or(0);
}

const HeldKind kHeldKinds[] = {
    {"Provider", [](ProviderContainer& c) { return c.read(computedHeld); },
     [](ProviderContainer& c) { return c.listen(computedHeld, [](int) {}); },
     [](ProviderContainer& c) { (void)c.refresh(computedHeld); }},
    {"FutureProvider", [](ProviderContainer& c) { return heldValueOf(c, futureHeld); },
     [](ProviderContainer& c) { return c.listen(futureHeld, [](const auto&) {}); },
     [](ProviderContainer& c) { (void)async::blockingWait(c.read(futureHeld.future())); }},
    {"StreamProvider",
     [](ProviderContainer& c) { return heldValueOf(c, streamHeld); },
     [](ProviderContainer& c) {
       auto sub = c.listen(streamHeld, [](const auto&) {});
       heldEvents.add(7);
       return sub;
     },
     [](ProviderContainer& c) { c.invalidate(streamHeld); }, [] { return heldEvents.hasListeners(); }},
    {"AsyncNotifierProvider", [](ProviderContainer& c) { return heldValueOf(c, notifierHeld); },
     [](ProviderContainer& c) { return c.listen(notifierHeld, [](const auto&) {}); },
     [](ProviderContainer& c) { c.invalidate(notifierHeld); }},
    {"Family", [](ProviderContainer& c) { return heldValueOf(c, familyHeld(1)); },
     [](ProviderContainer& c) { return c.listen(familyHeld(1), [](const auto&) {}); },
     [](ProviderContainer& c) { c.invalidateFamily(familyHeld.id()); }},
};

class SessionScopedBase : public ::testing::Test {
 protected:
  void SetUp() override { bodies = 0; }
  void session(std::optional<SessionScope> next) {
    c.read(signedInAs.notifier()).setState(next);
    c.flush();
    async::drainEvents();
  }
  ProviderContainer c{{sessionScopeProvider.overrideWith(followSignedInAs)}};
};

class SessionScoped : public SessionScopedBase, public ::testing::WithParamInterface<HeldKind> {};

using SessionScopedStream = SessionScopedBase;

TEST_P(SessionScoped, WhatItHeldLeavesWithTheSessionAndSignedOutNoBodyRuns) {
  const auto& kind = GetParam();
  auto followed = kind.follow(c);
  async::drainEvents();
  ASSERT_NE(kind.shown(c), 0) << "nothing was read signed in";
  const int read = bodies;

  session(std::nullopt);
  EXPECT_EQ(kind.shown(c), 0) << "the session's value stayed";
  EXPECT_FALSE(kind.streaming()) << "the stream stayed open";
  kind.again(c);
  c.read(sourceProvider.notifier()).setState(8);
  async::drainEvents();
  EXPECT_EQ(kind.shown(c), 0);
  EXPECT_EQ(bodies, read) << "a body ran signed out";

  session(SessionScope{2});
  (void)kind.shown(c);
  async::drainEvents();
  EXPECT_GT(bodies, read) << "the next sign-in read nothing";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SessionScoped, ::testing::ValuesIn(kHeldKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A new session's first load carries nothing before it as its previous value: neither the empty
// value held signed out (which a page would show as data) nor another account's.
TEST_F(SessionScopedStream, ANewSessionLoadsWithoutThePreviousValue) {
  auto followed = c.listen(streamHeld, [](const auto&) {});
  heldEvents.add(7);
  async::drainEvents();
  ASSERT_EQ(c.read(streamHeld).valueOrNone(), std::optional(7));

  session(std::nullopt);
  ASSERT_TRUE(c.read(streamHeld).hasValue()) << "signed out it holds the empty value";
  session(SessionScope{2});
  EXPECT_TRUE(c.read(streamHeld).isLoading());
  EXPECT_FALSE(c.read(streamHeld).hasValue()) << "the signed-out value stands as the session's";
  heldEvents.add(8);
  async::drainEvents();
  ASSERT_EQ(c.read(streamHeld).valueOrNone(), std::optional(8));

  session(SessionScope{3});
  EXPECT_FALSE(c.read(streamHeld).hasValue()) << "another account's value stands";
  // A reload within the session keeps what it showed.
  heldEvents.add(9);
  async::drainEvents();
  c.invalidate(streamHeld);
  c.flush();
  EXPECT_EQ(c.read(streamHeld).valueOrNone(), std::optional(9));
}

// A notifier of the session: its token ends with the session, so an answer of the last one lands
// nowhere; the hook drops what it kept, once per ended session (not on a sign-in from signed out);
// a state holder starts again from its body.
class Cases final : public Notifier<QStringList> {
 public:
  QStringList build() override { return {}; }
  void sessionEnded() override {
    ++ended;
    kept.clear();
  }
  QCoro::Task<> load(std::shared_ptr<async::Completer<QStringList>> answer) {
    if (!signedIn()) co_return;
    auto alive = token();
    const auto cases = co_await answer->future();
    if (!alive.isAlive()) co_return;
    kept = cases;
    setState(cases);
  }
  QStringList kept;
  int ended = 0;
};
const NotifierProvider<Cases> casesHeld({.name = "casesHeld", .sessionScoped = true});
const StateProvider<QString> pickHeld([](Ref&) { return QString(); }, {.name = "pickHeld", .sessionScoped = true});

TEST(SessionScopedNotifier, AnAnswerOfTheLastSessionLandsNowhereAndWhatItKeptLeaves) {
  ProviderContainer c({sessionScopeProvider.overrideWith(followSignedInAs)});
  const auto session = [&](std::optional<SessionScope> next) {
    c.read(signedInAs.notifier()).setState(next);
    c.flush();
  };
  auto followed = c.listen(casesHeld, [](const QStringList&) {});
  auto& cases = c.read(casesHeld.notifier());
  auto first = std::make_shared<async::Completer<QStringList>>();
  (void)cases.load(first);
  first->complete({QStringLiteral("c1")});
  async::drainEvents();
  ASSERT_EQ(c.read(casesHeld), QStringList{QStringLiteral("c1")});
  c.read(pickHeld.notifier()).setState(QStringLiteral("c1"));

  auto late = std::make_shared<async::Completer<QStringList>>();
  (void)cases.load(late);
  session(SessionScope{2});  // another account
  EXPECT_TRUE(c.read(casesHeld).isEmpty());
  EXPECT_TRUE(cases.kept.isEmpty());
  EXPECT_EQ(cases.ended, 1);
  EXPECT_TRUE(c.read(pickHeld).isEmpty());
  late->complete({QStringLiteral("c2")});
  async::drainEvents();
  EXPECT_TRUE(c.read(casesHeld).isEmpty()) << "the answer of the last session landed";

  session(std::nullopt);
  auto signedOut = std::make_shared<async::Completer<QStringList>>();
  (void)cases.load(signedOut);
  signedOut->complete({QStringLiteral("c3")});
  async::drainEvents();
  EXPECT_TRUE(c.read(casesHeld).isEmpty()) << "called while signed out";
  session(SessionScope{3});
  EXPECT_EQ(cases.ended, 2) << "a sign-in from signed out ends no session";
}

}  // namespace
}  // namespace core::state
