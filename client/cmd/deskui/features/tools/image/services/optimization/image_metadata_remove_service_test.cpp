/*
 * Runs metadata removal on small pictures built in code and written to a temporary directory, then
 * reads the copies back to check size, pixels, names and leftover tags. The file tests call
 * removeNow directly, so they need no event loop or worker. Checks by command-line programs run
 * only where runChecker gives a result. The last test skips files and compares applyOrientation
 * with pixel positions worked out by hand.
 */
#include "features/tools/image/services/optimization/image_metadata_remove_service.h"

#include "features/tools/image/services/analysis/exif_reader.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/testing/exif_writer.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// Left half red, right half blue: after a quarter turn the halves say which way it went.
QImage sidewaysPicture() {
  // Twice as wide as high, so a quarter turn also shows in the size: 40 × 20 becomes 20 × 40.
  QImage image = itt::filledImage(40, 20, qRgb(255, 0, 0));
  for (int y = 0; y < 20; ++y) {
    for (int x = 20; x < 40; ++x) {
      image.setPixel(x, y, qRgb(0, 0, 255));
    }
  }
  return image;
}

// Wide limits, because JPEG is lossy and a pure red of 255, 0, 0 need not come back exactly.
bool reddish(QRgb p) { return qRed(p) > 180 && qBlue(p) < 80; }
bool bluish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80; }

class MetadataFiles : public ::testing::Test {
 protected:
  // Each test gets its own fixture and so its own directory: names such as photo_clean.jpg start
  // free, and the files go when the test ends.
  QTemporaryDir dir;
  const ImageMetadataRemoveService& service = ImageMetadataRemoveService::instance();
};

TEST_F(MetadataFiles, TurnedJpegComesOutUprightOrAsStoredWithoutExif) {
  const QString input = itt::writeFile(dir.filePath("photo.jpg"), encodeJpeg(sidewaysPicture(), 95));
  ASSERT_TRUE(itt::writeExifTags(input, {{"Exif.Image.Orientation", "6"},
                                         {"Exif.Image.Make", "Canon"},
                                         {"Exif.GPSInfo.GPSLatitude", "40/1 26/1 4612/100"}}));
  // Proves the tag was really written; otherwise a copy without EXIF would say nothing about its
  // removal.
  ASSERT_EQ(ExifReader::orientation(itt::readFile(input)), 6);

  const auto upright = service.removeNow({.inputPath = input, .outputDir = dir.filePath("out"), .keepOrientation = true});
  ASSERT_TRUE(upright.success) << upright.errorMessage.value_or("").toStdString();
  EXPECT_EQ(upright.outputPath, dir.filePath("out/photo_clean.jpg"));
  EXPECT_EQ(upright.width, 20);
  EXPECT_EQ(upright.height, 40);
  const QImage turned = decodeImage(itt::readFile(*upright.outputPath));
  ASSERT_EQ(turned.size(), QSize(20, 40));
  // Both samples lie far from the border between the colours at row 20, where JPEG could blend
  // them.
  EXPECT_TRUE(reddish(turned.pixel(10, 5)));  // the left half went to the top
  EXPECT_TRUE(bluish(turned.pixel(10, 35)));
  EXPECT_TRUE(ExifReader::read(*upright.outputPath).isEmpty());

  const auto stored = service.removeNow({.inputPath = input, .outputDir = dir.filePath("out"), .keepOrientation = false});
  ASSERT_TRUE(stored.success);
  // The first copy still holds photo_clean.jpg in the same folder, so this one gets a number
  // instead of replacing it.
  EXPECT_EQ(stored.outputPath, dir.filePath("out/photo_clean_1.jpg"));
  EXPECT_EQ(stored.width, 40);
  EXPECT_EQ(stored.height, 20);
  EXPECT_TRUE(ExifReader::read(*stored.outputPath).isEmpty());
  for (const QString& written : {*upright.outputPath, *stored.outputPath}) {
    // A second reader, independent of ExifReader: it prints a line per tag, so empty output means
    // none is left.
    if (const auto run = itt::runChecker("exiftool", {"-EXIF:all", "-GPS:all", "-s", written})) {
      EXPECT_EQ(run->output.trimmed(), QString()) << run->output.toStdString();
    }
    if (const auto run = itt::runChecker("jpeginfo", {"-c", written})) {
      EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
    }
  }
}

TEST_F(MetadataFiles, PngOrientationIsAppliedOnlyWhenKept) {
  const QImage picture = itt::gradientImage(5, 3);
  const QString input = itt::writeFile(dir.filePath("shot.png"), encodePng(picture, 6));
  ASSERT_TRUE(itt::writeExifTags(input, {{"Exif.Image.Orientation", "3"}}));
  // The copies go beside the input, and the suffix keeps it untouched, so the second call still
  // reads the tagged file.
  const auto kept = service.removeNow({.inputPath = input, .outputDir = dir.path(), .keepOrientation = true});
  ASSERT_TRUE(kept.success);
  const QImage rotated = decodeImage(itt::readFile(*kept.outputPath));
  // A half turn of 5 × 3 brings (4, 2) to (0, 0); PNG is lossless, so the pixels can be compared
  // exactly.
  EXPECT_EQ(rotated.pixel(0, 0), picture.pixel(4, 2));
  const auto plain = service.removeNow({.inputPath = input, .outputDir = dir.path(), .keepOrientation = false});
  EXPECT_EQ(decodeImage(itt::readFile(*plain.outputPath)).pixel(0, 0), picture.pixel(0, 0));
  const QByteArray bytes = itt::readFile(*kept.outputPath);
  // PNG can carry EXIF in its own chunk or as a text profile, so the raw bytes are searched for
  // both.
  EXPECT_FALSE(bytes.contains("eXIf"));
  EXPECT_FALSE(bytes.contains("Raw profile"));
  if (const auto run = itt::runChecker("pngcheck", {*kept.outputPath})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
  }
}

TEST_F(MetadataFiles, NamesFollowTheFormatWritten) {
  QByteArray webp;
  {
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "webp").write(itt::gradientImage(8, 8));
  }
  const auto fromWebp =
      service.removeNow({.inputPath = itt::writeFile(dir.filePath("photo.webp"), webp), .outputDir = dir.path()});
  ASSERT_TRUE(fromWebp.success);
  EXPECT_EQ(fromWebp.outputPath, dir.filePath("photo_clean.png"));
  EXPECT_EQ(detectImageFormat(itt::readFile(*fromWebp.outputPath)), "png");
  const auto upper = service.removeNow(
      {.inputPath = itt::writeFile(dir.filePath("Photo.JPEG"), encodeJpeg(itt::gradientImage(8, 8), 90)),
       .outputDir = dir.path()});
  EXPECT_EQ(upper.outputPath, dir.filePath("Photo_clean.jpeg"));
  EXPECT_EQ(detectImageFormat(itt::readFile(*upper.outputPath)), "jpeg");
  // Bytes that are no picture fail with the bare file name in the message, while a missing input
  // is reported with its whole path.
  EXPECT_EQ(service.removeNow({.inputPath = itt::writeFile(dir.filePath("x.jpg"), "text"), .outputDir = dir.path()})
                .errorMessage,
            QString::fromUtf8("无法读取图片：文件已损坏或不是图片（x.jpg）"));
  EXPECT_EQ(service.removeNow({.inputPath = dir.filePath("none.jpg"), .outputDir = dir.path()}).errorMessage,
            "输入文件不存在: " + dir.filePath("none.jpg"));
}

TEST(ImageMetadataRemoveService, OrientationTable) {
  const QImage p = itt::gradientImage(3, 2);
  const auto at = [](const QImage& image, int x, int y) { return image.pixel(x, y); };
  EXPECT_EQ(ImageMetadataRemoveService::applyOrientation(p, 1), p);
  EXPECT_EQ(at(ImageMetadataRemoveService::applyOrientation(p, 2), 0, 0), at(p, 2, 0));
  EXPECT_EQ(at(ImageMetadataRemoveService::applyOrientation(p, 3), 0, 0), at(p, 2, 1));
  EXPECT_EQ(at(ImageMetadataRemoveService::applyOrientation(p, 4), 0, 0), at(p, 0, 1));
  // 5 is the transpose, 7 the transverse.
  const QImage five = ImageMetadataRemoveService::applyOrientation(p, 5);
  EXPECT_EQ(five.size(), QSize(2, 3));
  EXPECT_EQ(at(five, 0, 0), at(p, 0, 0));
  // A transpose sends (x, y) to (y, x), so (2, 1) lands on (1, 2).
  EXPECT_EQ(at(five, 1, 2), at(p, 2, 1));
  EXPECT_EQ(at(ImageMetadataRemoveService::applyOrientation(p, 6), 1, 0), at(p, 0, 0));
  const QImage seven = ImageMetadataRemoveService::applyOrientation(p, 7);
  EXPECT_EQ(at(seven, 0, 0), at(p, 2, 1));
  EXPECT_EQ(at(ImageMetadataRemoveService::applyOrientation(p, 8), 0, 2), at(p, 0, 0));
  EXPECT_EQ(ImageMetadataRemoveService::applyOrientation(p, 9), p);
}

}  // namespace
}  // namespace features::image_tools
