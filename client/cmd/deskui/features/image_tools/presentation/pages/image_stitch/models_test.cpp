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

  const QList<QSize> three{{400, 300}, {300, 400}, {100, 100}};
  // A row of tiles as high as the strip, three quarters as wide, neighbours `spacing` apart.
  const auto row = stitchStripLayout("horizontal", {500, 200}, 10, 2, three);
  ASSERT_EQ(row.tiles.size(), 3);
  EXPECT_EQ(row.tiles[0], QRectF(0, 0, 150, 200));
  EXPECT_EQ(row.tiles[1].left() - row.tiles[0].right(), 10);
  EXPECT_EQ(row.content, QSizeF(470, 200));
  // A column at most 560 wide shows each picture whole, at least 80 high.
  const auto column = stitchStripLayout("vertical", {800, 200}, 10, 2, three);
  EXPECT_EQ(column.tiles[0], QRectF(0, 0, 560, 420));
  EXPECT_EQ(column.tiles[1].top(), 430);
  EXPECT_FALSE(column.cover);
  EXPECT_EQ(stitchStripLayout("vertical", {50, 200}, 0, 2, {{1000, 10}}).tiles[0].height(), 80);
  // The strip's grid: 80-pixel tiles with half the spacing between, centred.
  const auto grid = stitchStripLayout("grid", {400, 200}, 20, 3, three);
  EXPECT_EQ(grid.tiles[0], QRectF(70, 0, 80, 80));  // a block of 3 × 80 + 2 × 10, centred in 400
  EXPECT_EQ(grid.tiles[2].left(), 70 + 2 * 90);

  // Dialog grid: 5 columns, spacing 50.
  const QList<QSize> five(5, QSize(100, 100));
  EXPECT_EQ(stitchFullscreenLayout("grid", {900, 600}, 50, 5, five, "max", "none").tiles[0].width(), 112);
  const auto tight = stitchFullscreenLayout("grid", {100, 600}, 50, 5, five, "none", "none");
  EXPECT_EQ(tight.tiles[0].width(), 24);
  EXPECT_GT(tight.content.width(), 100);
  // Vertical with width "max" over 2000 and 3000: every tile 600 wide (clamped), height by aspect.
  const auto unified = stitchFullscreenLayout("vertical", {700, 700}, 10, 2, {{2000, 1000}, {3000, 1000}}, "max", "none");
  EXPECT_EQ(unified.tiles[0].width(), 600);
  EXPECT_EQ(unified.tiles[1].width(), 600);
  EXPECT_EQ(unified.tiles[0].height(), 300);
  EXPECT_EQ(unified.tiles[1].height(), 200);
  EXPECT_TRUE(unified.cover);
  // Not unified: a row's pictures no higher than the content area.
  const auto natural = stitchFullscreenLayout("horizontal", {700, 200}, 10, 2, {{400, 400}}, "none", "none");
  EXPECT_EQ(natural.tiles[0], QRectF(0, 0, 200, 200));
  EXPECT_FALSE(natural.cover);
}

}  // namespace
}  // namespace features::image_tools
