/*
 * Floods the Qt thread with posts from a second thread while it processes events, and records
 * through a deleter where each callback's captures die.
 */
#include "core/async/event_loop.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace core::async {
namespace {

// Work posted from another thread is run and destroyed on the Qt thread, never on the poster's.
TEST(Post, WorkFromAnotherThreadIsRunAndReleasedOnTheQtThread) {
  constexpr int kPosts = 5000;
  const QThread* qtThread = QCoreApplication::instance()->thread();
  std::atomic<int> ran{0};
  std::atomic<int> releasedElsewhere{0};
  std::atomic<int> released{0};
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) {
      // The pointer is moved into the callback, so the deleter runs when the last copy of that
      // callback is destroyed.
      std::shared_ptr<int> held(new int(i), [&, qtThread](int* value) {
        if (QThread::currentThread() != qtThread) {
          releasedElsewhere.fetch_add(1);
        }
        released.fetch_add(1);
        delete value;
      });
      post([held = std::move(held), &ran] { ran.fetch_add(1); });
    }
  });
  // Waits for releases rather than runs, since a callback is destroyed only after it ran.
  while (released.load() < kPosts) {
    QCoreApplication::processEvents();
  }
  poster.join();
  drainEvents();
  EXPECT_EQ(ran.load(), kPosts);
  EXPECT_EQ(releasedElsewhere.load(), 0);
  EXPECT_EQ(pendingPosts(), 0);
}

}  // namespace
}  // namespace core::async
