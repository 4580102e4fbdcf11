// What the tools make from a picture is bounded as the picture is: a fill makes its crop alone, a
// preview never makes the canvas it reduces, an encode given up frees its buffers once, and a
// picture whose library would pass the memory bound is refused saying why.

#include "core/file/picture_memory.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_stitch_service.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "testing/address_space.h"
#include "testing/gif_frames.h"
#include "testing/picture_memory_bound.h"
#include "testing/streamed_png.h"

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
  // Where each decode runs: in the reader (a picture decoded whole) and here (the row streams).
  const deskui_testing::ScopedPictureMemoryBoundEverywhere bound(qint64(8) << 20);
  const auto saysWhy = [](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const ImageTooLargeError& e) {
      EXPECT_EQ(e.size(), QSize(1200, 1200));
      EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("图片过大（1200×1200）：解码需要约 "))) << e.message().toStdString();
      EXPECT_TRUE(e.message().endsWith(QString::fromUtf8(" MB 内存，超过 8 MB 的上限（scans.jpg）"))) << e.message().toStdString();
    } catch (...) {
      ADD_FAILURE() << "not refused as too large";
    }
  };
  // Decoded whole by the reader, which refuses it with what it would need.
  try {
    (void)decodeImageFile(path);
    ADD_FAILURE() << "decoded past the bound";
  } catch (...) {
    saysWhy(std::current_exception());
  }
  // A resize streams its rows here unless libjpeg's coefficients pass the bound, and a stitch
  // counts what each band's inputs hold: neither goes past it in this process.
  const ImageResizeResult resized =
      ImageResizeService::instance().resizeNow({.inputPath = path, .width = 600, .height = 600, .outputPath = dir.filePath("r.png")});
  EXPECT_FALSE(resized.success);
  saysWhy(resized.error);
  const ImageStitchResult stitched =
      ImageStitchService::instance().stitchByPathsNow({.imagePaths = {path, path}, .outputPath = dir.filePath("s.jpg")});
  EXPECT_FALSE(stitched.success);
  saysWhy(stitched.error);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("r.png")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("s.jpg")));
  // The check of a picked picture refuses it as the run would, before the run, with the same
  // words; its thumbnail alone holds little beside libjpeg's coefficients, and is made.
  const CheckedPreview preview = loadCheckedPreview(path, 100);
  ASSERT_TRUE(preview.problem);
  saysWhy(preview.problem);
  EXPECT_FALSE(decodeCheckedThumbnail(path, 100).isNull());
}

// What a tool makes from a picture comes from the reader's rows a batch at a time and goes out as
// it is encoded: App holds neither the picture nor the output whole, each of which here is larger
// than the room it has.
TEST_F(BoundedOutput, StreamingToolsHoldNeitherThePictureNorTheOutputWhole) {
  // One colour over 8000 × 8000 (256 MB decoded): a file of a few hundred kilobytes, read whole
  // and decoded whole in App before, read twice from the reader's rows now (palette, indices).
  constexpr int side = 8000;
  const QRgb colour = qRgb(40, 90, 160);
  QByteArray flat;
  const std::vector<QRgb> row(size_t(side), colour);
  encodeGifRows(side, side, false,
                [&](const std::function<void(const QRgb*)>& eachRow) {
                  for (int y = 0; y < side; ++y) eachRow(row.data());
                },
                [&](const QByteArray& piece) { flat += piece; });
  const QString gif = put("flat.gif", flat);
  EXPECT_TRUE(withinAddressSpace(qint64(128) << 20, [&] {
    const ImageCompressResult result =
        ImageCompressService::instance().compressNow({.inputPath = gif, .outputPath = dir.filePath("flat_small.gif")});
    return result.success && result.compressedSize == QFileInfo(dir.filePath("flat_small.gif")).size();
  }));
  const ImageHeader header = readImageHeader(dir.filePath("flat_small.gif"));
  EXPECT_EQ(header.size, QSize(side, side));
  const QImage corner = decodeCheckedThumbnail(dir.filePath("flat_small.gif"), 16);
  ASSERT_FALSE(corner.isNull());
  EXPECT_EQ(corner.pixel(0, 0) & 0xffffffu, colour & 0xffffffu);

  // Eight noisy photos in a grid of four columns: a 12000 × 4000 PNG of about 100 MB written band
  // by band, not held until the end.
  QStringList photos;
  for (int i = 0; i < 8; ++i) photos << put(QStringLiteral("photo%1.jpg").arg(i), encodeJpeg(itt::noiseImage(3000, 2000), 95));
  EXPECT_TRUE(withinAddressSpace(qint64(256) << 20, [&] {
    return ImageStitchService::instance()
        .stitchByPathsNow({.imagePaths = photos, .outputPath = dir.filePath("grid.png"), .direction = StitchDirection::grid,
                           .gridColumns = 4, .quality = 100})
        .success;
  }));
  EXPECT_EQ(readImageHeader(dir.filePath("grid.png")).size, QSize(12000, 4000));
  EXPECT_GT(QFileInfo(dir.filePath("grid.png")).size(), qint64(64) << 20);
}

// A stitch admits its canvas as any picture is admitted, before anything is decoded or written:
// past the pixel cap it is refused in the tool's words, naming the size it would have had.
TEST_F(BoundedOutput, AStitchCanvasPastThePixelCapIsRefusedBeforeItStarts) {
  const QString wide = dir.filePath("wide.png");
  ASSERT_TRUE(deskui_testing::writeStreamedPngFile({20000, 8000, deskui_testing::PngColour::grey, 1}, wide));
  const ImageStitchResult result =
      ImageStitchService::instance().stitchByPathsNow({.imagePaths = {wide, wide}, .outputPath = dir.filePath("row.png")});
  EXPECT_FALSE(result.success);
  ASSERT_TRUE(result.error);
  try {
    std::rethrow_exception(result.error);
  } catch (const ImageTooLargeError& e) {
    EXPECT_EQ(e.size(), QSize(40000, 8000));
    EXPECT_EQ(e.message(), QString::fromUtf8("图片过大（40000×8000），最多支持 300 百万像素（row.png）"));
  } catch (...) {
    ADD_FAILURE() << "not refused as too large: " << imageToolErrorMessage(result.error).toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("row.png")));
}

}  // namespace
}  // namespace features::image_tools
