#include "features/image_tools/presentation/pages/image_stitch/models.h"

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

TEST(StitchPreviewRules, LightBackgroundsAndFullscreenTargets) {
  EXPECT_FALSE(isLightStitchBackground(std::nullopt));
  EXPECT_TRUE(isLightStitchBackground(QColor(Qt::white)));
  EXPECT_FALSE(isLightStitchBackground(QColor(Qt::black)));
  EXPECT_FALSE(isLightStitchBackground(QColor(128, 128, 128)));  // mid grey is about 0.22
  EXPECT_TRUE(isLightStitchBackground(QColor(Qt::yellow)));

  struct Case {
    QList<int> sizes;
    QString mode;
    std::optional<int> target;
  };
  const Case cases[] = {
      {{300, 100, 200}, "min", 100},
      {{300, 100, 200}, "max", 300},
      {{300, 100, 200, 400}, "avg", 300},  // index n / 2 of the sorted values, not the mean
      {{10, 20}, "min", 50},              // clamped to 50..600
      {{900, 2000}, "avg", 600},
      {{300, 100}, "none", std::nullopt},
      {{}, "max", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stitchPreviewTarget(c.sizes, c.mode), c.target) << c.mode.toStdString();
  }
}

}  // namespace
}  // namespace features::image_tools
