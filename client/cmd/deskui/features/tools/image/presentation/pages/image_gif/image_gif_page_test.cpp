#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"

#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

class ImageGifPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 3; ++i) {
      frames << itt::writeFile(dir.filePath(QString("f%1.png").arg(i)), encodePng(itt::filledImage(16, 12, 0xff000000u | (i * 0x404040u)), 6));
    }
    page = scope.mount(new ImageGifPage);
  }
  QTemporaryDir dir;
  QStringList frames;
  itt::PageScope scope;
  ImageGifPage* page = nullptr;
};

TEST_F(ImageGifPageFlow, FramesGatherOnceTheBarNeedsTwoAndTheFileIsWrittenWithItsName) {
  page->addImageFiles({frames[0]});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->sequence().frames().size() == 1; }));
  itt::PageScope::settle();
  EXPECT_EQ(page->frame()->bottomBar(), nullptr);  // one frame: no bar
  page->addImageFiles({frames[0], frames[1], frames[2], frames[1]});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->sequence().frames().size() == 3; }));
  itt::PageScope::settle();
  ASSERT_NE(page->frame()->bottomBar(), nullptr);
  EXPECT_EQ(page->estimatedSizeText(), "~60 KB");
  EXPECT_EQ(page->findChild<QLabel*>("image_gif_duration")->text(), QString::fromUtf8("总时长: 0.3 秒"));
  EXPECT_EQ(page->findChild<QLabel*>("image_gif_counter")->text(), "1 / 3");

  scope.nextFolder.reset();
  page->createGif();  // no folder: asks, cancelled, nothing written
  EXPECT_FALSE(page->isGenerating());
  scope.nextFolder = dir.filePath("out");
  QDir().mkpath(*scope.nextFolder);
  page->setFileName("   ");
  page->createGif();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isGenerating(); }));
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/animation.gif")));

  page->sequence().clear();
  itt::PageScope::settle();
  EXPECT_EQ(page->frame()->bottomBar(), nullptr);
}

}  // namespace
}  // namespace features::image_tools
