#include "features/tools/image/presentation/pages/image_stitch/models.h"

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

TEST(StitchPreviewRules, StatisticsAndModeValuesUseTheMedianElement) {
  EXPECT_EQ(stitchModeValue({100, 200, 300, 400}, "avg"), 300);
  EXPECT_EQ(stitchModeValue({300, 100, 200}, "avg"), 200);
  EXPECT_EQ(stitchModeValue({10, 2000}, "max"), 2000);  // not clamped: the panel names the real size
  EXPECT_EQ(stitchModeValue({10, 2000}, "none"), std::nullopt);
  const QList<StitchImageItem> items{{.width = 400, .height = 30}, {.width = 100, .height = 10}, {.width = 300, .height = 20}};
  const auto stats = stitchSizeStats(items);
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->minWidth, 100);
  EXPECT_EQ(stats->maxWidth, 400);
  EXPECT_EQ(stats->medianWidth, 300);
  EXPECT_EQ(stats->medianHeight, 20);
  EXPECT_FALSE(stitchSizeStats({}).has_value());
}

TEST(StitchPreviewRules, StripAndDialogLayouts) {
  EXPECT_EQ(stitchStripHeight(600, false), 240);
  EXPECT_EQ(stitchStripHeight(600, true), 204);
  EXPECT_EQ(stitchStripHeight(100, false), 168);
  EXPECT_EQ(stitchStripHeight(2000, false), 300);
  EXPECT_EQ(stitchStripHeight(std::nullopt, false), 300);
  EXPECT_EQ(stitchFullscreenBox({1280, 850}), QSize(800, 800));
  EXPECT_EQ(stitchFullscreenBox({700, 500}), QSize(652, 452));
  EXPECT_EQ(stitchFullscreenBox({30, 30}), QSize(0, 0));

}

void expectNear(const QRectF& actual, const QRectF& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

TEST(StitchPreviewRules, PreviewsShowTheStitchedPictureScaledWithNothingCropped) {
  const QList<QSize> two{{400, 300}, {200, 100}};
  // A row fits the strip's height: the canvas of 400 + 10 + 200 by 300, scaled by 200 / 300.
  const auto row = stitchOutputLayout("horizontal", {500, 200}, 10, 2, two, "none", "none", 560);
  const double s = 200.0 / 300.0;
  ASSERT_EQ(row.tiles.size(), 2);
  EXPECT_TRUE(row.stretch);
  ASSERT_TRUE(row.canvas.has_value());
  expectNear(*row.canvas, QRectF(0, 0, 610 * s, 200));
  expectNear(row.tiles[0], QRectF(0, 0, 400 * s, 300 * s));  // the whole picture
  expectNear(row.tiles[1], QRectF(410 * s, 100 * s, 200 * s, 100 * s));  // centred across the row

  // Unified widths stretch each picture as the stitch does; "avg" is the rounded mean (101).
  const auto column = stitchOutputLayout("vertical", {303, 200}, 0, 2, {{100, 50}, {101, 60}}, "avg", "none", 560);
  expectNear(column.tiles[0], QRectF(0, 0, 303, 150));
  expectNear(column.tiles[1], QRectF(0, 150, 303, 180));

  // A grid of 3 columns and 2 pictures keeps its empty cell; a column is at most maxWidth wide.
  const auto grid = stitchOutputLayout("grid", {900, 400}, 20, 3, two, "none", "none", 560);
  const double g = 560.0 / 1240.0;
  expectNear(*grid.canvas, QRectF(0, 0, 560, 300 * g));
  expectNear(grid.tiles[1], QRectF(420 * g, 0, 200 * g, 100 * g));  // top-left of its cell, not centred
  EXPECT_TRUE(stitchOutputLayout("grid", {900, 400}, 20, 3, {}, "none", "none", 560).tiles.isEmpty());
}

}  // namespace
}  // namespace features::image_tools
