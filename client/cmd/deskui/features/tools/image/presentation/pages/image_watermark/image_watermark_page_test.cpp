/*
 * Covers the watermark page from its small conversions up to whole runs that write real files into
 * a temporary folder. The page tests mount a page, load a picture, change settings through edit()
 * and start applyWatermark(), then wait for isProcessing() to fall before they read the feedback.
 * The page scope holds what these tests share: answers for the pickers, set before the call that
 * asks for them, and the messages posted so far. Since messages pile up there, `posted` is cleared
 * before a step whose own message, or silence, is to be checked.
 */
#include "features/tools/image/presentation/pages/image_watermark/image_watermark_page.h"

#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_settings.h"
#include "features/tools/image/presentation/pages/image_watermark/watermark_painter.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "core/file/local_failure.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/watermark_bitmap_font.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"
#include "testing/cut_pictures.h"
#include "testing/streamed_png.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace features::image_tools {
namespace {

TEST(WatermarkSettings, ColoursMarginsAndAlignments) {
  EXPECT_EQ(watermarkColorArgb(Qt::white, 0.7), 0xB3FFFFFFu);  // 178.5 rounds up to 179
  EXPECT_EQ(watermarkColorArgb(QColor(255, 0, 0, 10), 1.0), 0xFFFF0000u);  // the colour's alpha is ignored
  EXPECT_EQ(watermarkMarginFromText(""), 20);
  EXPECT_EQ(watermarkMarginFromText("0"), 0);
  // Twenty digits do not fit an integer, so this text falls back to 20 just as empty text does,
  // while a typed "0" above is a real value and is kept.
  EXPECT_EQ(watermarkMarginFromText("99999999999999999999"), 20);
  EXPECT_EQ(positionToAlignment("top_left"), QPoint(-1, -1));
  EXPECT_EQ(positionToAlignment("center"), QPoint(0, 0));
  EXPECT_EQ(positionToAlignment("nonsense"), QPoint(1, 1));
  EXPECT_FALSE(WatermarkPositionSelector::keys().contains("tile"));
}

TEST(WatermarkPreviewTest, TheMarkSitsOnThePictureWhereAndAsLargeAsTheFileGetsIt) {
  WatermarkPreview preview;
  preview.resize(800, 400);
  // A portrait picture letterboxed into a wide area: shown 200 × 400 from x = 300.
  preview.setPicture(itt::gradientImage(300, 600), false);
  const QRectF picture(300, 0, 200, 400);
  // Widget pixels per image pixel, here 2/3. Expected places are worked out in image pixels first
  // and multiplied by this last, the same order markRect() uses.
  const double s = 200.0 / 300.0;
  WatermarkPanelValues values;
  values.text = "AB";
  values.fontSize = 30;  // the 24-pixel raster font
  preview.setValues(values);
  const auto& font = WatermarkBitmapFont::forRequestedSize(30);
  font.prepare("AB");
  const int textWidth = font.measure("AB");
  QRectF mark = preview.markRect();
  EXPECT_TRUE(picture.contains(mark)) << mark.x() << "," << mark.y() << " " << mark.width() << "x" << mark.height();
  // 280 image pixels from the picture's left edge, so 300 + 186.67 = 486.67 in the widget. The
  // bottom edge below is 580 × 2/3 = 386.67.
  EXPECT_NEAR(mark.right(), 300 + (300 - 20) * s, 0.01);  // margins in image pixels, as written
  EXPECT_NEAR(mark.bottom(), (600 - 20) * s, 0.01);
  EXPECT_NEAR(mark.width(), textWidth * s, 0.01);
  EXPECT_NEAR(mark.height(), 24 * s, 0.01);

  values.position = "top_left";
  preview.setValues(values);
  EXPECT_NEAR(preview.markRect().left(), 300 + 20 * s, 0.01);

  // An image watermark is 20 % of the picture's own width, its height by its aspect.
  values.watermarkType = "image";
  // markRect() takes no notice of the path; only painting does, to choose between the mark and the
  // hint to pick one.
  values.watermarkPath = "logo.png";
  values.position = "center";
  preview.setWatermarkImage(itt::filledImage(40, 20, 0xffff0000), false);
  preview.setValues(values);
  mark = preview.markRect();
  // 20 % of 300 is 60, and the 40 × 20 mark halves that to a height of 30. On screen the box is 40
  // × 20 widget pixels.
  EXPECT_NEAR(mark.width(), 60 * s, 0.01);
  EXPECT_NEAR(mark.height(), 30 * s, 0.01);
  EXPECT_NEAR(mark.center().x(), 400, 0.5);
  EXPECT_TRUE(picture.contains(mark));
}

// Gives each page test its own folder with a 200 × 120 picture to mark and a 40 × 20 logo to mark
// it with.
class ImageWatermarkPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here keeps the test body from running, so no test goes on without a folder
    // to write to.
    ASSERT_TRUE(dir.isValid());
    photo = itt::writeFile(dir.filePath("photo.png"), encodePng(itt::gradientImage(200, 120), 6));
    logo = itt::writeFile(dir.filePath("logo.png"), encodePng(itt::filledImage(40, 20, 0xffff0000), 6));
  }
  // Members are destroyed in reverse order, so the scope declared last goes first and the folder
  // is removed after it. Keep this order when adding members.
  QTemporaryDir dir;
  QString photo;
  QString logo;
  itt::PageScope scope;
};

TEST_F(ImageWatermarkPageFlow, TextModeWritesBesideTheInputAndNumbersTheSecondRun) {
  auto* page = scope.mount(new ImageWatermarkPage("text"));
  // The page fills in this text by itself; nothing has been edited yet.
  EXPECT_EQ(page->values().text, QString::fromUtf8("水印"));
  EXPECT_EQ(page->values().position, "bottom_right");
  page->loadImage("photo.png", photo);
  itt::PageScope::settle();
  // The bottom bar is there only while an image is loaded. The end of this test checks that
  // clearImage() takes it away again.
  ASSERT_NE(page->frame()->bottomBar(), nullptr);
  page->edit([](WatermarkPanelValues& v) { v.fontSize = 18.9; }, false);
  // The request drops the fraction, 18.9 to 18, while the panel values keep 18.9. The preview
  // makes the same cut, so both ask for the same font.
  EXPECT_EQ(SingleWatermarkActions::textRequest(photo, page->values(), std::nullopt).fontSize, 18);
  // Both runs use the same input and settings. The second one meets the file of the first and
  // takes the suffix _1 instead of writing over it.
  for (const char* expected : {"photo_watermarked.png", "photo_watermarked_1.png"}) {
    // A QCoro task starts at once and runs on when its handle is dropped. The wait below counts on
    // isProcessing() being set before the first suspension, or it would end immediately.
    page->applyWatermark();
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
    ASSERT_TRUE(scope.last().has_value());
    EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(expected))) << expected;
  }
  page->clearImage();
  itt::PageScope::settle();
  EXPECT_EQ(page->frame()->bottomBar(), nullptr);
  EXPECT_EQ(page->values().fontSize, 18.9);  // settings stay for the next image
}

TEST_F(ImageWatermarkPageFlow, LocalFailuresNameTheirPlainCause) {
  auto* page = scope.mount(new ImageWatermarkPage("text"));
  page->loadImage("photo.png", photo);
  itt::PageScope::settle();
  // "photo", 300 letters and ".png" make a name of 309 characters, above the 255 that common file
  // systems allow.
  page->edit([](WatermarkPanelValues& v) { v.suffix = QString(300, QLatin1Char('x')); }, false);
  page->applyWatermark();
  // Waits for the message as well as the flag, so it does not matter which of the two changes
  // first.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing() && scope.last().has_value(); }));
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("处理失败: 文件名过长"))) << scope.last()->message.toStdString();
  EXPECT_FALSE(scope.last()->message.contains("VT-"));
  // Its next step is its cause's own, not the general "try again as the message says".
  ASSERT_TRUE(scope.last()->guidance);
  EXPECT_EQ(scope.last()->guidance->localNextStep, core::feedback::LocalNextStep::shortenName);
  // A folder that takes no file: another folder.
  // Root writes anywhere it may change permissions; sysfs still refuses new files.
  if (QFile probe("/sys/kernel/probe.tmp"); QFileInfo("/sys/kernel").isDir() && !probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    // The suffix goes back to normal together with the folder change. With the long name still
    // set, the run could fail for the name and never show the folder's own cause.
    page->edit([](WatermarkPanelValues& v) {
      v.suffix = "_watermarked";
      v.outputDirMode = "custom";
      v.customOutputDir = "/sys/kernel";
    }, false);
    // Without this, last() would still hold the message about the long name.
    scope.posted.clear();
    page->applyWatermark();
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing() && scope.last().has_value(); }));
    ASSERT_TRUE(scope.last()->guidance);
    EXPECT_EQ(scope.last()->guidance->localNextStep, core::feedback::LocalNextStep::chooseWritableFolder)
        << scope.last()->message.toStdString();
    // Back to the input's folder, so that the broken picture below is not tried against the folder
    // that refuses files.
    page->edit([](WatermarkPanelValues& v) { v.outputDirMode = "same"; }, false);
  }

  // A picture that does not decode names the file, not a library's English text.
  const QString broken = itt::writeFile(dir.filePath("broken.png"), "not a picture");
  // Set again here because the block above, which also restores it, is skipped where the probe
  // finds no refusing folder.
  page->edit([](WatermarkPanelValues& v) { v.suffix = "_watermarked"; }, false);
  page->loadImage("broken.png", broken);
  itt::PageScope::settle();
  // Choosing a picture that cannot be used may post a warning of its own. It is dropped here so
  // that the message read below is the one of the run.
  scope.posted.clear();
  page->applyWatermark();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing() && scope.last().has_value(); }));
  EXPECT_FALSE(scope.last()->message.contains("Cannot parse")) << scope.last()->message.toStdString();
  EXPECT_TRUE(scope.last()->message.contains("broken.png")) << scope.last()->message.toStdString();
  ASSERT_TRUE(scope.last()->guidance);
  EXPECT_EQ(scope.last()->guidance->localNextStep, core::feedback::LocalNextStep::chooseAnotherFile);
}

// A picture over the size the tools read is refused with the step that fits it: a smaller picture.
TEST(ImageToolFailure, ATooLargePictureAsksForASmallerOne) {
  using core::feedback::LocalNextStep;
  // The errors are kept as exception pointers because that is what imageToolFailure() takes. The
  // first one is 30000 × 30000, 900 million pixels, against the 100 million given with it.
  const struct {
    const char* what;
    std::exception_ptr error;
    LocalNextStep step;
  } cases[] = {
      {"too large", std::make_exception_ptr(ImageTooLargeError("big.png", QSize(30000, 30000), 100000000)),
       LocalNextStep::smallerPicture},
      {"a full disk", std::make_exception_ptr(core::file::LocalFileError(core::file::LocalFailureCause::diskFull, "/out", "full")),
       LocalNextStep::freeSpace},
      {"a read-only folder",
       std::make_exception_ptr(core::file::LocalFileError(core::file::LocalFailureCause::folderNotWritable, "/out", "ro")),
       LocalNextStep::chooseWritableFolder},
  };
  for (const auto& c : cases) {
    const auto failure = imageToolFailure(c.error, QStringLiteral("处理失败"));
    EXPECT_EQ(failure.origin, core::feedback::AppFeedbackFailureOrigin::local) << c.what;
    EXPECT_EQ(failure.localNextStep, c.step) << c.what;
  }
}

TEST_F(ImageWatermarkPageFlow, ImageModeNeedsAWatermarkAndCustomOutputAsksForAFolder) {
  auto* page = scope.mount(new ImageWatermarkPage("image"));
  // The constructor's "image" argument selects the second tab, so mode and tab agree from the
  // start.
  EXPECT_EQ(page->findChild<QTabBar*>("image_watermark_mode_tabs")->currentIndex(), 1);
  page->loadImage("photo.png", photo);
  itt::PageScope::settle();
  page->applyWatermark();
  // No wait is needed: with no watermark chosen the run is refused before it first suspends, so
  // the warning is already posted when the call returns.
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_FALSE(page->isProcessing());

  scope.nextFiles = QStringList{logo};
  page->selectWatermarkImage();
  // The watermark picker offers fewer types than the page accepts as pictures: gif and bmp are
  // left out.
  EXPECT_EQ(scope.pickedExtensions, (QStringList{"png", "jpg", "jpeg", "webp"}));
  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  // Custom output with no folder set makes the next run ask for one. The change is structural, so
  // the panel is rebuilt.
  page->edit([](WatermarkPanelValues& v) { v.outputDirMode = "custom"; }, true);
  // An empty answer stands for a cancelled picker.
  scope.nextFolder.reset();
  // Clears the earlier warning, otherwise the check for silence below would fail on it.
  scope.posted.clear();
  page->applyWatermark();  // the picker is cancelled: nothing starts, nothing is said
  EXPECT_TRUE(scope.posted.empty());
  scope.nextFolder = out;
  page->applyWatermark();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_TRUE(QFileInfo::exists(out + "/photo_watermarked.png"));

  // A dropped folder gives its first image directly inside, never one from a subfolder.
  const QString nested = dir.filePath("drop");
  itt::writeFile(nested + "/sub/deep.png", encodePng(itt::gradientImage(8, 8), 6));
  // Only the nested image exists at this point, so nothing is found.
  EXPECT_FALSE(SingleWatermarkActions::resolveDroppedPathsNow({nested}).has_value());
  itt::writeFile(nested + "/top.jpeg", encodeJpeg(itt::gradientImage(8, 8), 80));
  // The text file is passed over and the search goes on with the next dropped path, the folder.
  EXPECT_EQ(SingleWatermarkActions::resolveDroppedPathsNow({dir.filePath("x.txt"), nested})->second, nested + "/top.jpeg");
}

// A picture is taken when it is chosen whatever its colour type and depth within the cap (the
// toolkit alone refuses a grey 6000 × 6000 PNG), and one that cannot be used is named then, the
// picture to mark as well as the watermark image.
TEST_F(ImageWatermarkPageFlow, AChosenPictureIsTakenWithinTheCapAndACutOneIsNamed) {
  using namespace deskui_testing;
  const ToolkitImageLimit toolkitDefault;
  const QByteArray jpeg = encodedPicture(noisePicture(64, 48), "JPEG");
  const QByteArray png = encodedPicture(noisePicture(64, 48), "PNG");
  // The grey picture needs 36,000,000 bytes at one byte a pixel, but 144,000,000 when counted at
  // four, which is above Qt's default allocation limit of 128 MB.
  const struct {
    const char* name;
    QByteArray bytes;
    QSize size;  // empty: named as cut short
  } cases[] = {
      {"small.png", png, QSize(64, 48)},
      {"grey.png", streamedPng({6000, 6000, PngColour::grey, 8}), QSize(6000, 6000)},
      {"cut.png", cutShort(png), {}},
      {"closed.jpg", cutShort(jpeg, true), {}},
  };
  auto* page = scope.mount(new ImageWatermarkPage("image"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = itt::writeFile(dir.filePath(QString::fromLatin1(c.name)), c.bytes);
    // The previous picture must be gone before the wait below, or its preview would end the wait
    // before the new one is read.
    page->clearImage();
    itt::PageScope::settle();
    scope.posted.clear();
    page->loadImage(QString::fromLatin1(c.name), path);
    // Ends on either outcome: a good picture posts nothing and only shows up in the preview, a cut
    // one posts a warning.
    ASSERT_TRUE(itt::PageScope::waitFor([&] {
      return !scope.posted.empty() || (page->preview() && !page->preview()->pictureRect().isEmpty());
    }));
    // Gives a late message time to arrive, so that an unwanted or a second one is still counted.
    itt::PageScope::settle();
    // A default QSize is −1 × −1 and so invalid, which is how the table marks the cut files.
    if (c.size.isValid()) {
      EXPECT_TRUE(scope.posted.empty()) << scope.last()->message.toStdString();
      const QRectF shown = page->preview()->pictureRect();
      // The preview's size depends on the page's layout, so only the aspect is compared: 64 / 48
      // is 1.333, the grey square 1.
      EXPECT_NEAR(shown.width() / shown.height(), double(c.size.width()) / c.size.height(), 0.02);
    } else {
      // Exactly one message: the same damage must not be reported twice.
      ASSERT_EQ(scope.posted.size(), 1u);
      EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::warning);
      EXPECT_EQ(scope.last()->message,
                QString::fromUtf8("图片数据不完整：文件被截断或没有完整保存（") + c.name + QString::fromUtf8("）"));
    }
  }
  const QString cutLogo = itt::writeFile(dir.filePath("cut_logo.png"), cutShort(png));
  scope.posted.clear();
  scope.nextFiles = QStringList{cutLogo};
  page->selectWatermarkImage();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !scope.posted.empty(); }));
  // The watermark image gets the same sentence as the picture, with its own file name.
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("图片数据不完整：文件被截断或没有完整保存（cut_logo.png）"));
}

}  // namespace
}  // namespace features::image_tools
