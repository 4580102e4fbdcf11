#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/paging/reopen_policy.h"
#include "core/state/session.h"
#include "core/state/state.h"

#include <gtest/gtest.h>

#include <vector>

namespace core::connection {
namespace {

using namespace std::chrono_literals;
using core::paging::ReopenCause;
using core::paging::ReopenFailure;

constexpr core::paging::ReopenSchedule kSchedule{
    .first = 100ms, .step = 100ms, .longest = 300ms, .maxReopens = 3, .cleanStretch = 10s};

// A watch whose every call fails at once unless told to stay open, as its owner reports it.
struct FailingWatch {
  explicit FailingWatch(PastRowEnd pastEnd) : reopener(QStringLiteral("watch"), kSchedule, pastEnd) {
    reopener.setHooks({.open = [this](const StreamKey&) { open(); }, .back = [this] { ++backs; }});
    reopener.followReturns(returns.stream());
  }
  void open() {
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
  WatchReopener reopener;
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

// A row that ends waits for the node agent: nothing opens it until a return, which starts a new
// row at once; a watch that is running hears the return and goes on.
TEST_F(WatchReopenerTest, AnEndedRowWaitsForTheReturnWhichStartsANewRowAtOnce) {
  FailingWatch watch(PastRowEnd::waitsForReturn);
  watch.reopener.restart();
  clock.advance(10s);
  EXPECT_EQ(watch.opens, (std::vector<std::chrono::milliseconds>{0ms, 100ms, 300ms, 600ms}));
  ASSERT_EQ(watch.ends.size(), 1U);
  EXPECT_EQ(reopensOf(watch.ends[0]), 3);
  EXPECT_TRUE(watch.reopener.ended());
  EXPECT_FALSE(watch.reopener.waiting());
  EXPECT_EQ(clock.pendingTimers(), 0);

  watch.staysOpen = true;
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 5U);
  EXPECT_EQ(watch.opens.back(), 10s);
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_FALSE(watch.reopener.ended());
  EXPECT_EQ(watch.backs, 1);

  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 5U);
}

// The return cuts short a wait still running, and a wait then grows from the start of a row.
TEST_F(WatchReopenerTest, TheReturnCutsAWaitShort) {
  FailingWatch watch(PastRowEnd::waitsForReturn);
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

// A watch whose failures the connection may not see goes on at its longest wait past its end; its
// end no longer holds once a value or a clean stretch comes.
TEST_F(WatchReopenerTest, AWatchThatKeepsTryingGoesOnAtItsLongestWaitUntilItIsBack) {
  FailingWatch watch(PastRowEnd::keepsTrying);
  watch.reopener.restart();
  clock.advance(600ms);
  ASSERT_EQ(watch.ends.size(), 1U);
  const auto endedAt = watch.opens.size();
  clock.advance(900ms);
  EXPECT_EQ(watch.opens.size(), endedAt + 3);
  EXPECT_EQ(watch.ends.size(), 1U);
  EXPECT_TRUE(watch.reopener.ended());

  watch.staysOpen = true;
  clock.advance(300ms);
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_EQ(watch.backs, 0);
  watch.reopener.delivered();
  EXPECT_EQ(watch.backs, 1);

  // Ended again: a call that stays open its clean stretch, with no value, is back as well.
  watch.staysOpen = false;
  watch.reopener.restart();
  clock.advance(600ms);
  ASSERT_EQ(watch.ends.size(), 2U);
  watch.staysOpen = true;
  clock.advance(300ms);
  clock.advance(kSchedule.cleanStretch);
  EXPECT_EQ(watch.backs, 2);
}

// An error and the end of one call are one reopen; a stopped watch stays stopped across a return,
// a held one starts again on it.
TEST_F(WatchReopenerTest, OneReopenPerCallAndOnlyAStopOutlastsAReturn) {
  FailingWatch watch(PastRowEnd::waitsForReturn);
  watch.staysOpen = true;
  watch.reopener.restart();
  EXPECT_FALSE(watch.reopener.reopen(ReopenCause::failed));
  EXPECT_FALSE(watch.reopener.reopen(ReopenCause::ended));
  EXPECT_EQ(watch.reopener.policy().reopens(), 1);
  clock.advance(100ms);
  EXPECT_EQ(watch.opens.size(), 2U);

  watch.reopener.stop();
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 2U);
  EXPECT_TRUE(watch.reopener.idle());

  watch.reopener.restart();
  watch.reopener.hold();
  EXPECT_TRUE(watch.reopener.ended());
  watch.returnOfTheNodeAgent();
  EXPECT_EQ(watch.opens.size(), 4U);
  EXPECT_TRUE(watch.reopener.running());
  EXPECT_FALSE(watch.reopener.ended());
}

// Every end of a row is a pause: whatever ended the watch (a clean end, a first call that failed,
// a refusal of the session), a return of the node agent and a sign-in each open it again at once,
// in a new row; only the owner's own stop outlasts them.
TEST_F(WatchReopenerTest, EveryKindOfEndComesBackOnAReturnAndOnASignIn) {
  enum class End { clean, failedFirstCall, refused, ownerStopped };
  enum class Resume { nodeAgentReturn, signIn };
  struct Case {
    End end;
    Resume resume;
    bool comesBack;
  };
  const Case cases[] = {
      {End::clean, Resume::nodeAgentReturn, true},           {End::clean, Resume::signIn, true},
      {End::failedFirstCall, Resume::nodeAgentReturn, true}, {End::failedFirstCall, Resume::signIn, true},
      {End::refused, Resume::nodeAgentReturn, true},         {End::refused, Resume::signIn, true},
      {End::ownerStopped, Resume::nodeAgentReturn, false},   {End::ownerStopped, Resume::signIn, false},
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
    reopener.setHooks({.open = [&](const StreamKey&) {
      ++opens;
      reopener.opened();
    }});
    // The sign-ins of the container's session, and the returns as the connector publishes them.
    reopener.followReturns(scoped);
    reopener.followReturns(returns.stream());
    reopener.restart();
    switch (c.end) {
      case End::clean:
        // A clean end its owner does not reopen on a timer.
        clock.advance(kSchedule.cleanStretch);
        reopener.hold();
        break;
      case End::failedFirstCall:
        for (int i = 0; i <= kSchedule.maxReopens && !reopener.ended(); ++i) {
          (void)reopener.reopen(ReopenCause::failed);
          clock.advance(kSchedule.longest);
        }
        break;
      case End::refused:
        reopener.hold();
        break;
      case End::ownerStopped:
        reopener.stop();
        break;
    }
    const int before = opens;
    ASSERT_FALSE(reopener.running());
    clock.advance(std::chrono::minutes(5));
    ASSERT_EQ(opens, before) << "nothing but a return or a sign-in opens an ended watch";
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
    EXPECT_EQ(opens, before + (c.comesBack ? 1 : 0));
    EXPECT_EQ(reopener.running(), c.comesBack);
    EXPECT_FALSE(reopener.ended());
  }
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

// Only the base makes the key a stream takes.
static_assert(!std::is_default_constructible_v<StreamKey>);
static_assert(std::is_copy_constructible_v<StreamKey>);

}  // namespace
}  // namespace core::connection
