/*
 * Checks the compress, crop and rotate services at two levels. The sizing, rectangle and
 * pixel-turning helpers are called directly on small numbers or pictures, while the file tests put
 * an input in a temporary folder, run the service on it and look at what it wrote. Those tests
 * decode the output again or inspect its bytes, so they cover the chosen name, the encoded format
 * and the pixels together, not just the returned result.
 */
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/transform/image_crop_service.h"
#include "features/tools/image/services/transform/image_rotate_service.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// googletest builds a new fixture for each test, so each gets its own folder and a name such as
// w.webp can be used again without meeting an earlier output.
class GeometryFiles : public ::testing::Test {
 protected:
  QString put(const QString& name, const QByteArray& bytes) { return itt::writeFile(dir.filePath(name), bytes); }
  // Decodes from disk, so that size and pixel checks see the written file and not what the result
  // claims.
  QImage outputOf(const std::optional<QString>& path) { return decodeImage(itt::readFile(path.value_or(QString()))); }
  QTemporaryDir dir;
};

TEST(ImageCompressService, ScalesDownIntoTheBoundsOnly) {
  // The tighter bound decides: 1920/4000 is 0.48 and 1080/3000 is 0.36, so both sides are scaled
  // by 0.36.
  EXPECT_EQ(ImageCompressService::scaledSize(4000, 3000, 1920, 1080), QSize(1440, 1080));
  // Bounds larger than the picture leave it as it is; nothing is scaled up.
  EXPECT_EQ(ImageCompressService::scaledSize(4000, 3000, 8000, 8000), QSize(4000, 3000));
  EXPECT_EQ(ImageCompressService::scaledSize(4000, 3000, 1000, std::nullopt), QSize(1000, 750));
  EXPECT_EQ(ImageCompressService::scaledSize(4000, 3000, std::nullopt, 300), QSize(400, 300));
  EXPECT_EQ(ImageCompressService::scaledSize(4000, 3000, std::nullopt, std::nullopt), QSize(4000, 3000));
  // 10 * 500 / 1001 is 4.995, which must round to 5; cutting off the fraction would give 4.
  EXPECT_EQ(ImageCompressService::scaledSize(1001, 10, 500, std::nullopt), QSize(500, 5));
}

TEST_F(GeometryFiles, CompressNamesTheOutputByTheFormatWritten) {
  const QImage picture = itt::gradientImage(30, 20);
  const auto& service = ImageCompressService::instance();
  struct Case {
    QString input;
    std::optional<QString> output;
    QString expected;
    QByteArray format;
  };
  QByteArray webp;
  {
    // The block ends the QBuffer, which points into webp, before the bytes are used as an input.
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "webp").write(picture);
  }
  // An output keeps its suffix when that format is written (lower-cased for .JPEG). WebP, BMP and
  // a name without suffix come out as JPEG and are named .jpg, even where the caller asked for
  // .bmp or the bytes are PNG. The folder o is not made here, so the service has to create it.
  const Case cases[] = {
      {put("IMG_01.JPEG", encodeJpeg(picture, 90)), std::nullopt, dir.filePath("IMG_01_compressed.jpeg"), "jpeg"},
      {put("w.webp", webp), std::nullopt, dir.filePath("w_compressed.jpg"), "jpeg"},
      {put("noext", encodePng(picture, 6)), std::nullopt, dir.filePath("noext_compressed.jpg"), "jpeg"},
      {put("g.gif", encodeGif(picture)), std::nullopt, dir.filePath("g_compressed.gif"), "gif"},
      {put("x.bmp", encodeBmp(picture)), dir.filePath("o/x_compressed.bmp"), dir.filePath("o/x_compressed.jpg"), "jpeg"},
      {put("p.png", encodePng(picture, 6)), dir.filePath("o/p_small.png"), dir.filePath("o/p_small.png"), "png"},
  };
  for (const auto& c : cases) {
    const auto result = service.compressNow({.inputPath = c.input, .quality = 60, .outputPath = c.output});
    // Fatal on failure, since the path is dereferenced below.
    ASSERT_TRUE(result.success) << c.input.toStdString() << result.errorMessage.value_or("").toStdString();
    EXPECT_EQ(result.outputPath, c.expected);
    const QByteArray written = itt::readFile(*result.outputPath);
    // The format is told from the written bytes, so a right name on wrongly encoded content still
    // fails.
    EXPECT_EQ(detectImageFormat(written), c.format) << c.expected.toStdString();
    EXPECT_EQ(result.compressedSize, written.size());
  }
}

TEST_F(GeometryFiles, CompressNeverTouchesTheInputAndReportsItsFailures) {
  const QByteArray original = encodePng(itt::gradientImage(30, 20), 6);
  const QString input = put("same.png", original);
  const auto& service = ImageCompressService::instance();
  // An empty suffix names the output like the input: the writer takes the next free name.
  const auto result = service.compressNow({.inputPath = input, .quality = 100, .suffix = QString()});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.outputPath, dir.filePath("same_1.png"));
  EXPECT_EQ(itt::readFile(input), original);
  // Quality 100 is compression level 0: the zlib stream says "fastest" and its first block is stored.
  const QByteArray written = itt::readFile(*result.outputPath);
  // The zlib stream starts right after the four letters of the chunk type. Its second byte holds
  // the level in the top two bits, and the third opens the first deflate block, whose type is in
  // bits 1 and 2; 0 there means stored.
  const qsizetype data = written.indexOf("IDAT") + 4;
  EXPECT_EQ(static_cast<unsigned char>(written[data + 1]) >> 6, 0);
  EXPECT_EQ(static_cast<unsigned char>(written[data + 2]) & 0x06, 0);

  // One bound is enough: 30x20 held to a width of 15 is halved to 15x10.
  const auto scaled = service.compressNow({.inputPath = input, .quality = 80, .maxWidth = 15});
  EXPECT_EQ(outputOf(scaled.outputPath).size(), QSize(15, 10));
  EXPECT_EQ(service.compressNow({.inputPath = dir.filePath("nope.png")}).errorMessage,
            "输入文件不存在: " + dir.filePath("nope.png"));
  // The file exists but does not decode; this message gives the bare file name, where the one for
  // a missing file gives the full path.
  EXPECT_EQ(service.compressNow({.inputPath = put("t.jpg", "plain text")}).errorMessage,
            QString::fromUtf8("无法读取图片：文件已损坏或不是图片（t.jpg）"));
  // A bound of 0 is an error and does not mean "no limit"; leaving the bound out does.
  const auto zero = service.compressNow({.inputPath = input, .maxWidth = 0});
  EXPECT_FALSE(zero.success);
  EXPECT_FALSE(zero.errorMessage.value_or("").isEmpty());
}

TEST(ImageCropService, RectanglesRoundAndStayInsideThePicture) {
  // A width of 0 still gives one pixel, so a rectangle is never empty here.
  EXPECT_EQ(ImageCropService::pixelRect({0.25, 0, 0, 1}, 100, 50), QRect(25, 0, 1, 50));
  // The left edge stays at 80 and the width of 50 is cut to the 20 columns that remain.
  EXPECT_EQ(ImageCropService::pixelRect({0.8, 0, 0.5, 1}, 100, 50), QRect(80, 0, 20, 50));
  // 50.5 rounds up for both; the width is then cut to what is left.
  EXPECT_EQ(ImageCropService::pixelRect({0.5, 0, 0.5, 1}, 101, 10), QRect(51, 0, 50, 10));
  // A left edge before the picture moves to 0, and a top edge past it moves to the last row, 9,
  // which leaves a height of 1.
  EXPECT_EQ(ImageCropService::pixelRect({-1, 2, 3, 3}, 10, 10), QRect(0, 9, 10, 1));

  const NormalizedCropRect fitted = ImageCropService::applyAspectRatio(3000, 4000, {0.1, 0.1, 0.8, 0.8}, 1.0);
  EXPECT_NEAR(fitted.left, 0.2, 1e-12);
  EXPECT_NEAR(fitted.top, 0.1, 1e-12);
  EXPECT_NEAR(fitted.width, 0.6, 1e-12);
  EXPECT_NEAR(fitted.height, 0.8, 1e-12);
  const NormalizedCropRect already{0.1, 0.2, 0.3, 0.4};
  // On a square picture 0.3 by 0.4 already has the ratio 0.75, so the rectangle must come back
  // unchanged but for floating-point error.
  const auto same = ImageCropService::applyAspectRatio(1000, 1000, already, 0.75);
  EXPECT_NEAR(same.left, already.left, 1e-12);
  EXPECT_NEAR(same.width, already.width, 1e-12);
  EXPECT_NEAR(same.height, already.height, 1e-12);
  // Too tall: the height shrinks about the centre.
  const auto wide = ImageCropService::applyAspectRatio(1000, 1000, {0, 0, 1, 1}, 2.0);
  EXPECT_NEAR(wide.height, 0.5, 1e-12);
  EXPECT_NEAR(wide.top, 0.25, 1e-12);
}

TEST_F(GeometryFiles, CropCopiesTheExactPixels) {
  const QImage picture = itt::gradientImage(10, 8, true, 90);
  const QString input = put("c.png", encodePng(picture, 6));
  // On 10x8 pixels this is left 2, top 2, width 5 and height 4. PNG is lossless, so the two
  // opposite corners checked below must match (2,2) and (6,5) of the source exactly.
  const auto result = ImageCropService::instance().cropNow({.inputPath = input, .rect = {0.2, 0.25, 0.5, 0.5}});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.outputPath, dir.filePath("c_cropped.png"));
  EXPECT_EQ(result.width, 5);
  EXPECT_EQ(result.height, 4);
  const QImage out = outputOf(result.outputPath);
  EXPECT_EQ(out.pixel(0, 0), picture.pixel(2, 2));
  EXPECT_EQ(out.pixel(4, 3), picture.pixel(6, 5));
  EXPECT_EQ(ImageCropService::instance().cropNow({.inputPath = put("n.png", "xx")}).errorMessage,
            QString::fromUtf8("无法读取图片：文件已损坏或不是图片（n.png）"));
}

TEST(ImageRotateService, QuarterTurnsAndMirrorsMovePixelsExactly) {
  QImage picture = itt::gradientImage(4, 3);
  // Turns are clockwise: in a picture of height h, pixel (x, y) moves to (h - 1 - y, x). With h =
  // 3, (0,0) goes to (2,0) and (3,2) to (0,3).
  const QImage turned = ImageRotateService::rotated(picture, 90);
  ASSERT_EQ(turned.size(), QSize(3, 4));
  EXPECT_EQ(turned.pixel(2, 0), picture.pixel(0, 0));  // top-left becomes top-right
  EXPECT_EQ(turned.pixel(0, 3), picture.pixel(3, 2));
  EXPECT_EQ(ImageRotateService::rotated(picture, 180).pixel(0, 0), picture.pixel(3, 2));
  EXPECT_EQ(ImageRotateService::rotated(picture, 270).pixel(0, 3), picture.pixel(0, 0));
  const QImage flipped = ImageRotateService::mirrored(turned, true, false);
  EXPECT_EQ(flipped.pixel(0, 0), picture.pixel(0, 0));  // mirrors the turned picture, not the input
  EXPECT_EQ(ImageRotateService::mirrored(picture, false, true).pixel(1, 0), picture.pixel(1, 2));
}

TEST_F(GeometryFiles, RotateChecksTheAngleFirstAndWritesTheTurnedPicture) {
  // The file does not exist, yet the error is about the angle: it is checked before the input is
  // opened.
  EXPECT_EQ(ImageRotateService::instance().transformNow({.inputPath = dir.filePath("none.jpg"), .angle = 45}).errorMessage,
            "仅支持 0、90、180、270 度旋转");
  const QImage picture = itt::gradientImage(400, 300);
  const QString input = put("r.png", encodePng(picture, 6));
  // The turn comes first and the mirror second: (0,0) goes to (299,0) in the 300x400 result, then
  // to (299,399).
  const auto result = ImageRotateService::instance().transformNow({.inputPath = input, .angle = 90, .flipVertical = true});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.outputPath, dir.filePath("r_rotated.png"));
  EXPECT_EQ(result.width, 300);
  EXPECT_EQ(result.height, 400);
  EXPECT_EQ(outputOf(result.outputPath).pixel(299, 399), picture.pixel(0, 0));
  QByteArray webp;
  {
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "webp").write(picture);
  }
  // WebP input is written as PNG here, unlike the compress service, which turns it into JPEG.
  const auto fromWebp = ImageRotateService::instance().transformNow({.inputPath = put("w.webp", webp)});
  ASSERT_TRUE(fromWebp.success);
  EXPECT_EQ(fromWebp.outputPath, dir.filePath("w_rotated.png"));
}

// The service turns the picture within its own buffer: every pixel lands where the copying
// turn and mirror put it, for each angle and mirror, on a picture that is not square.
TEST_F(GeometryFiles, RotateInPlaceGivesTheSamePixelsAsTheCopyingTurn) {
  // Sides of 7 and 3 make swapped width and height show up, and odd sides leave a middle row and
  // column that a mirror must keep in place.
  const QImage picture = itt::gradientImage(7, 3);
  const QString input = put("t.png", encodePng(picture, 6));
  for (const int angle : {0, 90, 180, 270}) {
    for (const auto& [horizontal, vertical] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      // Names the angle and both mirrors in a failure, which the loops would otherwise hide.
      SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(angle).arg(horizontal).arg(vertical).toStdString());
      // Each combination has its own output name, such as t_90_10.png, so no run meets the file of
      // another.
      const auto result = ImageRotateService::instance().transformNow(
          {.inputPath = input, .angle = angle, .flipHorizontal = horizontal, .flipVertical = vertical,
           .outputPath = dir.filePath(QStringLiteral("t_%1_%2%3.png").arg(angle).arg(horizontal).arg(vertical))});
      ASSERT_TRUE(result.success);
      // The order matters: after a quarter turn, a left-to-right mirror equals a top-to-bottom
      // mirror made before it.
      const QImage expected = ImageRotateService::mirrored(ImageRotateService::rotated(picture, angle), horizontal, vertical);
      // QImage equality also compares the pixel format, which the decoder may choose differently,
      // so the output is converted first.
      EXPECT_EQ(outputOf(result.outputPath).convertToFormat(expected.format()), expected);
    }
  }
}

}  // namespace
}  // namespace features::image_tools
