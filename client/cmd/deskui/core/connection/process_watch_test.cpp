#include "core/connection/process_watch.h"

#include "core/connection/fake_node_agent_process.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace core::connection {
namespace {

using testing::spinUntil;

// The end of a process is told once, when it happens (not when someone next asks), and so is the
// end of one that was gone before it was watched.
TEST(ProcessWatchTest, TellsOnceWhenTheProcessEndsAndAtOnceWhenItWasGoneAlready) {
  QProcess child;
  child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());
  const qint64 pid = child.processId();
  EXPECT_TRUE(ProcessWatch::runs(pid));
  int ended = 0;
  ProcessWatch watch(pid, [&] { ++ended; });
  EXPECT_FALSE(spinUntil([&] { return ended > 0; }, 200));
  child.kill();
  ASSERT_TRUE(child.waitForFinished());
  ASSERT_TRUE(spinUntil([&] { return ended > 0; }, 3000));
  EXPECT_FALSE(ProcessWatch::runs(pid));
  EXPECT_FALSE(spinUntil([&] { return ended > 1; }, 200));

  int gone = 0;
  ProcessWatch late(pid, [&] { ++gone; });
  EXPECT_TRUE(spinUntil([&] { return gone == 1; }, 3000));
}

}  // namespace
}  // namespace core::connection
