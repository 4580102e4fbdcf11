#include "core/update/process_exit_watch.h"

#include "core/connection/fake_node_agent_process.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace core::update {
namespace {

using connection::testing::spinUntil;

TEST(ProcessExitWatch, TellsOnceWhenTheProcessEndsAndNeverAfterItWent) {
  QProcess sleeper;
  sleeper.start("sleep", {"60"});
  ASSERT_TRUE(sleeper.waitForStarted());
  const qint64 pid = sleeper.processId();
  int ends = 0;
  ProcessExitWatch watch(pid, [&] { ++ends; });
  ASSERT_TRUE(watch.isWatching());
  EXPECT_FALSE(spinUntil([&] { return ends > 0; }, 200));
  sleeper.kill();
  ASSERT_TRUE(spinUntil([&] { return ends > 0; }));
  EXPECT_FALSE(spinUntil([&] { return ends > 1; }, 200));

  // Already gone: told in a later turn, not inside the constructor.
  int late = 0;
  ASSERT_TRUE(spinUntil([&] { return sleeper.state() == QProcess::NotRunning; }));  // reaped
  ProcessExitWatch gone(pid, [&] { ++late; });
  EXPECT_EQ(late, 0);
  EXPECT_TRUE(spinUntil([&] { return late == 1; }));

  // A watch that goes first tells nothing.
  int dropped = 0;
  auto brief = std::make_unique<ProcessExitWatch>(pid, [&] { ++dropped; });
  brief.reset();
  EXPECT_FALSE(spinUntil([&] { return dropped > 0; }, 200));
}

}  // namespace
}  // namespace core::update
