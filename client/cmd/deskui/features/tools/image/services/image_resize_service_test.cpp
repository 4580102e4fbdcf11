/*
 * Pins down the size arithmetic, the plans for each mode, the bilinear formula and whole runs of
 * the service on real files. The first tests work on numbers and small in-memory pictures; those
 * on ResizeFiles write inputs into a temporary folder and call the synchronous methods, so no
 * event loop is needed. Byte limits are mostly derived from encodings made in the test itself,
 * which keeps them in step with the codecs. Error texts are compared literally, so rewording a
 * message breaks these tests.
 */
#include "features/tools/image/services/image_resize_service.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_file_size_padding.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// Noise compresses badly, so the JPEG size really depends on the quality.
QImage resizeNoiseImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // The fixed seed makes two calls with the same size give the same pixels. The tests rely on that
  // when they encode the noise again to derive a byte limit.
  QRandomGenerator random(42);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    }
  }
  return image;
}

// The percentage is checked with the size because it is clamped too: 5 is taken as 10, so 1000×500
// becomes 100×50, and 250 is taken as 200.
TEST(ImageResizeParameters, PercentWidthAndHeightArithmetic) {
  EXPECT_EQ(ImageResizeParameters::fromPercent(1000, 500, 5), (ImageResizeDimensions{100, 50, 10}));
  EXPECT_EQ(ImageResizeParameters::fromPercent(1000, 500, 250), (ImageResizeDimensions{2000, 1000, 200}));
  // A side of 0 still gives 1, the smallest size allowed.
  EXPECT_EQ(ImageResizeParameters::fromPercent(0, 0, 50), (ImageResizeDimensions{1, 1, 50}));
  // 500.5 and 1.5 both round up.
  EXPECT_EQ(ImageResizeParameters::fromPercent(1001, 3, 50), (ImageResizeDimensions{501, 2, 50}));
  // With no original size the lock has no ratio to keep, so the current height of 123 stays and
  // the percentage falls back to 100.
  EXPECT_EQ(ImageResizeParameters::fromWidth(800, 123, 0, 0, true), (ImageResizeDimensions{800, 123, 100}));
  EXPECT_EQ(ImageResizeParameters::fromWidth(800, 123, 4000, 3000, true), (ImageResizeDimensions{800, 600, 20}));
  EXPECT_EQ(ImageResizeParameters::fromWidth(800, 123, 4000, 3000, false), (ImageResizeDimensions{800, 123, 20}));
  // The typed height drives the width: 4000 × 1500 / 3000 = 2000, and 1500 of 3000 is 50 percent.
  EXPECT_EQ(ImageResizeParameters::fromHeight(1500, 10, 4000, 3000, true), (ImageResizeDimensions{2000, 1500, 50}));
  EXPECT_NEAR(ImageResizeParameters::fromWidth(1, 1, 3, 3, false).percent, 33.3333, 1e-3);  // not rounded
  EXPECT_EQ(ImageResizeParameters::clampDimension(0.4), 1);
  EXPECT_EQ(ImageResizeParameters::clampDimension(2.5), 3);
  EXPECT_EQ(ImageResizeParameters::clampDimension(5e6), 999999);
  EXPECT_EQ(ImageResizeParameters::fromPreset("fhd"), (ImageResizeDimensions{1920, 1080, 100}));
  EXPECT_EQ(ImageResizeParameters::fromPreset("avatar"), (ImageResizeDimensions{400, 400, 100}));
  // Caught by hand because the argument, the value and the message are all checked, not just the
  // type.
  try {
    (void)ImageResizeParameters::fromPreset("8k");
    ADD_FAILURE() << "no error";
  } catch (const ImageToolArgumentError& e) {
    EXPECT_EQ(e.argument(), "id");
    EXPECT_EQ(e.value(), "8k");
    EXPECT_EQ(e.message(), "未知尺寸预设");
  }
}

TEST(ImageResizeService, ModesPlanTheSizeAndTheCrop) {
  EXPECT_EQ(ImageResizeService::plan(ResizeMode::fit, 4000, 3000, 800, 600), (ResizePlan{800, 600, 0, 0, 800, 600}));
  // Scales are 0.2 and 0.267; fit takes the smaller, so the height ends at 600 and nothing is
  // cropped.
  EXPECT_EQ(ImageResizeService::plan(ResizeMode::fit, 4000, 3000, 800, 800), (ResizePlan{800, 600, 0, 0, 800, 600}));
  // Fit enlarges as well: the scales are 4 and 8, and 4 gives 400×200.
  EXPECT_EQ(ImageResizeService::plan(ResizeMode::fit, 100, 50, 400, 400), (ResizePlan{400, 200, 0, 0, 400, 200}));
  EXPECT_EQ(ImageResizeService::plan(ResizeMode::fill, 4000, 3000, 800, 800),
            (ResizePlan{1067, 800, 133, 0, 800, 800}));
  EXPECT_EQ(ImageResizeService::plan(ResizeMode::stretch, 4000, 3000, 123, 45), (ResizePlan{123, 45, 0, 0, 123, 45}));
}

TEST(ImagePixels, BilinearResamplingIsTheWrittenFormula) {
  QImage two(2, 1, QImage::Format_RGB32);
  two.setPixel(0, 0, qRgb(0, 0, 0));
  two.setPixel(1, 0, qRgb(255, 255, 255));
  const QImage up = resizeLinear(two, 4, 1);
  // Pixel centres map to (x + 0.5) × 2 / 4 − 0.5, that is −0.25, 0.25, 0.75 and 1.25. The outer
  // two are held at the edge; the inner ones give 63.75 and 191.25, rounded to 64 and 191.
  const int expectedUp[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(qRed(up.pixel(x, 0)), expectedUp[x]) << x;
  }
  QImage four(4, 1, QImage::Format_ARGB32);
  const int values[] = {0, 100, 200, 255};
  for (int x = 0; x < 4; ++x) {
    // Red and alpha share a value so that weighting colour by alpha would show: the first result
    // would then have red 100 instead of 50.
    four.setPixel(x, 0, qRgba(values[x], 0, 0, values[x]));
  }
  const QImage down = resizeLinear(four, 2, 1);
  // Sample points 0.5 and 2.5: 50 and 227.5, which rounds up; alpha is not premultiplied.
  EXPECT_EQ(down.pixel(0, 0), qRgba(50, 0, 0, 50));
  EXPECT_EQ(down.pixel(1, 0), qRgba(228, 0, 0, 228));
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder, which
// QTemporaryDir removes afterwards. Names such as noise.jpg can therefore be reused between tests.
class ResizeFiles : public ::testing::Test {
 protected:
  QString put(const QString& name, const QByteArray& bytes) { return itt::writeFile(dir.filePath(name), bytes); }
  QTemporaryDir dir;
};

TEST_F(ResizeFiles, RejectsLimitsAndInputsWithTheirTexts) {
  const QString jpg = put("a.jpg", encodeJpeg(itt::gradientImage(10, 10), 90));
  const auto& service = ImageResizeService::instance();
  // The first three fail on the limits alone although the input is good; the last two have valid
  // limits and fail on the file.
  const std::pair<ImageResizeRequest, QString> cases[] = {
      {{.inputPath = jpg, .minBytes = 0}, "最小文件体积必须大于 0"},
      {{.inputPath = jpg, .maxBytes = -1}, "最大文件体积必须大于 0"},
      {{.inputPath = jpg, .minBytes = 10, .maxBytes = 5}, "最小文件体积不能大于最大文件体积"},
      {{.inputPath = dir.filePath("missing.jpg")}, "输入文件不存在: " + dir.filePath("missing.jpg")},
      {{.inputPath = put("text.png", "hello, not a picture")}, QString::fromUtf8("无法读取图片：文件已损坏或不是图片（text.png）")},
  };
  for (const auto& [request, message] : cases) {
    const ImageResizeResult result = service.resizeNow(request);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage, message);
  }
  // Only a.jpg and text.png, the two inputs, may remain: a failed run must leave no output behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ResizeFiles, WritesBesideTheInputInTheFormatOfTheOutputName) {
  const QString input = put("cat.png", encodePng(itt::gradientImage(40, 30), 6));
  const auto& service = ImageResizeService::instance();
  // 40×30 fitted into 20×20 scales by 0.5, hence 20×15 and not the size asked for.
  const auto first = service.resizeNow({.inputPath = input, .width = 20, .height = 20, .mode = ResizeMode::fit});
  ASSERT_TRUE(first.success) << first.errorMessage.value_or("").toStdString();
  EXPECT_EQ(first.outputPath, dir.filePath("cat_resized.png"));
  EXPECT_EQ(first.width, 20);
  EXPECT_EQ(first.height, 15);
  EXPECT_EQ(first.fileSize, QFileInfo(*first.outputPath).size());
  // The same again never overwrites.
  const auto second = service.resizeNow({.inputPath = input, .width = 20, .height = 20});
  EXPECT_EQ(second.outputPath, dir.filePath("cat_resized_1.png"));
  // Covers an explicit output path in a folder the test has not made. The .webp name comes back as
  // .png, and the bytes are checked too, so the extension and the content must agree.
  const auto webp = service.resizeNow(
      {.inputPath = input, .width = 8, .height = 8, .mode = ResizeMode::fill, .outputPath = dir.filePath("out/a.webp")});
  ASSERT_TRUE(webp.success);
  EXPECT_EQ(webp.outputPath, dir.filePath("out/a.png"));
  EXPECT_EQ(detectImageFormat(itt::readFile(*webp.outputPath)), "png");
  EXPECT_EQ(decodeImage(itt::readFile(*webp.outputPath)).size(), QSize(8, 8));
}

TEST_F(ResizeFiles, SearchesTheJpegQualityUnderTheMaximum) {
  const QString input = put("noise.jpg", encodeJpeg(resizeNoiseImage(120, 120), 95));
  const auto& service = ImageResizeService::instance();
  const QByteArray atFull = encodeJpeg(resizeNoiseImage(120, 120), 90);
  // Sixty percent of the size at quality 90 is too little for the first encoding, which forces the
  // search.
  const qint64 maximum = atFull.size() * 6 / 10;
  const auto fitted = service.resizeNow(
      {.inputPath = input, .width = 120, .height = 120, .mode = ResizeMode::stretch, .quality = 90, .maxBytes = maximum});
  ASSERT_TRUE(fitted.success) << fitted.errorMessage.value_or("").toStdString();
  EXPECT_LE(*fitted.fileSize, maximum);
  // Too small for a JPEG of this noise even at quality 1, so the search ends with nothing chosen.
  const auto impossible = service.resizeNow({.inputPath = input, .width = 120, .height = 120, .maxBytes = 200});
  EXPECT_EQ(impossible.errorMessage, "固定尺寸和格式即使使用最低质量仍超过最大文件体积");
  // GIF and BMP sizes do not depend on the quality: no search at all.
  const QString bmp = put("b.bmp", encodeBmp(itt::gradientImage(30, 30)));
  EXPECT_EQ(service.resizeNow({.inputPath = bmp, .width = 30, .height = 30, .maxBytes = 100}).errorMessage,
            "固定尺寸和格式即使使用最低质量仍超过最大文件体积");
}

TEST_F(ResizeFiles, PadsUpToTheMinimumAndLandsInsideATightRange) {
  const auto& service = ImageResizeService::instance();
  const QString jpg = put("small.jpg", encodeJpeg(itt::gradientImage(16, 16), 80));
  // A 16×16 JPEG is far below 50000 bytes, so nearly the whole file is padding. It must hit the
  // minimum exactly and still decode to the same size.
  const auto padded = service.resizeNow({.inputPath = jpg, .width = 16, .height = 16, .minBytes = 50000});
  ASSERT_TRUE(padded.success);
  EXPECT_EQ(*padded.fileSize, 50000);
  EXPECT_EQ(QFileInfo(*padded.outputPath).size(), 50000);
  EXPECT_EQ(decodeImage(itt::readFile(*padded.outputPath)).size(), QSize(16, 16));

  const QString gif = put("small.gif", encodeGif(itt::gradientImage(16, 16)));
  const auto gifPadded = service.resizeNow({.inputPath = gif, .width = 16, .height = 16, .minBytes = 5000});
  ASSERT_TRUE(gifPadded.success);
  // GIF padding cannot reach each byte count, so one byte over is accepted.
  EXPECT_GE(*gifPadded.fileSize, 5000);
  EXPECT_LE(*gifPadded.fileSize, 5001);

  // Minimum equal to maximum: the encoding is made small enough for the padding to land exactly.
  const QString noise = put("noise.jpg", encodeJpeg(resizeNoiseImage(100, 100), 95));
  // The size at quality 60 is the only size allowed, so the run has to come down from 90 and then
  // fill the gap that is left.
  const qint64 exact = encodeJpeg(resizeNoiseImage(100, 100), 60).size();
  const auto tight = service.resizeNow(
      {.inputPath = noise, .width = 100, .height = 100, .quality = 90, .minBytes = exact, .maxBytes = exact});
  ASSERT_TRUE(tight.success) << tight.errorMessage.value_or("").toStdString();
  EXPECT_EQ(*tight.fileSize, exact);

  // A range narrower than any padding can hit.
  const QString png = put("p.png", encodePng(itt::gradientImage(4, 4), 9));
  // Measured with the level the service uses for quality 90, so its first encoding is exactly one
  // byte under the minimum. The smallest PNG padding then passes the maximum, and the smaller
  // second encoding cannot make room for it.
  const qint64 size = encodePng(itt::gradientImage(4, 4), pngLevelForQuality(90)).size();
  EXPECT_EQ(service
                .resizeNow({.inputPath = png, .width = 4, .height = 4, .mode = ResizeMode::stretch, .quality = 90,
                            .minBytes = size + 1, .maxBytes = size + 2})
                .errorMessage,
            "格式元数据的最小开销无法同时满足当前文件体积上下限");
}

TEST_F(ResizeFiles, DimensionsOfAFileOrNothing) {
  // Unequal sides, so a swap of width and height would be noticed.
  const QString input = put("d.png", encodePng(itt::gradientImage(13, 7), 6));
  EXPECT_EQ(ImageResizeService::instance().getImageDimensionsNow(input), QSize(13, 7));
  EXPECT_EQ(ImageResizeService::instance().getImageDimensionsNow(dir.filePath("none.png")), std::nullopt);
  // The .png name does not help: the content decides.
  EXPECT_EQ(ImageResizeService::instance().getImageDimensionsNow(put("t.png", "text")), std::nullopt);
}

}  // namespace
}  // namespace features::image_tools
