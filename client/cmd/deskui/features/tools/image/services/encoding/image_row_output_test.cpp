// Outputs written row by row: a BMP is the toolkit writer's own bytes, a TIFF is what libtiff's
// tools read back, and every format's file holds the rows it was given.

#include "features/tools/image/services/encoding/image_row_output.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

// The reference for the bitmap tests: Qt's own writer, into memory. A failed write marks the test
// as failed but still returns what there is.
QByteArray toolkitBmp(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "bmp");
  EXPECT_TRUE(writer.write(QImage(image)));
  return bytes;
}

// The rows of the picture in bands of three, once per pass asked.
ImageRowsPass rowsOf(const QImage& image, int* passes = nullptr) {
  // The picture is captured by reference and has to outlive the returned pass. The pass keeps no
  // position between calls, so each call starts at the top again, as a GIF needs.
  return [&image, passes](const ImageRowsSink& sink) {
    if (passes != nullptr) ++*passes;
    for (int y = 0; y < image.height(); y += 3) {
      // The last band is cut to the rows left: 11 rows go out as 3, 3, 3 and 2.
      sink(image.constScanLine(y), image.bytesPerLine(), std::min(3, image.height() - y));
    }
  };
}

// Writes the picture through writeImageRows and checks the returned count against the file itself.
// It uses EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
QString writtenFile(const QString& path, const ImageRowOutput& output, const QImage& image, int* passes = nullptr) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
  const qint64 written = writeImageRows(file, output, image.size(), image.hasAlphaChannel(), rowsOf(image, passes));
  // Closing flushes what QFile still buffers; the size read by path on the next line would
  // otherwise fall short.
  file.close();
  EXPECT_EQ(written, QFile(path).size()) << path.toStdString();
  return path;
}

TEST(ImageRowOutput, ABitmapWrittenRowByRowIsTheToolkitWritersOwn) {
  // Widths whose rows need 0 to 3 bytes of padding, opaque and with alpha (dropped, its colour kept).
  for (const QSize size : {QSize(4, 3), QSize(5, 7), QSize(6, 2), QSize(7, 5), QSize(1, 1)}) {
    for (const bool alpha : {false, true}) {
      // The picture with alpha shows that dropping alpha leaves the stored colour as it is, with
      // no blending onto a background.
      const QImage image = alpha ? itt::gradientImage(size.width(), size.height(), true, 90) : itt::noiseImage(size.width(), size.height());
      QTemporaryDir dir;
      const QString path = writtenFile(dir.filePath("rows.bmp"), {.format = ImageRowFormat::bmp}, image);
      // Whole files are compared, so header fields, resolution and padding bytes count as much as
      // the pixels.
      EXPECT_EQ(itt::readFile(path), toolkitBmp(image)) << size.width() << "x" << size.height() << (alpha ? " alpha" : "");
      EXPECT_EQ(encodeBmp(image), toolkitBmp(image)) << size.width() << "x" << size.height();
    }
  }
}

TEST(ImageRowOutput, APlainTiffIsReadBackByLibtiffsTools) {
  const QImage image = itt::noiseImage(37, 23);
  QTemporaryDir dir;
  const QString path = writtenFile(dir.filePath("rows.tif"), {.format = ImageRowFormat::tiff}, image);
  // 37 * 23 * 3 + 140 = 2693 bytes. The odd row length of 111 bytes would reveal padding, which
  // this layout does not have.
  EXPECT_EQ(QFile(path).size(), 37 * 23 * 3 + 140);
  if (const auto info = itt::runChecker("tiffinfo", {path})) {
    EXPECT_EQ(info->exitCode, 0) << info->output.toStdString();
    EXPECT_TRUE(info->output.contains("Image Width: 37 Image Length: 23")) << info->output.toStdString();
  }
  QImageReader reader(path);
  // A failed read gives a null picture, whose size differs, so the assertion below stops the test
  // and prints the reader's own message.
  const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(back.size(), image.size()) << reader.errorString().toStdString();
  EXPECT_EQ(back, image.convertToFormat(QImage::Format_RGB32));
}

// Each format's file holds the rows it was given (a lossy JPEG near them); a GIF asks for its rows
// twice, the others once.
TEST(ImageRowOutput, EveryFormatHoldsTheRowsItWasGiven) {
  // One flat colour fits any palette and survives JPEG nearly unchanged, so the tolerances can be
  // tight.
  const QImage image = itt::filledImage(19, 11, qRgb(200, 40, 90));
  const struct {
    ImageRowFormat format;
    const char* name;
    // How often the rows must be asked for; more would mean needless work for whoever produces
    // them.
    int passes;
    int tolerance;
  } cases[] = {{ImageRowFormat::png, "png", 1, 0},  {ImageRowFormat::bmp, "bmp", 1, 0}, {ImageRowFormat::tiff, "tif", 1, 0},
               {ImageRowFormat::gif, "gif", 2, 0},  {ImageRowFormat::jpeg, "jpg", 1, 6}};
  for (const auto& c : cases) {
    QTemporaryDir dir;
    // Raised by the pass itself through the pointer given to writtenFile.
    int passes = 0;
    const QString path = writtenFile(dir.filePath(QStringLiteral("rows.") + c.name), {.format = c.format}, image, &passes);
    EXPECT_EQ(passes, c.passes) << c.name;
    const QImage back = QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), image.size()) << c.name;
    const QRgb p = back.pixel(9, 5);
    // The three channel differences are added up, hence the factor 3: a JPEG may be off by 18 in
    // total, the other formats by nothing.
    EXPECT_LE(std::abs(qRed(p) - 200) + std::abs(qGreen(p) - 40) + std::abs(qBlue(p) - 90), c.tolerance * 3) << c.name;
    if (const auto identified = itt::runChecker("identify", {path})) {
      EXPECT_TRUE(identified->output.contains("19x11")) << c.name << " " << identified->output.toStdString();
    }
  }
}

// The size promises 9 rows while the picture has 8, so the bands are 3, 3 and 2 and each of them
// is accepted. The shortage shows when the encoder or writer is finished, and it must raise there.
TEST(ImageRowOutput, RowsShortOfThePictureAreAFailureNotAFile) {
  const QImage image = itt::noiseImage(8, 8);
  for (const ImageRowFormat format : {ImageRowFormat::png, ImageRowFormat::bmp, ImageRowFormat::tiff, ImageRowFormat::jpeg}) {
    QBuffer buffer;
    // Open for reading and writing, and seekable, so that the BMP fails for its missing row and
    // not for its device.
    buffer.open(QIODevice::ReadWrite);
    EXPECT_THROW((void)writeImageRows(buffer, {.format = format}, QSize(8, 9), false, rowsOf(image)), ImageToolError)
        << int(format);
  }
}

}  // namespace
}  // namespace features::image_tools
