/*
 * Exercises event delivery on the Qt thread: which listeners an event reaches, in which turn, and
 * what cancelling, closing or destroying the source does to events still queued. With Async
 * delivery the tests add events and then call drainEvents() to run the posted turns; the Sync test
 * sees its results straight after add(). The last test covers the event loop's own afterFrame()
 * and post().
 */
#include "core/async/stream.h"

#include "core/async/event_loop.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

#include <stdexcept>
#include <vector>

namespace core::async {
namespace {

TEST(BroadcastStream, AsyncDeliveryHappensInALaterTurnToListenersPresentAtAdd) {
  BroadcastStream<int> source;
  std::vector<int> first;
  std::vector<int> late;
  auto a = source.listen([&](const int& v) { first.push_back(v); });
  source.add(1);
  // add() copies the listener list when called, so this listener is in the copy for event 2 but
  // not in the one for event 1.
  auto b = source.listen([&](const int& v) { late.push_back(v); });
  source.add(2);
  EXPECT_TRUE(first.empty());
  drainEvents();
  EXPECT_EQ(first, (std::vector<int>{1, 2}));
  EXPECT_EQ(late, (std::vector<int>{2}));  // no replay of the earlier event
}

TEST(BroadcastStream, CancelDropsEventsAlreadyQueued) {
  BroadcastStream<int> source;
  std::vector<int> got;
  auto sub = source.listen([&](const int& v) { got.push_back(v); });
  source.add(1);
  // The queued delivery still holds the listener; cancel() clears its active flag, and the
  // delivery skips it.
  sub.cancel();
  drainEvents();
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(source.hasListeners());
}

TEST(BroadcastStream, SyncDeliveryAndSelfCancelInsideHandler) {
  BroadcastStream<int> source(Delivery::Sync);
  std::vector<int> got;
  // Declared before listen() so that the handler can reach it by reference and cancel itself
  // during the first event.
  Subscription sub;
  sub = source.listen([&](const int& v) {
    got.push_back(v);
    sub.cancel();
  });
  source.add(7);
  source.add(8);
  EXPECT_EQ(got, (std::vector<int>{7}));
}

TEST(BroadcastStream, ErrorsCloseAndMap) {
  BroadcastStream<int> source;
  std::vector<QString> got;
  int errors = 0;
  int done = 0;
  auto sub = source.stream()
                 .map([](const int& v) { return QString::number(v * 10); })
                 .listen([&](const QString& s) { got.push_back(s); }, [&](std::exception_ptr) { ++errors; },
                         [&] { ++done; });
  source.add(1);
  source.addError(std::make_exception_ptr(std::runtime_error("x")));
  source.close();
  // Refused because close() has already marked the source closed, so only 1, mapped to "10",
  // arrives.
  source.add(2);
  drainEvents();
  EXPECT_EQ(got, (std::vector<QString>{"10"}));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(source.isClosed());

  int lateDone = 0;
  // Listening to a closed source still posts onDone for a later turn, hence the second drain.
  auto late = source.listen(StreamHandlers<int>{{}, {}, [&] { ++lateDone; }});
  drainEvents();
  EXPECT_EQ(lateDone, 1);
}

TEST(BroadcastStream, ViewOutlivingTheSourceIsHarmless) {
  Stream<int> view;
  Subscription sub;
  {
    BroadcastStream<int> source;
    view = source.stream();
    sub = view.listen([](const int&) {});
    source.add(1);
  }
  drainEvents();
  sub.cancel();
  // The view holds the source's state weakly, so listening now gives an empty Subscription.
  EXPECT_FALSE(view.listen([](const int&) {}).isActive());
}

TEST(EventLoop, AfterFrameRunsInALaterTurnUnlessItsContextWent) {
  std::vector<int> ran;
  auto context = std::make_unique<QObject>();
  afterFrame(context.get(), [&] { ran.push_back(1); });
  afterFrame(nullptr, [&] { ran.push_back(2); });
  auto gone = std::make_unique<QObject>();
  afterFrame(gone.get(), [&] { ran.push_back(3); });
  gone.reset();
  EXPECT_TRUE(ran.empty());
  // The callback whose context is gone still counts as pending; it is dropped only when its turn
  // comes.
  EXPECT_EQ(pendingPosts(), 3);
  drainEvents();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(pendingPosts(), 0);

  // A throwing callback is logged and stopped there; later work still runs.
  post([] { throw std::runtime_error("posted failure"); });
  post([&] { ran.push_back(4); });
  drainEvents();
  EXPECT_EQ(ran.back(), 4);
}

}  // namespace
}  // namespace core::async
