/*
 * Drives SharedWatch through listening, failing, ending, key changes and restarts, with neither a
 * server nor real time. The watch calls the fake's opener, which records the callbacks it is
 * handed; a test then plays the server by invoking those callbacks, and advances the fake clock to
 * let a reopen fall due. What the watch did is read back from the number of recorded calls, their
 * cancelled flags and the clock's next due time. A recorded call keeps its callbacks after it is
 * cancelled, so a test can also report from a call the watch has already dropped.
 */
#include "features/notification/data/shared_watch.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/paging/reopen_policy.h"
#include "core/services/state_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace features::notification {
namespace {

using namespace std::chrono_literals;

// Stands in for the server stream: each open is one call the test can end or feed.
struct FakeCalls {
  // Held by shared pointer, because the cancel lambda and the list both refer to it and the flag
  // must stay readable after the watch has dropped its subscription.
  struct Call {
    QString key;
    WatchCallbacks<int> callbacks;
    bool cancelled = false;
  };
  // Each successful open in order, cancelled calls included, so the size counts opens so far and
  // not calls still running.
  std::vector<std::shared_ptr<Call>> calls;
  // How many of the next opens throw; each attempt uses up one.
  int failNextOpens = 0;

  // The returned lambda captures this fake by pointer, so the fake must outlive the watch that
  // holds the opener.
  SharedWatch<int>::Opener opener() {
    return [this](const core::connection::StreamKey&, const QString& key, WatchCallbacks<int> callbacks) {
      // Throws before anything is recorded: a refused open is missing from the list and shows only
      // through the error listener.
      if (failNextOpens > 0) {
        --failNextOpens;
        throw core::services::StateError(QStringLiteral("NodeAgentConnector 未初始化，请先调用 initialize()"));
      }
      auto call = std::make_shared<Call>();
      call->key = key;
      call->callbacks = std::move(callbacks);
      calls.push_back(call);
      return core::async::Subscription([call] { call->cancelled = true; });
    };
  }
  // Only cancelling sets the flag, so a call that merely reported its end still counts here.
  [[nodiscard]] int open() const {
    int n = 0;
    for (const auto& c : calls) {
      n += c->cancelled ? 0 : 1;
    }
    return n;
  }
};

class SharedWatchTest : public ::testing::Test {
 protected:
  // Declaration order matters: the clock, its override and the fake are built before the watch
  // that uses them and destroyed after it.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  FakeCalls fake;
  SharedWatch<int> watch{QStringLiteral("WatchThings"), QStringLiteral("Test"), fake.opener(),
                         QStringLiteral("public")};
};

TEST_F(SharedWatchTest, OneCallServesEveryListenerAndStopsWithTheLast) {
  std::vector<int> a;
  std::vector<int> b;
  auto first = watch.stream().listen([&](const int& v) { a.push_back(v); });
  auto second = watch.stream().listen([&](const int& v) { b.push_back(v); });
  // An assertion rather than an expectation, since the next line indexes the first call.
  ASSERT_EQ(fake.calls.size(), 1u);
  fake.calls[0]->callbacks.onEvent(7);
  EXPECT_EQ(a, std::vector<int>{7});
  EXPECT_EQ(b, std::vector<int>{7});
  first.cancel();
  EXPECT_FALSE(fake.calls[0]->cancelled);
  second.cancel();
  EXPECT_TRUE(fake.calls[0]->cancelled);
  // A later listener opens a fresh call at once.
  auto third = watch.stream().listen([](const int&) {});
  EXPECT_EQ(fake.calls.size(), 2u);
}

TEST_F(SharedWatchTest, ReopensFiveSecondsAfterAFailureOrAnEndWhileListened) {
  int errors = 0;
  auto sub = watch.stream().listen([](const int&) {}, [&](std::exception_ptr) { ++errors; });
  fake.calls[0]->callbacks.onError(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(errors, 1);
  // 4999 ms and then 1 ms more pin the delay at exactly 5 s.
  clock.advance(4999ms);
  EXPECT_EQ(fake.calls.size(), 1u);
  clock.advance(1ms);
  ASSERT_EQ(fake.calls.size(), 2u);
  // A normal end reopens after the same 5 s but is not an error, so the error count below is still
  // 1.
  fake.calls[1]->callbacks.onDone();
  clock.advance(5s);
  EXPECT_EQ(fake.calls.size(), 3u);
  EXPECT_EQ(errors, 1);
}

// A node agent that sends one event and then ends or fails every call: the reopens stay 5 s
// apart, the row ends after ten and the listeners hear why, once; the watch then keeps trying
// every 30 s while listened, and a restart (the retry, the node agent back) opens it at once.
TEST_F(SharedWatchTest, ARowOfReopensEndsTheWatchWithItsFailure) {
  struct Case {
    const char* name;
    bool fail;
  } const cases[] = {{"ends", false}, {"fails", true}};
  for (const auto& c : cases) {
    // A fake and a watch of its own for each case let the call counts start from zero.
    FakeCalls calls;
    SharedWatch<int> w{QStringLiteral("WatchThings"), QStringLiteral("Test"), calls.opener()};
    std::vector<int> seen;
    int ends = 0;
    std::exception_ptr last;
    // An exception_ptr shows its type only when rethrown. Just the ReopenFailure counts as the end
    // of the row; the plain "boom" errors of the failing case land in the catch-all.
    auto sub = w.stream().listen([&](const int& v) { seen.push_back(v); }, [&](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const core::paging::ReopenFailure&) {
        ++ends;
      } catch (...) {
      }
      last = e;
    });
    // Each call delivers a value before it stops, which shows that an event alone does not start a
    // new row.
    auto failCall = [&](int i) {
      auto& call = calls.calls.back()->callbacks;
      call.onEvent(i);
      if (c.fail) {
        call.onError(std::make_exception_ptr(std::runtime_error("boom")));
      } else {
        call.onDone();
      }
    };
    // The first call comes from listening and ten reopens follow, so the stop of the 11th call
    // ends the row: 11 calls, 11 values. The bound of 100 keeps a watch that never ends from
    // hanging the test.
    for (int i = 0; i < 100 && !w.hasEnded(); ++i) {
      failCall(i);
      if (!w.hasEnded()) {
        EXPECT_EQ(*clock.nextDue(), 5s) << c.name;
        clock.advance(5s);
      }
    }
    EXPECT_EQ(calls.calls.size(), 11u) << c.name;
    EXPECT_EQ(seen.size(), 11u) << c.name;
    EXPECT_EQ(ends, 1) << c.name;
    // An ended watch still has a reconnect armed, now at the slower pace.
    ASSERT_TRUE(w.reconnectPending()) << c.name;
    EXPECT_EQ(*clock.nextDue(), 30s) << c.name;
    clock.advance(30s);
    EXPECT_EQ(calls.calls.size(), 12u) << c.name;
    // Stopping again past the end of the row neither repeats the notice nor returns to the 5 s
    // pace: call 13 comes 30 s later.
    failCall(11);
    clock.advance(30s);
    EXPECT_EQ(calls.calls.size(), 13u) << c.name;
    EXPECT_EQ(ends, 1) << c.name;
    // Opens call 14 without the clock moving and clears the ended state, so the next stop waits 5
    // s again.
    w.restart();
    EXPECT_EQ(calls.calls.size(), 14u) << c.name;
    EXPECT_FALSE(w.hasEnded()) << c.name;
    failCall(12);
    EXPECT_EQ(*clock.nextDue(), 5s) << c.name;
  }
}

// A call that stays open a clean stretch starts a new row: a long-lived watch is never given up.
TEST_F(SharedWatchTest, ACallOpenACleanStretchStartsANewRow) {
  auto sub = watch.stream().listen([](const int&) {}, [](std::exception_ptr) {});
  // Thirty rounds are well past the ten reopens that would end a row. One first call and 30
  // reopens make 31.
  for (int i = 0; i < 30; ++i) {
    clock.advance(30s);
    fake.calls.back()->callbacks.onDone();
    clock.advance(5s);
  }
  EXPECT_EQ(fake.calls.size(), 31u);
  EXPECT_FALSE(watch.hasEnded());
}

TEST_F(SharedWatchTest, AFailureToOpenWithoutAChannelStillSchedulesTheReconnect) {
  fake.failNextOpens = 2;
  int errors = 0;
  // The opener throws while listen runs, yet the failure arrives at the error listener and not at
  // the caller. Attempts at 0 s and 5 s fail, the one at 10 s succeeds.
  auto sub = watch.stream().listen([](const int&) {}, [&](std::exception_ptr) { ++errors; });
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(watch.reconnectPending());
  clock.advance(5s);
  EXPECT_EQ(errors, 2);
  clock.advance(5s);
  EXPECT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.open(), 1);
}

TEST_F(SharedWatchTest, NoReconnectIsArmedOnceNobodyListens) {
  auto sub = watch.stream().listen([](const int&) {});
  auto call = fake.calls[0];
  sub.cancel();
  // The cancelled call reporting its end afterwards changes nothing.
  call->callbacks.onError(std::make_exception_ptr(std::runtime_error("late")));
  EXPECT_FALSE(watch.reconnectPending());
  // A minute is longer than both the 5 s and the 30 s delay, so a timer left armed would show as a
  // second call.
  clock.advance(1min);
  EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(SharedWatchTest, AnotherKeyReplacesTheCallAndTheOldOneIsIgnored) {
  std::vector<int> seen;
  int errors = 0;
  auto sub = watch.stream().listen([&](const int& v) { seen.push_back(v); }, [&](std::exception_ptr) { ++errors; });
  auto old = fake.calls[0];
  watch.setKey(QStringLiteral("public"));
  EXPECT_EQ(fake.calls.size(), 1u);  // the same key restarts nothing
  watch.setKey(QStringLiteral("space-b"));
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_TRUE(old->cancelled);
  EXPECT_EQ(fake.calls[1]->key, QStringLiteral("space-b"));
  // Values and errors of the replaced call must not reach listeners who now follow the new key,
  // nor arm a reconnect.
  old->callbacks.onEvent(1);
  old->callbacks.onError(std::make_exception_ptr(std::runtime_error("stale")));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(watch.reconnectPending());
  fake.calls[1]->callbacks.onEvent(2);
  EXPECT_EQ(seen, std::vector<int>{2});
}

TEST_F(SharedWatchTest, RestartReopensOnlyWhileListened) {
  watch.restart();
  EXPECT_TRUE(fake.calls.empty());
  auto sub = watch.stream().listen([](const int&) {});
  // With a listener, a restart replaces even a running call: the first is cancelled and one stays
  // open.
  watch.restart();
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_TRUE(fake.calls[0]->cancelled);
  EXPECT_EQ(fake.open(), 1);
}

// The node agent's return starts the watch again at once while it waits to reopen, before or past
// the end of its row, in a new row; a call that runs goes on, and nothing opens while nobody
// listens (signed out, no provider listens).
TEST_F(SharedWatchTest, TheNodeAgentsReturnStartsAWatchThatIsNotRunningWhileListened) {
  // Synchronous delivery lets each signal take effect before the expectation on the next line.
  core::async::BroadcastStream<std::uint64_t> returns{core::async::Delivery::Sync};
  std::uint64_t back = 0;
  FakeCalls calls;
  SharedWatch<int> w{QStringLiteral("WatchThings"), QStringLiteral("Test"), calls.opener(), QString(),
                     returns.stream()};
  returns.add(++back);
  EXPECT_TRUE(calls.calls.empty());

  auto sub = w.stream().listen([](const int&) {}, [](std::exception_ptr) {});
  ASSERT_EQ(calls.calls.size(), 1u);
  returns.add(++back);
  EXPECT_EQ(calls.calls.size(), 1u) << "a running call goes on";

  calls.calls.back()->callbacks.onError(std::make_exception_ptr(std::runtime_error("boom")));
  ASSERT_TRUE(w.reconnectPending());
  // Opening at once also uses up the pending reconnect, so the old timer cannot open a second
  // call.
  returns.add(++back);
  ASSERT_EQ(calls.calls.size(), 2u);
  EXPECT_FALSE(w.reconnectPending());

  for (int i = 0; i < 100 && !w.hasEnded(); ++i) {
    calls.calls.back()->callbacks.onDone();
    if (!w.hasEnded()) clock.advance(5s);
  }
  ASSERT_TRUE(w.hasEnded());
  EXPECT_EQ(*clock.nextDue(), 30s);
  // Counted here so that the checks below measure only what the signal adds.
  const auto beforeReturn = calls.calls.size();
  returns.add(++back);
  EXPECT_EQ(calls.calls.size(), beforeReturn + 1);
  EXPECT_FALSE(w.hasEnded());
  calls.calls.back()->callbacks.onDone();
  EXPECT_EQ(*clock.nextDue(), 5s) << "a new row";

  // The stop just above armed a 5 s reopen; after the cancel neither that timer nor another signal
  // may open a call.
  sub.cancel();
  returns.add(++back);
  clock.advance(1min);
  EXPECT_EQ(calls.calls.size(), beforeReturn + 1);
}

}  // namespace
}  // namespace features::notification
