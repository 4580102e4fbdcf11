#include "core/connection/loop_relay.h"

#include "core/connection/rpc_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace core::connection::detail {
namespace {

using testing::onQtThread;
using testing::spinUntil;

// Stands for what a completion hands over (call state, and with it a channel): records on which
// thread the last copy went away.
struct Cargo final {
  std::atomic<int>* offThread;
  ~Cargo() {
    if (!onQtThread()) {
      offThread->fetch_add(1);
    }
  }
};

// gRPC's threads hand work over while the Qt thread runs the earlier hand-overs at once; the
// work, and all it holds, must still be released on the Qt thread, never on the posting thread
// after the Qt thread has let go of its part.
TEST(LoopRelay, WorkPostedFromAnotherThreadIsReleasedOnTheQtThread) {
  LoopRelay::ensure();
  constexpr int kPosts = 20000;
  std::atomic<int> offThread{0};
  int ran = 0;
  int order = 0;
  bool inOrder = true;
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) {
      LoopRelay::post([cargo = std::make_shared<Cargo>(&offThread), i, &ran, &order, &inOrder] {
        inOrder &= order++ == i;
        ++ran;
      });
    }
  });
  const bool allRan = spinUntil([&] { return ran == kPosts; }, std::chrono::seconds(60));
  poster.join();
  ASSERT_TRUE(allRan) << ran;
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(offThread.load(), 0);
}

}  // namespace
}  // namespace core::connection::detail
