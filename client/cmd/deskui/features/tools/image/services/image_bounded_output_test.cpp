// What the tools make from a picture is bounded as the picture is: a fill makes its crop alone, a
// preview never makes the canvas it reduces, an encode given up frees its buffers once, and a
// picture whose library would pass the memory bound is refused saying why.

#include "core/file/picture_memory.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_stitch_service.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "testing/address_space.h"
#include "testing/gif_frames.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace features::image_tools {
namespace {

using deskui_testing::withinAddressSpace;

QByteArray leBytes(quint32 v, int width) {
  QByteArray out;
  for (int i = 0; i < width; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  return out;
}

// A 24-bit BMP of one column.
QByteArray columnBmp(const QImage& image) {
  const quint32 stride = (quint32(image.width()) * 3 + 3) / 4 * 4;
  const quint32 n = stride * quint32(image.height());
  QByteArray out = "BM" + leBytes(54 + n, 4) + leBytes(0, 4) + leBytes(54, 4) + leBytes(40, 4) +
                   leBytes(quint32(image.width()), 4) + leBytes(quint32(image.height()), 4) + leBytes(1, 2) +
                   leBytes(24, 2) + leBytes(0, 4) + leBytes(n, 4) + QByteArray(16, '\0');
  for (int y = image.height() - 1; y >= 0; --y) {
    QByteArray row(int(stride), '\0');
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      row[x * 3] = char(qBlue(p));
      row[x * 3 + 1] = char(qGreen(p));
      row[x * 3 + 2] = char(qRed(p));
    }
    out += row;
  }
  return out;
}

// An RLE8 BMP that claims a large canvas and paints one run before its end.
QByteArray runLengthBmp(int width, int height) {
  const QByteArray palette = leBytes(0x00204080, 4) + leBytes(0x00FFFFFF, 4);
  const QByteArray data = QByteArray::fromHex("0301") + QByteArray::fromHex("0001");
  const quint32 start = 54 + quint32(palette.size());
  return "BM" + leBytes(start + quint32(data.size()), 4) + leBytes(0, 4) + leBytes(start, 4) + leBytes(40, 4) +
         leBytes(quint32(width), 4) + leBytes(quint32(height), 4) + leBytes(1, 2) + leBytes(8, 2) + leBytes(1, 4) +
         leBytes(quint32(data.size()), 4) + leBytes(0, 4) + leBytes(0, 4) + leBytes(2, 4) + leBytes(0, 4) + palette + data;
}

QByteArray progressiveJpeg(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  EXPECT_TRUE(writer.write(image));
  return out;
}

// One byte of the first image data chunk changed, its CRC made right: only the stream is damaged.
QByteArray damagedPng(const QByteArray& png) {
  QByteArray out = png;
  for (qsizetype i = 8; i + 12 <= out.size();) {
    const qsizetype length = qFromBigEndian<quint32>(out.constData() + i);
    if (out.mid(i + 4, 4) == "IDAT") {
      out[i + 8 + length / 2] = char(out[i + 8 + length / 2] ^ 0x5A);
      const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + i + 4), uInt(length + 4)));
      qToBigEndian(crc, out.data() + i + 8 + length);
      break;
    }
    i += 12 + length;
  }
  return out;
}

class BoundedOutput : public ::testing::Test {
 protected:
  QString put(const QString& name, const QByteArray& bytes) { return itt::writeFile(dir.filePath(name), bytes); }
  QTemporaryDir dir;
};

TEST_F(BoundedOutput, AFillMakesOnlyItsCropWithThePixelsOfTheWholeResize) {
  const struct {
    QSize source;
    QSize target;
  } shapes[] = {{{7, 5}, {13, 4}}, {{1, 97}, {40, 22}}, {{97, 1}, {9, 30}}, {{64, 48}, {20, 20}}, {{30, 20}, {30, 20}}};
  for (const auto& shape : shapes) {
    const QImage image = itt::noiseImage(shape.source.width(), shape.source.height());
    const ResizePlan p = ImageResizeService::plan(ResizeMode::fill, image.width(), image.height(), shape.target.width(),
                                                  shape.target.height());
    const QImage whole = resizeLinear(image, p.resizeWidth, p.resizeHeight).copy(p.cropX, p.cropY, p.outputWidth, p.outputHeight);
    EXPECT_EQ(ImageResizeService::resized(image, ResizeMode::fill, shape.target.width(), shape.target.height()), whole)
        << shape.source.width() << "x" << shape.source.height();
  }
  // A 1 × 97 BMP (decoded whole) and a 1 × 65500 JPEG (resized while it decodes) filled to
  // 3840 × 2160: a resize whose whole picture would take gigabytes makes the crop's 33 MB.
  const QString bmp = put("column.bmp", columnBmp(itt::noiseImage(1, 97)));
  const QString jpeg = put("column.jpg", encodeJpeg(itt::gradientImage(1, 65500), 90));
  for (const QString& input : {bmp, jpeg}) {
    EXPECT_TRUE(withinAddressSpace(qint64(320) << 20, [&] {
      const ImageResizeResult result = ImageResizeService::instance().resizeNow(
          {.inputPath = input, .width = 3840, .height = 2160, .mode = ResizeMode::fill, .outputPath = dir.filePath("out.png")});
      return result.success && result.width == 3840 && result.height == 2160;
    })) << input.toStdString();
  }
}

TEST_F(BoundedOutput, AnEncodeGivenUpFreesItsOutputOnceAndAWholeOneIsAPicture) {
  const QImage noise = itt::noiseImage(300, 300);
  {
    // Past libjpeg's first 4 KB of output, then dropped before its end.
    JpegRowEncoder encoder(300, 300, 95);
    encoder.writeRows(noise.constBits(), noise.bytesPerLine(), 200);
  }
  JpegRowEncoder encoder(300, 300, 95);
  encoder.writeRows(noise.constBits(), noise.bytesPerLine(), 300);
  const QByteArray bytes = encoder.finish();
  EXPECT_GT(bytes.size(), 64 * 1024);
  EXPECT_EQ(QImage::fromData(bytes, "jpeg").size(), QSize(300, 300));
  // A picture with a damaged byte in its image data is refused before any encode starts.
  const QString damaged = put("damaged.png", damagedPng(encodePng(itt::noiseImage(111, 111), 6)));
  const QString other = put("other.png", encodePng(itt::noiseImage(111, 111), 6));
  const ImageStitchResult result =
      ImageStitchService::instance().stitchByPathsNow({.imagePaths = {damaged, other}, .outputPath = dir.filePath("o.jpg")});
  EXPECT_FALSE(result.success);
  ASSERT_TRUE(result.error);
  EXPECT_THROW(std::rethrow_exception(result.error), ImageUnreadableError);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("o.jpg")));
}

TEST_F(BoundedOutput, APreviewIsReducedAsItsRowsComeForATinyFileOfAHugeCanvas) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"screen.gif", deskui_testing::gifWithFrames(17320, 17320, {{0, 0, 1, 1}})},
      {"runs.bmp", runLengthBmp(17320, 17320)},
  };
  for (const auto& c : cases) {
    ASSERT_LT(c.bytes.size(), 100) << c.name;
    const QString path = put(QString::fromLatin1(c.name), c.bytes);
    EXPECT_TRUE(withinAddressSpace(qint64(128) << 20, [&] {
      const CheckedPreview preview = loadCheckedPreview(path, 1024);
      return !preview.problem && preview.preview.size() == QSize(1024, 1024);
    })) << c.name;
  }
}

TEST_F(BoundedOutput, APictureItsLibraryCannotHoldWithinTheBoundIsTooLargeAndSaysWhy) {
  const QString path = put("scans.jpg", progressiveJpeg(itt::noiseImage(1200, 1200)));
  const core::file::ScopedPictureMemoryBound bound(qint64(8) << 20);
  try {
    (void)decodeImageFile(path);
    ADD_FAILURE() << "decoded past the bound";
  } catch (const ImageTooLargeError& e) {
    EXPECT_EQ(e.size(), QSize(1200, 1200));
    EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("图片过大（1200×1200）：解码需要约 "))) << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith(QString::fromUtf8(" MB 内存，超过 8 MB 的上限（scans.jpg）"))) << e.message().toStdString();
  }
  // Its preview holds little beside libjpeg's coefficients, and is made.
  const CheckedPreview preview = loadCheckedPreview(path, 100);
  EXPECT_FALSE(preview.problem);
  EXPECT_FALSE(preview.preview.isNull());
}

}  // namespace
}  // namespace features::image_tools
