/*
 * Checks the size rule and the ids of the batch watermark list on plain records, then the
 * gathering and loading actions on real files in a temporary folder. The list tests touch no disk,
 * since add takes a record with its width and height already filled in. The action tests wait for
 * each task with blockingWait, and a scoped picker stands in for the file dialog.
 */
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_actions.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_models.h"

#include "core/async/wait.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// Leaves id at 0, status at "pending" and the error unset, which is the state of a record no list
// has taken yet.
BatchWatermarkFile batchTestFile(const QString& path, int width, int height) {
  return {.path = path, .name = imageToolFileName(path), .width = width, .height = height};
}

TEST(BatchWatermarkFileListTest, ReferenceSizeMismatchAndRemovals) {
  BatchWatermarkFileList list;
  EXPECT_TRUE(list.add(batchTestFile("/a.jpg", 1920, 1080)));
  EXPECT_TRUE(list.add(batchTestFile("/b.jpg", 1080, 1920)));
  EXPECT_TRUE(list.add(batchTestFile("/c.jpg", 1920, 1080)));
  EXPECT_TRUE(list.add(batchTestFile("/d.jpg", 1920, 1080)));
  EXPECT_FALSE(list.add(batchTestFile("/a.jpg", 1920, 1080)));  // listed once
  EXPECT_EQ(list.referenceSize(), QSize(1920, 1080));
  EXPECT_TRUE(list.hasSizeMismatch());
  EXPECT_TRUE(list.isMismatched(list.files()[1]));
  EXPECT_FALSE(list.isMismatched(list.files()[0]));

  // Works on a copy, so the four-image list is still there for removeInvalid below.
  BatchWatermarkFileList firstRemoved = list;
  firstRemoved.removeAt(0);  // the odd image becomes the reference; the others now differ
  EXPECT_EQ(firstRemoved.referenceSize(), QSize(1080, 1920));
  EXPECT_TRUE(firstRemoved.hasSizeMismatch());
  // Index 1 is now /c.jpg, 1920 x 1080 against the new reference of 1080 x 1920.
  EXPECT_TRUE(firstRemoved.isMismatched(firstRemoved.files()[1]));

  // Only /b.jpg differs from 1920 x 1080, so four entries become three.
  list.removeInvalid();
  EXPECT_EQ(list.files().size(), 3);
  EXPECT_FALSE(list.hasSizeMismatch());
  EXPECT_EQ(list.referenceSize(), QSize(1920, 1080));

  list.removeAt(7);  // out of range: nothing
  EXPECT_EQ(list.files().size(), 3);
  list.removeAt(0);
  list.removeAt(0);
  list.removeAt(0);
  EXPECT_EQ(list.referenceSize(), std::nullopt);
  EXPECT_FALSE(list.hasSizeMismatch());
}

TEST(BatchWatermarkFileListTest, ARunFindsItsRecordsByIdAfterTheListChanged) {
  BatchWatermarkFileList list;
  list.add(batchTestFile("/a.jpg", 10, 10));
  list.add(batchTestFile("/b.jpg", 10, 10));
  const quint64 second = list.files()[1].id;
  list.removeAt(0);
  ASSERT_NE(list.find(second), nullptr);
  // Writes through the pointer find returned, and the next line sees the change in the list
  // itself.
  list.find(second)->status = QStringLiteral("success");
  EXPECT_EQ(list.files()[0].status, "success");
  list.clear();
  EXPECT_EQ(list.find(second), nullptr);  // the result of a cleared file goes nowhere
  list.add(batchTestFile("/b.jpg", 10, 10));
  EXPECT_NE(list.files()[0].id, second);  // ids are never reused
}

TEST(BatchWatermarkActionsTest, GatheringAndLoading) {
  QTemporaryDir dir;
  const QString a = itt::writeFile(dir.filePath("f/a.png"), encodePng(itt::filledImage(6, 4, qRgb(1, 2, 3)), 1));
  // The content is no image on purpose: the scan must still list it by its extension, and the load
  // further down must refuse it.
  const QString b = itt::writeFile(dir.filePath("f/sub/b.webp"), "x");
  itt::writeFile(dir.filePath("f/c.gif"), "x");
  itt::writeFile(dir.filePath("f/d.bmp"), "x");
  auto scan = WatermarkActions::scanDirectoryForImages(dir.filePath("f"));
  QStringList found = core::async::blockingWait(scan);
  // Sorted because the test does not depend on the order in which the scan meets the files.
  found.sort();
  EXPECT_EQ(found, (QStringList{a, b}));
  auto onlyOthers = WatermarkActions::resolveDroppedPaths({dir.filePath("f/c.gif"), dir.filePath("f/d.bmp")});
  EXPECT_TRUE(core::async::blockingWait(onlyOthers).isEmpty());
  auto missing = WatermarkActions::scanDirectoryForImages(dir.filePath("gone"));
  EXPECT_TRUE(core::async::blockingWait(missing).isEmpty());  // quietly nothing

  // Compares whole records, so the loader must also leave id, status and error at their defaults.
  EXPECT_EQ(WatermarkActions::loadImageFileNow(a).item, batchTestFile(a, 6, 4));
  EXPECT_EQ(WatermarkActions::loadImageFileNow(b).item, std::nullopt);  // named .webp, holds no image

  // Returns the requested extensions, joined, as the first path, so the result shows which filter
  // the action asked for.
  const ScopedImageToolPickers pickers({.pickFiles = [&](const QString&, const QStringList& extensions) {
    return std::optional<QStringList>(QStringList{extensions.join(','), a});
  }});
  auto watermark = WatermarkActions::pickWatermarkImage("t");
  EXPECT_EQ(core::async::blockingWait(watermark), "png,jpg,jpeg,webp");  // the first picked
  // The fake sets no pickFolder, and the action then yields no folder.
  auto folder = WatermarkActions::pickFolder("t");
  EXPECT_EQ(core::async::blockingWait(folder), std::nullopt);
}

}  // namespace
}  // namespace features::image_tools
