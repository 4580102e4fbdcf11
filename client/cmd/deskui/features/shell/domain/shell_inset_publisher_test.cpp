/*
 * Drives the publisher on a fake clock, where each advance stands for the end of a frame, and
 * reads the inset back from the metrics.
 */
#include "features/shell/domain/shell_inset_publisher.h"

#include "core/async/fake_clock.h"
#include "core/state/container.h"
#include "features/shell/domain/app_shell_layout_metrics.h"

#include <gtest/gtest.h>

namespace features::shell {
namespace {

class ShellInsetPublisherTest : public ::testing::Test {
 protected:
  double inset() { return root.read(appShellLayoutMetricsProvider).contentLeftInset; }
  core::async::FakeClock clock;
  // Declared after the clock it refers to, so it is destroyed first.
  core::async::ScopedClockOverride use{clock};
  core::state::ProviderContainer root;
};

TEST_F(ShellInsetPublisherTest, PublishesAfterTheFrameAndOnlyHalfPixelMoves) {
  ShellInsetPublisher publisher(root);
  publisher.publishFor(true, 240);
  EXPECT_EQ(inset(), 0);  // not during the build
  clock.advance({});
  EXPECT_EQ(inset(), 256);

  publisher.publishFor(true, 240.3);
  // 256.3 is only 0.3 from the published 256, so no timer starts. The next target, 256.6, is still
  // measured against 256.
  EXPECT_FALSE(publisher.isPending());
  publisher.publishFor(true, 240.6);  // small steps count once they add up to half a pixel
  clock.advance({});
  EXPECT_EQ(inset(), 256.6);

  publisher.publishFor(false, 240);
  clock.advance({});
  EXPECT_EQ(inset(), 81);
}

TEST_F(ShellInsetPublisherTest, NothingIsPublishedWhenTheShellIsGoneBeforeTheFrameEnds) {
  {
    ShellInsetPublisher publisher(root);
    // The scope ends with the callback still pending.
    publisher.publishFor(true, 300);
  }
  clock.advance({});
  EXPECT_EQ(inset(), 0);
}

}  // namespace
}  // namespace features::shell
