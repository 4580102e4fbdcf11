/*
 * Compares the matrix behind the live picture with the pixels the rotate service writes, then
 * drives a mounted page over a real JPEG through its public methods. The fixture writes and loads
 * a 400 by 300 picture before each page test, so those tests begin with a preview and no change
 * made. Loading and saving run as coroutines that are started but not awaited, so the tests poll a
 * state getter for their end and call settle() before they look at widgets.
 */
#include "features/tools/image/presentation/pages/image_rotate/image_rotate_page.h"

#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/transform/image_rotate_service.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// The sides differ, so a quarter turn that forgot to swap width and height fails on size alone.
// Four angles with two mirrors each way make 16 combinations.
TEST(ImageRotatePreview, ShowsExactlyWhatTheSaveWrites) {
  const QImage source = itt::gradientImage(5, 3);
  for (const int angle : {0, 90, 180, 270}) {
    for (const bool horizontal : {false, true}) {
      for (const bool vertical : {false, true}) {
        const QImage shown =
            source.transformed(ImageRotatePage::transformMatrix(angle, horizontal, vertical)).convertToFormat(QImage::Format_RGB32);
        // QImage equality also compares the pixel format, so both sides are brought to RGB32
        // before they meet.
        const QImage saved = ImageRotateService::mirrored(ImageRotateService::rotated(source, angle), horizontal, vertical)
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, saved) << angle << horizontal << vertical;
      }
    }
  }
}

class ImageRotatePageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    input = itt::writeFile(dir.filePath("IMG_1.JPG"), encodeJpeg(itt::gradientImage(400, 300), 90));
    page = scope.mount(new ImageRotatePage);
    page->loadImage(input);
    // A fatal failure in SetUp skips the test body, so no test runs on a page without a picture.
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->hasPreview(); }));
    itt::PageScope::settle();
  }
  // Looked up anew on each call, so no pointer to a button is carried across changes to the page.
  QPushButton* save() { return page->findChild<QPushButton*>("image_rotate_save"); }

  // Declared before scope and so destroyed after it: the folder is still there while the scope is
  // torn down.
  QTemporaryDir dir;
  QString input;
  itt::PageScope scope;
  ImageRotatePage* page = nullptr;
};

TEST_F(ImageRotatePageFlow, TurnsWrapAroundAndSaveNeedsAChange) {
  EXPECT_FALSE(save()->isEnabled());
  // 0 - 90 wraps to 270 rather than staying negative, and the output swaps from 400 × 300 to 300 ×
  // 400.
  page->rotate(-90);
  EXPECT_EQ(page->rotation(), 270);
  EXPECT_EQ(page->outputSize(), QSize(300, 400));
  itt::PageScope::settle();
  EXPECT_EQ(page->findChild<QLabel*>("image_rotate_output_size")->text(), QString::fromUtf8("300 × 400"));
  EXPECT_TRUE(save()->isEnabled());
  for (int i = 0; i < 4; ++i) {
    page->rotate(90);
  }
  EXPECT_EQ(page->rotation(), 270);
  page->rotate(90);
  EXPECT_EQ(page->rotation(), 0);
  itt::PageScope::settle();
  EXPECT_FALSE(save()->isEnabled());

  page->toggleFlipHorizontal();
  page->toggleFlipVertical();
  EXPECT_EQ(page->transformDescription(), QString::fromUtf8("水平翻转 + 垂直翻转"));
  page->setRotation(90);
  // The second toggle takes the vertical mirror back out, so only the turn and the horizontal
  // mirror are named.
  page->toggleFlipVertical();
  EXPECT_EQ(page->transformDescription(), QString::fromUtf8("旋转90° + 水平翻转"));
  page->setQuality(73);
  page->resetTransform();  // keeps quality and output settings
  EXPECT_FALSE(page->hasChanges());
  EXPECT_EQ(page->quality(), 73);
}

TEST_F(ImageRotatePageFlow, CustomFolderIsAskedForAndTheSaveMatchesThePreview) {
  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  page->setOutputDirMode("custom");
  page->setRotation(90);
  page->toggleFlipHorizontal();
  // Must be set before applyTransform(): custom mode has no folder yet, and the title count is
  // checked right after the call, without a wait.
  scope.nextFolder = out;
  page->applyTransform();
  EXPECT_EQ(scope.folderTitles.size(), 1);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_EQ(scope.last()->title, QString::fromUtf8("旋转90° + 水平翻转"));
  const QStringList written = QDir(out).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  EXPECT_TRUE(written[0].startsWith("IMG_1_rotated."));
  // The quarter turn swaps 400 × 300; the mirror leaves the size alone.
  EXPECT_EQ(QImage(out + "/" + written[0]).size(), QSize(300, 400));

  page->cancel();
  itt::PageScope::settle();
  EXPECT_FALSE(page->selectedPath().has_value());
  EXPECT_FALSE(page->frame()->bottomBar()->isVisibleTo(page));
}

}  // namespace
}  // namespace features::image_tools
