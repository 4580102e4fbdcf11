#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/connection/connection_providers.h"
#include "core/paging/reopen_policy.h"
#include "core/state/consumer.h"
#include "core/state/session.h"
#include "core/state/state.h"

#include <gtest/gtest.h>

#include <QStackedWidget>

#include <bit>
#include <memory>
#include <type_traits>
#include <vector>

namespace core::connection {
namespace {

using namespace std::chrono_literals;
using core::paging::ReopenCause;
using core::paging::ReopenFailure;

constexpr core::paging::ReopenSchedule kSchedule{
    .first = 100ms, .step = 100ms, .longest = 300ms, .maxReopens = 3, .cleanStretch = 10s};

// A watch whose row's end opened it again at once would open without end at one instant of the
// fake clock, and the test would hang in advance(): past a few opens at one instant the test's
// watch fails the test and stops itself.
struct OpensAtOneInstant {
  static constexpr int kMost = 20;
  std::chrono::milliseconds at{-1};
  int count = 0;
  [[nodiscard]] bool runaway(WatchReopener& reopener) {
    const auto now = core::async::elapsed();
    if (now != at) {
      at = now;
      count = 0;
    }
    if (++count <= kMost) return false;
    ADD_FAILURE() << "opened more than " << kMost << " times at " << now.count() << " ms: nothing paces it";
    reopener.stop();
    return true;
  }
};

// A watch whose every call fails at once unless told to stay open, as its owner reports it.
struct FailingWatch {
  FailingWatch() {
    reopener.setHooks({.open = [this](const StreamKey&) { open(); }, .back = [this] { ++backs; }});
    reopener.followReturns(returns.stream());
  }
  void open() {
    if (instant.runaway(reopener)) return;
    opens.push_back(core::async::elapsed());
    reopener.opened();
    if (staysOpen) return;
    if (auto end = reopener.reopen(ReopenCause::failed)) ends.push_back(end);
  }
  void returnOfTheNodeAgent() {
    returns.add(++returnCount);
    core::async::drainEvents();
  }

  core::async::BroadcastStream<std::uint64_t> returns{core::async::Delivery::Sync};
  std::uint64_t returnCount = 0;
  WatchReopener reopener{QStringLiteral("watch"), kSchedule};
  OpensAtOneInstant instant;
  bool staysOpen = false;
  std::vector<std::chrono::milliseconds> opens;
  std::vector<std::exception_ptr> ends;
  int backs = 0;
};

class WatchReopenerTest : public ::testing::Test {
 protected:
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
};

int reopensOf(const std::exception_ptr& end) {
  try {
    std::rethrow_exception(end);
  } catch (const ReopenFailure& failure) {
    return failure.reopens();
  } catch (...) {
    return -1;
  }
}

std::chrono::milliseconds retryOf(const std::exception_ptr& end) {
  try {
    std::rethrow_exception(end);
  } catch (const ReopenFailure& failure) {
    return failure.retryEvery();
  } catch (...) {
    return {};
  }
}

// Past the last step of its row a watch keeps trying at the row's longest wait, and says so once;
// a return opens it at once in a new row, and its end no longer holds once a value or a clean
// stretch comes.
TEST_F(WatchReopenerTest, PastItsRowAWatchKeepsTryingAtItsLongestWaitUntilItIsBack) {
  FailingWatch watch;
  watch.reopener.restart();
  clock.advance(600ms);
  EXPECT_EQ(watch.opens, (std::vector<std::chrono::milliseconds>{0ms, 100ms, 300ms, 600ms}));
  ASSERT_EQ(watch.ends.size(), 1U);
  EXPECT_EQ(reopensOf(watch.ends[0]), 3);
  EXPECT_EQ(retryOf(watch.ends[0]), kSchedule.longest);
  EXPECT_TRUE(watch.reopener.ended());
  EXPECT_TRUE(watch.reopener.waiting());

  clock.advance(10min);
  EXPECT_EQ(watch.opens.size(), 4U + 10 * 60 * 1000 / 300);
  EXPECT_EQ(watch.ends.size(), 1U) << "the end is told once a row";

  watch.staysOpen = true;
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.back(), clock.elapsed());
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_FALSE(watch.reopener.ended());
  EXPECT_EQ(watch.backs, 1);
  watch.returnOfTheNodeAgent();
  EXPECT_TRUE(watch.reopener.running()) << "a watch running goes on across a return";

  // Ended again: a call that stays open its clean stretch, with no value, is back as well.
  watch.staysOpen = false;
  watch.reopener.restart();
  clock.advance(600ms);
  ASSERT_EQ(watch.ends.size(), 2U);
  watch.staysOpen = true;
  clock.advance(300ms);
  EXPECT_EQ(watch.backs, 1);
  clock.advance(kSchedule.cleanStretch);
  EXPECT_EQ(watch.backs, 2);
}

// The return cuts a wait short, and a wait then grows from the start of a row.
TEST_F(WatchReopenerTest, TheReturnCutsAWaitShort) {
  FailingWatch watch;
  watch.reopener.restart();
  clock.advance(150ms);
  ASSERT_EQ(watch.opens.size(), 2U);
  EXPECT_TRUE(watch.reopener.waiting());
  EXPECT_EQ(watch.reopener.lastWait(), 200ms);
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 3U);
  EXPECT_EQ(watch.opens.back(), 150ms);
  EXPECT_EQ(watch.reopener.lastWait(), 100ms);
  EXPECT_TRUE(watch.ends.empty());
  EXPECT_EQ(watch.backs, 0);
}

// An error and the end of one call are one reopen; a stopped watch stays stopped across a return.
TEST_F(WatchReopenerTest, OneReopenPerCallAndOnlyAStopOutlastsAReturn) {
  FailingWatch watch;
  watch.staysOpen = true;
  watch.reopener.restart();
  EXPECT_FALSE(watch.reopener.reopen(ReopenCause::failed));
  EXPECT_FALSE(watch.reopener.reopen(ReopenCause::ended));
  EXPECT_EQ(watch.reopener.policy().reopens(), 1);
  clock.advance(100ms);
  EXPECT_EQ(watch.opens.size(), 2U);

  watch.reopener.stop();
  watch.returnOfTheNodeAgent();
  clock.advance(1min);
  EXPECT_EQ(watch.opens.size(), 2U);
  EXPECT_TRUE(watch.reopener.idle());
}

// The end notice counts the tries there were, not the reopens the policy counted: where an error
// and the end of one call each ask a reopen (the second replacing the first's wait), the row of
// three reopens is one try; and it names the wait the watch then keeps, also when its owner asks a
// longer one than the row's longest.
TEST_F(WatchReopenerTest, TheEndTellsTheTriesThereWereAndTheWaitKeptAfterThem) {
  for (const std::chrono::milliseconds longer : {0ms, 2000ms}) {
    WatchReopener reopener{QStringLiteral("watch"), kSchedule, PendingWait::replaced};
    std::vector<std::exception_ptr> ends;
    int opens = 0;
    OpensAtOneInstant instant;
    const auto atLeast = [longer](int) -> std::chrono::milliseconds { return longer; };
    reopener.setHooks({.open = [&](const StreamKey&) {
      if (instant.runaway(reopener)) return;
      ++opens;
      reopener.opened();
      for (const auto cause : {ReopenCause::failed, ReopenCause::ended}) {
        if (auto end = reopener.reopen(cause, atLeast)) ends.push_back(end);
      }
    }});
    reopener.restart();
    clock.advance(1min);
    ASSERT_FALSE(ends.empty()) << longer.count();
    EXPECT_EQ(reopensOf(ends.front()), 1) << longer.count();
    EXPECT_EQ(retryOf(ends.front()), std::max<std::chrono::milliseconds>(kSchedule.longest, longer)) << longer.count();
    EXPECT_GE(opens, 2);
    reopener.stop();
  }
}

// Every last step of a row is a pause, whatever it was (the last of a row of failures, a clean end
// or a refusal its owner holds at, a first call that failed): the watch keeps trying at its longest
// wait while its page shows, and a return and a sign-in each open it again at once, in a new row;
// only the owner's own stop outlasts them.
TEST_F(WatchReopenerTest, EveryLastStepKeepsTryingAndComesBackOnAReturnAndOnASignIn) {
  enum class End { rowOfFailures, clean, failedFirstCall, refused, ownerStopped };
  enum class Resume { nodeAgentReturn, signIn };
  struct Case {
    End end;
    Resume resume;
    bool keepsTrying;
  };
  const Case cases[] = {
      {End::rowOfFailures, Resume::nodeAgentReturn, true}, {End::rowOfFailures, Resume::signIn, true},
      {End::clean, Resume::nodeAgentReturn, true},         {End::clean, Resume::signIn, true},
      {End::failedFirstCall, Resume::nodeAgentReturn, true}, {End::failedFirstCall, Resume::signIn, true},
      {End::refused, Resume::nodeAgentReturn, true},       {End::refused, Resume::signIn, true},
      {End::ownerStopped, Resume::nodeAgentReturn, false}, {End::ownerStopped, Resume::signIn, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "end " << static_cast<int>(c.end) << ", resume "
                                      << static_cast<int>(c.resume));
    auto signedIn = std::make_shared<std::optional<core::state::SessionScope>>(core::state::SessionScope{1});
    core::state::ProviderContainer scoped(
        {core::state::sessionScopeProvider.overrideWith([signedIn](core::state::Ref&) { return *signedIn; })});
    core::async::BroadcastStream<std::uint64_t> returns{core::async::Delivery::Sync};
    WatchReopener reopener(QStringLiteral("watch"), kSchedule);
    int opens = 0;
    // How the node agent answers the stream: it fails every call, or fails before any call opens.
    bool fails = false;
    bool opensNot = false;
    OpensAtOneInstant instant;
    reopener.setHooks({.open = [&](const StreamKey&) {
      if (instant.runaway(reopener)) return;
      ++opens;
      if (!opensNot) reopener.opened();
      if (fails || opensNot) (void)reopener.reopen(ReopenCause::failed);
    }});
    // The sign-ins of the container's session, and the returns as the connector publishes them.
    reopener.followReturns(scoped);
    reopener.followReturns(returns.stream());
    switch (c.end) {
      case End::rowOfFailures:
        fails = true;
        reopener.restart();
        clock.advance(2s);
        break;
      case End::clean:
        reopener.restart();
        clock.advance(kSchedule.cleanStretch);
        reopener.hold();
        fails = true;
        break;
      case End::failedFirstCall:
        opensNot = true;
        reopener.restart();
        clock.advance(2s);
        break;
      case End::refused:
        reopener.restart();
        reopener.hold();
        fails = true;
        break;
      case End::ownerStopped:
        reopener.restart();
        reopener.stop();
        fails = true;
        break;
    }
    ASSERT_FALSE(reopener.running());
    const int before = opens;
    clock.advance(5min);
    EXPECT_EQ(opens - before, c.keepsTrying ? 5 * 60 * 1000 / 300 : 0);
    fails = false;
    opensNot = false;
    const int beforeResume = opens;
    if (c.resume == Resume::nodeAgentReturn) {
      returns.add(1);
    } else {
      for (const auto next :
           {std::optional<core::state::SessionScope>(), std::optional(core::state::SessionScope{2})}) {
        *signedIn = next;
        scoped.invalidate(core::state::sessionScopeProvider);
        (void)scoped.read(core::state::sessionScopeProvider);
        core::async::drainEvents();
      }
    }
    core::async::drainEvents();
    if (!c.keepsTrying) {
      EXPECT_EQ(opens, beforeResume);
      EXPECT_TRUE(reopener.idle());
      continue;
    }
    EXPECT_TRUE(reopener.running());
    EXPECT_FALSE(reopener.ended());
    EXPECT_EQ(reopener.policy().reopens(), 0) << "a new row";
  }
}

// The page that shows a watch: a row that ends while it is hidden ends quietly (nothing is told and
// nothing tried), and the page shown again opens it at once, in a new row; an end told while it
// showed leaves with the page, and the watch waits for the page again.
TEST_F(WatchReopenerTest, AWatchWhosePageIsHiddenEndsQuietlyAndOpensWhenItShows) {
  QStackedWidget pages;
  auto* own = new QWidget;
  auto* other = new QWidget;
  pages.addWidget(own);
  pages.addWidget(other);
  pages.show();
  FailingWatch watch;
  watch.reopener.followShown(*own);
  ASSERT_TRUE(watch.reopener.shown());

  pages.setCurrentWidget(other);
  EXPECT_FALSE(watch.reopener.shown());
  watch.reopener.restart();
  clock.advance(10min);
  EXPECT_EQ(watch.opens.size(), 4U) << "the row, and nothing past it";
  EXPECT_TRUE(watch.ends.empty());
  EXPECT_TRUE(watch.reopener.paused());

  watch.staysOpen = true;
  pages.setCurrentWidget(own);
  EXPECT_EQ(watch.opens.size(), 5U);
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_EQ(watch.reopener.policy().reopens(), 0);

  // Told while shown, then the page goes: the notice leaves and nothing is tried behind it.
  watch.staysOpen = false;
  watch.reopener.restart();
  clock.advance(600ms);
  ASSERT_EQ(watch.ends.size(), 1U);
  pages.setCurrentWidget(other);
  EXPECT_EQ(watch.backs, 1);
  const auto opens = watch.opens.size();
  clock.advance(10min);
  EXPECT_EQ(watch.opens.size(), opens);
  watch.staysOpen = true;
  pages.setCurrentWidget(own);
  EXPECT_EQ(watch.opens.size(), opens + 1);
  EXPECT_EQ(watch.ends.size(), 1U);
}

// A watch kept by a provider shows while a visible widget follows that provider (or one built on
// it); hidden, its row ends quietly, and it opens again when a widget shows it.
struct ShownWatch {
  WatchReopener reopener{QStringLiteral("watch"), kSchedule};
  OpensAtOneInstant instant;
  int opens = 0;
  std::vector<std::exception_ptr> ends;
  bool staysOpen = false;
};
const core::state::Provider<std::shared_ptr<ShownWatch>> shownWatchProvider(
    [](core::state::Ref& ref) {
      auto watch = std::make_shared<ShownWatch>();
      ShownWatch* w = watch.get();
      w->reopener.setHooks({.open = [w](const StreamKey&) {
        if (w->instant.runaway(w->reopener)) return;
        ++w->opens;
        w->reopener.opened();
        if (w->staysOpen) return;
        if (auto end = w->reopener.reopen(ReopenCause::failed)) w->ends.push_back(end);
      }});
      w->reopener.followReturns(ref);
      w->reopener.restart();
      return watch;
    },
    {.name = "shownWatchProvider"});
const core::state::Provider<int> builtOnTheWatchProvider(
    [](core::state::Ref& ref) { return ref.watch(shownWatchProvider)->opens >= 0 ? 1 : 0; },
    {.name = "builtOnTheWatchProvider"});

class ShowsTheWatch final : public core::state::ConsumerWidget {
 public:
  using ConsumerWidget::ConsumerWidget;

 protected:
  void updateView() override { (void)watch(builtOnTheWatchProvider); }
};

TEST_F(WatchReopenerTest, AProviderWatchShowsWhileAVisibleWidgetFollowsIt) {
  core::state::ProviderContainer container;
  QStackedWidget pages;
  core::state::attachScope(pages, container);
  auto* page = new ShowsTheWatch;
  auto* other = new QWidget;
  pages.addWidget(page);
  pages.addWidget(other);
  pages.setCurrentWidget(other);
  pages.show();
  core::async::drainEvents();
  const auto watch = container.read(shownWatchProvider);
  core::async::drainEvents();
  EXPECT_FALSE(watch->reopener.shown());
  clock.advance(10min);
  core::async::drainEvents();
  EXPECT_EQ(watch->opens, 4);
  EXPECT_TRUE(watch->ends.empty());

  watch->staysOpen = true;
  pages.setCurrentWidget(page);
  core::async::drainEvents();
  EXPECT_TRUE(watch->reopener.shown());
  EXPECT_EQ(watch->opens, 5);

  watch->staysOpen = false;
  watch->reopener.restart();
  clock.advance(10min);
  core::async::drainEvents();
  EXPECT_EQ(watch->ends.size(), 1U);
  EXPECT_GT(watch->opens, 5 + 4 + 1000);
}

// A watch of the account closes at a sign-out and opens nothing while signed out, not even on
// its owner's restart; the sign-in opens it again.
TEST_F(WatchReopenerTest, AWatchOfTheSessionClosesAtSignOutAndOpensAtTheNextSignIn) {
  auto session = std::make_shared<std::optional<core::state::SessionScope>>(core::state::SessionScope{1});
  core::state::ProviderContainer container(
      {core::state::sessionScopeProvider.overrideWith([session](core::state::Ref&) { return *session; })});
  WatchReopener reopener(QStringLiteral("watch"), kSchedule);
  int opens = 0;
  int closes = 0;
  reopener.setHooks({.open =
                         [&](const StreamKey&) {
                           ++opens;
                           reopener.opened();
                         },
                     .close = [&] { ++closes; }});
  reopener.followSession(container);
  reopener.restart();
  ASSERT_EQ(opens, 1);

  const auto setSession = [&](std::optional<core::state::SessionScope> next) {
    *session = next;
    container.invalidate(core::state::sessionScopeProvider);
    (void)container.read(core::state::sessionScopeProvider);
    core::async::drainEvents();
  };
  setSession(std::nullopt);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(reopener.signedOut());
  reopener.restart();
  (void)reopener.reopen(ReopenCause::failed);
  clock.advance(std::chrono::minutes(1));
  EXPECT_EQ(opens, 1);

  setSession(core::state::SessionScope{2});
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(reopener.running());
  // Another account while it runs: the call of the last one goes, a new one opens.
  setSession(core::state::SessionScope{3});
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(opens, 3);
}

// A session-scoped owner that nobody reads is not built anew at a sign-out: its watch hears the
// sign-out itself, and opens nothing while signed out. Its watch is one of the account whether it
// follows the session or only the node agent's returns.
struct SessionWatch {
  WatchReopener reopener{QStringLiteral("watch"), kSchedule};
  OpensAtOneInstant instant;
  int opens = 0;
  int closes = 0;
};
core::state::Provider<std::shared_ptr<SessionWatch>> sessionWatchOf(bool followsSession, const char* name) {
  return core::state::Provider<std::shared_ptr<SessionWatch>>(
      [followsSession](core::state::Ref& ref) {
        auto watch = std::make_shared<SessionWatch>();
        SessionWatch* w = watch.get();
        w->reopener.setHooks({.open =
                                  [w](const StreamKey&) {
                                    if (w->instant.runaway(w->reopener)) return;
                                    ++w->opens;
                                    w->reopener.opened();
                                    // The deadline ends every call after a while.
                                    (void)w->reopener.reopen(ReopenCause::ended);
                                  },
                              .close = [w] { ++w->closes; }});
        if (followsSession) {
          w->reopener.followSession(ref);
        } else {
          w->reopener.followReturns(ref);
        }
        w->reopener.restart();
        return watch;
      },
      {.name = name, .sessionScoped = true});
}
const auto sessionWatchProvider = sessionWatchOf(true, "sessionWatchProvider");
const auto returnsWatchProvider = sessionWatchOf(false, "returnsWatchProvider");

TEST_F(WatchReopenerTest, ASessionScopedWatchNobodyReadsHearsTheSignOutItself) {
  for (const auto* provider : {&sessionWatchProvider, &returnsWatchProvider}) {
    SCOPED_TRACE(provider->name());
    auto session = std::make_shared<std::optional<core::state::SessionScope>>(core::state::SessionScope{1});
    core::state::ProviderContainer container(
        {core::state::sessionScopeProvider.overrideWith([session](core::state::Ref&) { return *session; })});
    const auto watch = container.read(*provider);
    ASSERT_EQ(watch->opens, 1);
    clock.advance(1s);
    ASSERT_GT(watch->opens, 1);

    *session = std::nullopt;
    container.invalidate(core::state::sessionScopeProvider);
    core::async::drainEvents();
    EXPECT_EQ(watch->closes, 1);
    EXPECT_TRUE(watch->reopener.signedOut());
    const int opens = watch->opens;
    clock.advance(10min);
    watch->reopener.restart();
    core::async::drainEvents();
    EXPECT_EQ(watch->opens, opens) << "signed out, not even its owner's restart opens it";
  }
}

// A read-first watch opens its call only once its read is done, through follow(); an again() waits
// out a pace kept elsewhere, in the same row.
TEST_F(WatchReopenerTest, AReadFirstWatchFollowsOnceItsReadIsDone) {
  WatchReopener reopener(QStringLiteral("watch"), kSchedule);
  int reads = 0;
  int opens = 0;
  reopener.setHooks({.open =
                         [&](const StreamKey&) {
                           ++opens;
                           reopener.opened();
                         },
                     .read = [&] { ++reads; }});
  reopener.restart();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(opens, 0);
  EXPECT_TRUE(reopener.reading());
  EXPECT_TRUE(reopener.follow());
  EXPECT_EQ(opens, 1);
  EXPECT_FALSE(reopener.follow()) << "the read it followed is done";

  (void)reopener.reopen(ReopenCause::failed);
  clock.advance(100ms);
  EXPECT_EQ(reads, 2);
  EXPECT_TRUE(reopener.follow());
  reopener.again(250ms);
  clock.advance(249ms);
  EXPECT_EQ(reads, 2);
  clock.advance(1ms);
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(reopener.policy().reopens(), 1);
}

// What a watch listens to reaches its handlers only while the watch is there: an end already
// queued when its owner goes reaches nobody (ASan and UBSan see a handler run on a gone owner).
TEST_F(WatchReopenerTest, AnEndQueuedWhenItsOwnerGoesReachesNobody) {
  struct Owner {
    WatchReopener reopener{QStringLiteral("watch"), kSchedule};
    int* ends = nullptr;
  };
  core::async::BroadcastStream<int> source;
  int ends = 0;
  auto owner = std::make_unique<Owner>();
  owner->ends = &ends;
  Owner* self = owner.get();
  owner->reopener.setHooks({.open = [&source, self](const StreamKey&) {
    self->reopener.listen(source.stream(), core::async::StreamHandlers<int>{.onDone = [self] {
                                                                          ++*self->ends;
                                                                          self->reopener.hold();
                                                                        }});
  }});
  owner->reopener.restart();
  source.close();  // queued for a later turn
  owner.reset();
  core::async::drainEvents();
  EXPECT_EQ(ends, 0);

  // A stream already closed when listened queues its end as well.
  auto again = std::make_unique<Owner>();
  again->ends = &ends;
  self = again.get();
  again->reopener.setHooks({.open = [&source, self](const StreamKey&) {
    self->reopener.listen(source.stream(), core::async::StreamHandlers<int>{.onDone = [self] { ++*self->ends; }});
  }});
  again->reopener.restart();
  again.reset();
  core::async::drainEvents();
  EXPECT_EQ(ends, 0);
}

// Only the base makes the key a stream takes, for one call: it can be neither made, copied, moved
// nor made from bytes.
static_assert(!std::is_default_constructible_v<StreamKey>);
static_assert(!std::is_copy_constructible_v<StreamKey>);
static_assert(!std::is_move_constructible_v<StreamKey>);
static_assert(!std::is_trivially_copyable_v<StreamKey>);
static_assert(!std::is_trivially_default_constructible_v<StreamKey>);

}  // namespace
}  // namespace core::connection
