/*
 * Drives the batch watermark page through its public methods, using PNG files written to a
 * temporary directory: three of one size and a fourth with width and height swapped. The tests add
 * files through a helper that waits until the page lists them, start a run and poll isProcessing
 * until it ends. Between them they check the start gate, the counters, the item states, the output
 * files and the last feedback message.
 */
#include "features/image_tools/presentation/pages/image_batch_watermark/watermark_page.h"

#include "features/image_tools/presentation/widgets/image_tool_layout.h"
#include "features/image_tools/services/encoding/image_codecs.h"
#include "features/image_tools/testing/image_fixtures.h"
#include "features/image_tools/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

class ImageBatchWatermarkPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 3; ++i) {
      same << itt::writeFile(dir.filePath(QString("p%1.png").arg(i)), encodePng(itt::gradientImage(64, 48), 6));
    }
    odd = itt::writeFile(dir.filePath("odd.png"), encodePng(itt::gradientImage(48, 64), 6));
    page = scope.mount(new ImageBatchWatermarkPage);
  }
  void add(const QStringList& paths) {
    page->addFiles(paths);
    // A path given twice is counted twice here, so the sum still reaches paths.size() although the
    // page may list that file once.
    ASSERT_TRUE(itt::PageScope::waitFor([&] {
      int listed = 0;
      for (const auto& path : paths) {
        listed += page->list().contains(path) ? 1 : 0;
      }
      return listed == paths.size();
    }));
    itt::PageScope::settle();
  }
  // Members are destroyed in reverse order, so the directory and its files outlast scope.
  QTemporaryDir dir;
  QStringList same;
  QString odd;
  itt::PageScope scope;
  ImageBatchWatermarkPage* page = nullptr;
};

TEST_F(ImageBatchWatermarkPageFlow, OneSizeRuleGatesTheStartAndTheRunWritesEveryImage) {
  // Five paths but four entries, because the repeated first one adds nothing.
  add({same[0], same[1], same[2], odd, same[0]});
  EXPECT_EQ(page->list().files().size(), 4);
  EXPECT_FALSE(page->canProcess());  // sizes differ
  ASSERT_NE(page->findChild<QLabel*>("image_batch_watermark_size_text"), nullptr);
  // The odd image leaves, and the three that share 64 x 48 open the gate again.
  page->removeInvalidFiles();
  itt::PageScope::settle();
  EXPECT_TRUE(page->canProcess());
  EXPECT_EQ(page->findChild<QLabel*>("image_batch_watermark_size_text")->text(), QString::fromUtf8("图片尺寸: 64 x 48，共 3 张"));
  // An empty text closes the gate on its own, even though the sizes now agree.
  page->edit([](WatermarkPanelValues& v) { v.text.clear(); }, false);
  EXPECT_FALSE(page->canProcess());
  page->edit([](WatermarkPanelValues& v) { v.text = "Demo"; }, false);

  page->startBatchWatermark();
  EXPECT_TRUE(page->isProcessing());
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_EQ(page->successCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString("p%1_watermarked.png").arg(i))));
  }
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("成功: 3, 失败: 0"));
}

TEST_F(ImageBatchWatermarkPageFlow, CancelClearAndAnImageModeWithoutImageNeverStrandTheRun) {
  add(same);
  page->startBatchWatermark();
  page->cancelBatchWatermark();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  // The image in flight finishes, however fast its worker was; the next ones never start.
  EXPECT_EQ(page->processedCount(), 1);
  EXPECT_EQ(page->list().files()[1].status, "pending");
  EXPECT_EQ(page->list().files()[2].status, "pending");
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::warning);

  page->startBatchWatermark();
  page->clearAll();  // emptied under the run: it ends after the image in flight
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_TRUE(page->list().isEmpty());

  add(same);
  page->startBatchWatermark();
  // The first image was taken up with the text settings before this edit, so it succeeds; the
  // other two meet the image mode with no image and fail.
  page->edit([](WatermarkPanelValues& v) { v.watermarkType = "image"; }, true);  // no watermark image chosen
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_EQ(page->successCount(), 1);
  EXPECT_EQ(page->failedCount(), 2);
  EXPECT_EQ(page->failedItems().size(), 2);
}

}  // namespace
}  // namespace features::image_tools
