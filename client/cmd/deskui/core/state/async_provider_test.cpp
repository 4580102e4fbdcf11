#include "core/state/state.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace core::state {
namespace {

using namespace std::chrono_literals;
using core::async::delay;
using core::async::drainEvents;
using Kind = AsyncValue<int>::Kind;

inline const StateProvider<int> inputProvider([](auto&) { return 1; });

int loads = 0;
inline const FutureProvider<int> slowTimesTenProvider(
    [](Ref& ref) -> QCoro::Task<int> {
      const int input = ref.watch(inputProvider);
      ++loads;
      co_await delay(100ms);
      if (input < 0) {
        throw std::runtime_error("negative");
      }
      co_return input * 10;
    },
    {.name = "slowTimesTen"});

// Awaits another provider's value; rebuilds only when that one computes anew.
inline const FutureProvider<QString> labelProvider([](Ref& ref) -> QCoro::Task<QString> {
  const int v = co_await ref.watch(slowTimesTenProvider.future());
  co_return QStringLiteral("value %1").arg(v);
});

TEST(AsyncValue, WhenShowsPreviousOutcomeOnRefreshAndLoadingOnReloadOrRetry) {
  const auto data = AsyncValue<int>::data(7);
  const auto failure = AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("x")), "ctx");
  struct Case {
    const char* name;
    AsyncValue<int> value;
    const char* shown;
    bool hasValue;
    bool hasError;
  };
  const std::vector<Case> cases = {
      {"fresh", AsyncValue<int>::loading(), "loading", false, false},
      {"data", data, "data", true, false},
      {"error", failure, "error", false, true},
      {"reload after data", AsyncValue<int>::loading().copyWithPrevious(data, false), "loading", true, false},
      {"refresh after data", AsyncValue<int>::loading().copyWithPrevious(data, true), "data", true, false},
      {"refresh after error", AsyncValue<int>::loading().copyWithPrevious(failure, true), "error", false, true},
      {"retry pending", data.retrying(*failure.error()), "loading", true, true},
      {"error keeps value", failure.withPreviousValue(data), "error", true, true},
  };
  for (const auto& k : cases) {
    const QString shown = k.value.when([](const int&) { return QStringLiteral("data"); },
                                       [](const AsyncError&) { return QStringLiteral("error"); },
                                       [] { return QStringLiteral("loading"); });
    EXPECT_EQ(shown, k.shown) << k.name;
    EXPECT_EQ(k.value.hasValue(), k.hasValue) << k.name;
    EXPECT_EQ(k.value.hasError(), k.hasError) << k.name;
  }
  EXPECT_EQ(failure.error()->context, "ctx");
  EXPECT_THROW((void)AsyncValue<int>::loading().requireValue(), NoValueError);
  EXPECT_EQ(AsyncValue<int>::loading().copyWithPrevious(data, true).requireValue(), 7);
}

class AsyncProviderTest : public ::testing::Test {
 protected:
  void SetUp() override { loads = 0; }
  void set(int v) { c.read(inputProvider.notifier()).setState(v); }
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use{fake};
  ProviderContainer c;
};

TEST_F(AsyncProviderTest, LoadingDataReloadRefreshAndError) {
  std::vector<AsyncValue<int>> seen;
  auto sub = c.listen(slowTimesTenProvider, [&](const AsyncValue<int>& v) { seen.push_back(v); },
                      {.fireImmediately = true});
  fake.advance(100ms);
  set(2);
  drainEvents();
  const AsyncValue<int> reloading = c.read(slowTimesTenProvider);
  fake.advance(100ms);
  c.invalidate(slowTimesTenProvider);
  drainEvents();
  const AsyncValue<int> refreshing = c.read(slowTimesTenProvider);
  fake.advance(100ms);
  set(-1);
  fake.advance(100ms);

  struct Expect {
    Kind kind;
    bool loading;
    std::optional<int> value;
  };
  const std::vector<Expect> expected = {
      {Kind::Loading, true, std::nullopt}, {Kind::Data, false, 10},   // first load
      {Kind::Loading, true, 10},           {Kind::Data, false, 20},   // reload: loading kind, value kept
      {Kind::Data, true, 20},              {Kind::Data, false, 20},   // refresh: previous stays visible
      {Kind::Loading, true, 20},           {Kind::Error, false, 20},  // failure keeps the previous value
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].kind(), expected[i].kind) << i;
    EXPECT_EQ(seen[i].isLoading(), expected[i].loading) << i;
    EXPECT_EQ(seen[i].valueOrNone(), expected[i].value) << i;
  }
  EXPECT_TRUE(reloading.isReloading());
  EXPECT_TRUE(refreshing.isRefreshing());
  const auto& err = seen.back().error();
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message(), "negative");
  EXPECT_NE(err->as<std::runtime_error>(), nullptr);
  EXPECT_TRUE(err->context.contains("slowTimesTen"));
  EXPECT_THROW((void)seen.back().requireValue(), std::runtime_error);
}

TEST_F(AsyncProviderTest, OutcomeOfASupersededBuildIsDropped) {
  auto sub = c.listen(slowTimesTenProvider, [](const AsyncValue<int>&) {});
  fake.advance(50ms);
  set(3);  // the first build is still waiting
  drainEvents();
  fake.advance(50ms);  // first build finishes: dropped
  EXPECT_TRUE(c.read(slowTimesTenProvider).isLoading());
  fake.advance(50ms);
  EXPECT_EQ(c.read(slowTimesTenProvider).valueOrNone(), 30);
  EXPECT_EQ(loads, 2);
}

TEST_F(AsyncProviderTest, AwaitingAnotherProvidersFuture) {
  auto label = c.read(labelProvider.future());
  auto direct = c.read(slowTimesTenProvider.future());
  EXPECT_TRUE(c.read(labelProvider).isLoading());
  fake.advance(100ms);
  EXPECT_EQ(core::async::blockingWait(label), "value 10");
  EXPECT_EQ(core::async::blockingWait(direct), 10);

  auto sub = c.listen(labelProvider, [](const AsyncValue<QString>&) {});
  set(4);
  drainEvents();
  EXPECT_TRUE(c.read(labelProvider).isLoading());  // rebuilt because the awaited one computes anew
  fake.advance(100ms);
  EXPECT_EQ(c.read(labelProvider).valueOrNone(), "value 40");
  EXPECT_EQ(loads, 2);

  set(-5);
  drainEvents();
  auto failing = c.read(slowTimesTenProvider.future());
  fake.advance(100ms);
  EXPECT_THROW(core::async::blockingWait(failing), std::runtime_error);
  EXPECT_TRUE(c.read(labelProvider).hasError());
}

int attempts = 0;
int succeedOnAttempt = 0;
inline const FutureProvider<int> flakyProvider(
    [](Ref&) -> QCoro::Task<int> {
      ++attempts;
      co_await delay(10ms);
      if (attempts != succeedOnAttempt) {
        throw std::runtime_error("attempt " + std::to_string(attempts));
      }
      co_return attempts;
    },
    {.name = "flaky", .retry = RetryPolicy::standard()});
inline const FutureProvider<int> misuseProvider(
    [](Ref&) -> QCoro::Task<int> {
      ++attempts;
      co_await delay(10ms);
      throw std::logic_error("gRPC service unavailable");
    },
    {.retry = RetryPolicy::standard()});

TEST_F(AsyncProviderTest, AutomaticRetryFollowsTheBackOffAndShowsOnlyTheLastFailure) {
  struct Case {
    int succeedOn;
    std::vector<qint64> attemptTimes;
    bool endsWithData;
  };
  // Attempts at 0; then each 10 ms run plus 200, 400, 800, 1600, 3200, 6400, 6400... ms waits.
  const std::vector<Case> cases = {
      {3, {0, 210, 620}, true},
      {0, {0, 210, 620, 1430, 3040, 6250, 12660, 19070, 25480, 31890, 38300}, false},
  };
  for (const auto& k : cases) {
    attempts = 0;
    succeedOnAttempt = k.succeedOn;
    ProviderContainer local;
    std::vector<qint64> attemptTimes;
    int errorsSeen = 0;
    const auto start = fake.elapsed();
    auto sub = local.listen(flakyProvider, [&](const AsyncValue<int>& v) {
      if (v.kind() == Kind::Error) {
        ++errorsSeen;
      }
    });
    int lastAttempts = 0;
    for (int step = 0; step < 5000; ++step) {
      if (attempts != lastAttempts) {
        lastAttempts = attempts;
        attemptTimes.push_back((fake.elapsed() - start).count());
      }
      const auto v = local.read(flakyProvider);
      if (!v.isLoading()) {
        break;
      }
      if (attempts > 1) {
        EXPECT_TRUE(v.hasError());  // loading with the failure attached
      }
      fake.advance(10ms);
    }
    EXPECT_EQ(attemptTimes, k.attemptTimes) << k.succeedOn;
    EXPECT_EQ(local.read(flakyProvider).hasValue(), k.endsWithData);
    EXPECT_EQ(errorsSeen, k.endsWithData ? 0 : 1);
  }

  attempts = 0;
  auto sub = c.listen(misuseProvider, [](const AsyncValue<int>&) {});
  fake.advance(10s);
  EXPECT_EQ(attempts, 1);  // programming errors are not retried
  EXPECT_EQ(c.read(misuseProvider).kind(), Kind::Error);
}

std::exception_ptr givenUp;
inline const FutureProvider<int> givenUpProvider(
    [](Ref&) -> QCoro::Task<int> {
      ++attempts;
      co_await delay(10ms);
      std::rethrow_exception(givenUp);
    },
    {.retry = RetryPolicy::standard()});

// A listing or a stream that was given up is not asked again: a retry would only repeat the
// pages or the reopens that were refused.
TEST_F(AsyncProviderTest, AListingOrStreamThatWasGivenUpIsNotRetried) {
  const std::exception_ptr failures[] = {
      std::make_exception_ptr(core::paging::PagingFailure(core::paging::PagingFailureCause::repeatedToken, "l", 100)),
      std::make_exception_ptr(core::paging::ReopenFailure(core::paging::ReopenCause::failed, "s", 5)),
      std::make_exception_ptr(core::paging::StreamEnded("s", false)),
  };
  for (const auto& failure : failures) {
    givenUp = failure;
    attempts = 0;
    ProviderContainer local;
    auto sub = local.listen(givenUpProvider, [](const AsyncValue<int>&) {});
    fake.advance(60s);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(local.read(givenUpProvider).kind(), Kind::Error);
    EXPECT_FALSE(local.read(givenUpProvider).isLoading());
  }
}

class ListNotifier final : public AsyncNotifier<QStringList> {
 public:
  QCoro::Task<QStringList> build() override {
    co_await delay(10ms);
    co_return QStringList{"a"};
  }
  QCoro::Task<void> add(QString item, bool fail) {
    auto alive = token();
    const auto previous = state();
    setState(AsyncValue<QStringList>::loading().copyWithPrevious(previous, true));
    // Named: the coroutine reads its captures from the lambda object, which must outlive it.
    auto work = core::async::bindFrame(
        [](auto previous, auto item, auto fail) -> QCoro::Task<QStringList> {
          co_await delay(10ms);
          if (fail) {
            throw std::runtime_error("add failed");
          }
          auto list = previous.valueOrNone().value_or(QStringList{});
          list.append(item);
          co_return list;
        },
        previous, item, fail);
    auto next = co_await guard<QStringList>(work);
    if (!alive.isAlive()) {
      co_return;
    }
    setState(next);
  }
};
inline const AsyncNotifierProvider<ListNotifier> listProvider({.autoDispose = true});

TEST_F(AsyncProviderTest, AsyncNotifierBuildMethodsAndGuard) {
  auto sub = c.listen(listProvider, [](const AsyncValue<QStringList>&) {});
  auto first = c.read(listProvider.future());
  fake.advance(10ms);
  EXPECT_EQ(core::async::blockingWait(first), QStringList{"a"});

  auto added = c.read(listProvider.notifier()).add("b", false);
  EXPECT_TRUE(c.read(listProvider).isRefreshing());
  fake.advance(10ms);
  EXPECT_TRUE(added.isReady());
  EXPECT_EQ(c.read(listProvider).valueOrNone(), (QStringList{"a", "b"}));

  auto failed = c.read(listProvider.notifier()).add("c", true);
  fake.advance(10ms);
  EXPECT_EQ(c.read(listProvider).kind(), AsyncValue<QStringList>::Kind::Error);
  EXPECT_EQ(c.read(listProvider).error()->message(), "add failed");

  // Disposed while a method waits: the continuation sees it and stops.
  auto pending = c.read(listProvider.notifier()).add("d", false);
  sub.close();
  drainEvents();
  EXPECT_FALSE(c.exists(listProvider));
  fake.advance(10ms);
  EXPECT_TRUE(pending.isReady());
}

TEST_F(AsyncProviderTest, AwaitingKeepsAnAutoDisposeProviderAliveAndDisposalFailsWaiters) {
  FutureProvider<int> autoProvider(
      [](Ref&) -> QCoro::Task<int> {
        co_await delay(1s);
        co_return 5;
      },
      {.autoDispose = true});
  auto waiting = c.read(autoProvider.future());
  drainEvents();
  EXPECT_TRUE(c.exists(autoProvider));
  fake.advance(1s);
  EXPECT_EQ(core::async::blockingWait(waiting), 5);
  drainEvents();
  EXPECT_FALSE(c.exists(autoProvider));

  QCoro::Task<int> orphan;
  {
    ProviderContainer local;
    orphan = local.read(autoProvider.future());
  }
  EXPECT_THROW(core::async::blockingWait(orphan), ProviderDisposedError);
}

TEST_F(AsyncProviderTest, StreamProviderFollowsEventsKeepsLastValueAndResubscribesOnRebuild) {
  core::async::BroadcastStream<int> even;
  core::async::BroadcastStream<int> odd;
  int subscriptions = 0;
  StreamProvider<int> streamProvider([&](Ref& ref) {
    ++subscriptions;
    return ref.watch(inputProvider) % 2 == 0 ? even.stream() : odd.stream();
  });
  auto sub = c.listen(streamProvider, [](const AsyncValue<int>&) {});
  EXPECT_TRUE(c.read(streamProvider).isLoading());
  odd.add(1);
  drainEvents();
  EXPECT_EQ(c.read(streamProvider).valueOrNone(), 1);
  odd.addError(std::make_exception_ptr(std::runtime_error("stream failed")));
  drainEvents();
  EXPECT_TRUE(c.read(streamProvider).hasError());
  odd.add(3);
  odd.close();
  drainEvents();
  EXPECT_EQ(c.read(streamProvider).valueOrNone(), 3);
  EXPECT_FALSE(c.read(streamProvider).isLoading());

  set(2);
  drainEvents();
  EXPECT_EQ(subscriptions, 2);
  EXPECT_TRUE(even.hasListeners());
  EXPECT_TRUE(c.read(streamProvider).isReloading());
  even.add(4);
  drainEvents();
  EXPECT_EQ(c.read(streamProvider).valueOrNone(), 4);
  sub.close();
}

// A stream that ends before its first event must not leave its readers loading for good, also when
// a rebuild's new stream is the one that ends; an end after an event keeps it, marked ended, and
// an end after an error keeps the error.
TEST_F(AsyncProviderTest, AStreamThatEndsBeforeItsFirstEventIsAnEndedErrorNotLoading) {
  core::async::BroadcastStream<int> first;
  core::async::BroadcastStream<int> second;
  StreamProvider<int> streamProvider(
      [&](Ref& ref) { return ref.watch(inputProvider) == 1 ? first.stream() : second.stream(); },
      {.name = "endingStream"});
  auto sub = c.listen(streamProvider, [](const AsyncValue<int>&) {});
  first.close();
  drainEvents();
  const auto atOnce = c.read(streamProvider);
  EXPECT_FALSE(atOnce.isLoading());
  ASSERT_TRUE(atOnce.hasError());
  ASSERT_NE(atOnce.error()->as<core::paging::StreamEnded>(), nullptr);
  EXPECT_FALSE(atOnce.error()->as<core::paging::StreamEnded>()->afterValues());

  set(2);
  drainEvents();
  second.add(5);
  drainEvents();
  EXPECT_FALSE(c.read(streamProvider).hasEnded());
  second.close();
  drainEvents();
  EXPECT_EQ(c.read(streamProvider).valueOrNone(), 5);
  EXPECT_FALSE(c.read(streamProvider).hasError());
  // An end after a value keeps it, marked ended so that no reader calls it live.
  EXPECT_TRUE(c.read(streamProvider).hasEnded());
  // The rebuild's stream (the closed first one) ends at once: the error keeps the last value.
  set(1);
  drainEvents();
  const auto reopened = c.read(streamProvider);
  EXPECT_FALSE(reopened.isLoading());
  EXPECT_TRUE(reopened.hasError());
  EXPECT_FALSE(reopened.hasEnded());
  EXPECT_EQ(reopened.valueOrNone(), 5);

  core::async::BroadcastStream<int> third;
  StreamProvider<int> failing([&](Ref&) { return third.stream(); });
  auto failingSub = c.listen(failing, [](const AsyncValue<int>&) {});
  third.addError(std::make_exception_ptr(std::runtime_error("cut")));
  third.close();
  drainEvents();
  ASSERT_TRUE(c.read(failing).hasError());
  EXPECT_EQ(c.read(failing).error()->as<core::paging::StreamEnded>(), nullptr);
  sub.close();
  failingSub.close();
}

// The shape of a start-up scope: a bootstrap value overridden in a child scope and
// asynchronous providers built on it.
inline const Provider<std::optional<QString>> bootstrapTextProvider([](Ref&) { return std::nullopt; });
inline const FutureProvider<QString> textProvider([](Ref& ref) -> QCoro::Task<QString> {
  const auto boot = ref.watch(bootstrapTextProvider);
  if (boot) {
    co_return *boot;
  }
  co_await delay(100ms);
  co_return QStringLiteral("loaded");
});

// Settles in the build that computes it; a second provider awaits it, a third reads that one.
inline const FutureProvider<bool> positiveInputProvider([](Ref& ref) -> QCoro::Task<bool> {
  co_return ref.watch(inputProvider) > 0;
});
inline const FutureProvider<bool> awaitsPositiveProvider([](Ref& ref) -> QCoro::Task<bool> {
  co_return co_await ref.watch(positiveInputProvider.future());
});
inline const Provider<bool> positiveFlagProvider(
    [](Ref& ref) { return ref.watch(awaitsPositiveProvider).valueOrNone().value_or(false); });

// A listener that reads, while told of a change, a provider that depends on the changed one finds
// it built, not building: the dependent computes, keeps its edge and follows every later change.
TEST_F(AsyncProviderTest, AListenerReadingADependentDuringTheChangeKeepsItFollowing) {
  std::vector<bool> flags;
  auto sub = c.listen(positiveInputProvider, [&](const AsyncValue<bool>&) {
    flags.push_back(c.read(positiveFlagProvider));
    EXPECT_FALSE(c.read(awaitsPositiveProvider).hasError());
  });
  EXPECT_TRUE(c.read(positiveFlagProvider));
  for (const int input : {0, 2, 0, 3}) {
    set(input);
    drainEvents();
  }
  EXPECT_EQ(flags, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(c.read(positiveFlagProvider));
}

TEST_F(AsyncProviderTest, ChildScopeOverrideReachesAsyncDependents) {
  ProviderContainer scope(c, {bootstrapTextProvider.overrideWithValue(QStringLiteral("boot"))});
  EXPECT_EQ(scope.read(textProvider).valueOrNone(), "boot");  // finished at once: no loading
  EXPECT_TRUE(c.read(textProvider).isLoading());
  fake.advance(100ms);
  EXPECT_EQ(c.read(textProvider).valueOrNone(), "loaded");
  EXPECT_EQ(scope.read(textProvider).valueOrNone(), "boot");
}

}  // namespace
}  // namespace core::state
