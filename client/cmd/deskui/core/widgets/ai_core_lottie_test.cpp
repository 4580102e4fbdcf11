#include "core/widgets/ai_core_lottie.h"

#include "core/async/fake_clock.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/ai_core_widget.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

int paintedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
  }
  return count;
}

TEST(AiCoreLottie, BundledAnimationRendersAVisibleRingThatPulses) {
  const auto lottie = AiCoreLottie::bundled();
  ASSERT_NE(lottie, nullptr);
  EXPECT_EQ(lottie->frameCount(), 600u);
  const QImage start = lottie->render(0, QSize(96, 96));
  const QImage swollen = lottie->render(0.25, QSize(96, 96));
  ASSERT_EQ(start.size(), QSize(96, 96));
  EXPECT_GT(paintedPixels(start), 50);
  EXPECT_GT(paintedPixels(swollen), 50);
  EXPECT_NE(start, swollen);
  EXPECT_TRUE(lottie->render(0.5, QSize()).isNull());
}

TEST(AiCoreLottie, MissingOrBrokenAssetsGiveNothing) {
  EXPECT_EQ(AiCoreLottie::load(QStringLiteral(":/assets/emblem/none.json")), nullptr);
  QTemporaryFile broken;
  ASSERT_TRUE(broken.open());
  broken.write("{\"v\": \"5.7.0\", \"layers\": [");
  broken.close();
  EXPECT_EQ(AiCoreLottie::load(broken.fileName()), nullptr);
}

TEST(AiCoreLottie, WidgetUsesTheAssetOnlyWhileItMayAnimate) {
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  auto& manager = core::theme::ThemeManager::instance();
  AiCoreWidget emblem(AiCoreState::thinking, 0.5, 96);
  emblem.show();
  fake.advance(core::async::Duration(1000));
  EXPECT_TRUE(emblem.drawsAnimationAsset());
  EXPECT_FALSE(emblem.grab().isNull());

  manager.setAnimationsDisabled(true);
  emblem.setState(AiCoreState::executing);
  EXPECT_FALSE(emblem.isAnimating());
  EXPECT_FALSE(emblem.drawsAnimationAsset());
  EXPECT_EQ(emblem.progress(), 0);
  const QImage still = emblem.grab().toImage();
  fake.advance(core::async::Duration(2000));
  EXPECT_EQ(emblem.grab().toImage(), still);
  manager.setAnimationsDisabled(false);
}

}  // namespace
}  // namespace core::widgets
