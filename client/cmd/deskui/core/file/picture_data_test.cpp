#include "core/file/picture_data.h"

#include "core/file/local_failure.h"
#include "core/file/picture_local.h"
#include "core/file/picture_source.h"
#include "testing/cut_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace core::file {
namespace {

QByteArray encoded(const QImage& image, const char* format, bool progressive = false) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image)) << format;
  return out;
}

// A baseline JPEG with a restart marker after every row of blocks.
QByteArray jpegWithRestarts(const QImage& image) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.width());
  info.image_height = static_cast<JDIMENSION>(image.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.restart_in_rows = 1;
  jpeg_start_compress(&info, TRUE);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  return out;
}

// 1 × 1, two colours, one frame.
QByteArray tinyGif() {
  return QByteArray::fromHex("474946383961010001008000"
                             "00ffffff000000"
                             "2c00000000010001000002024401003b");
}

// The PNG cut after its first image data chunk and closed with an IEND chunk: every chunk is whole,
// only the image data's stream is not.
QByteArray pngCutAtAChunkAndClosed(const QByteArray& png) {
  qsizetype i = 8;
  while (i + 12 <= png.size()) {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + i);
    const bool data = png.mid(i + 4, 4) == "IDAT";
    i += 12 + length;
    if (data) break;
  }
  EXPECT_LT(i + 12, png.size()) << "the fixture needs a second data chunk";
  return png.left(i) + QByteArray::fromHex("0000000049454e44ae426082");
}

// The PNG with one byte of its first image data chunk changed and the chunk's CRC made right: the
// chunks are whole, the image data's stream is damaged.
QByteArray pngWithADamagedByte(const QByteArray& png) {
  QByteArray out = png;
  qsizetype i = 8;
  while (i + 12 <= out.size()) {
    const qsizetype length = qFromBigEndian<quint32>(out.constData() + i);
    if (out.mid(i + 4, 4) == "IDAT") {
      out[i + 8 + length / 2] = char(out[i + 8 + length / 2] ^ 0x5A);
      const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + i + 4), uInt(length + 4)));
      qToBigEndian(crc, out.data() + i + 8 + length);
      return out;
    }
    i += 12 + length;
  }
  ADD_FAILURE() << "no image data";
  return out;
}

// The WebP cut inside its one chunk, with its RIFF size set to what is left.
QByteArray webpCutWithItsSizeMended(const QByteArray& webp) {
  QByteArray cut = webp.left(webp.size() * 6 / 10);
  qToLittleEndian<quint32>(static_cast<quint32>(cut.size() - 8), cut.data() + 4);
  return cut;
}

using deskui_testing::cutShort;
using deskui_testing::noisePicture;

QByteArray cut(const QByteArray& jpeg) { return cutShort(jpeg); }
QByteArray cutAndClosed(const QByteArray& jpeg) { return cutShort(jpeg, true); }

TEST(PictureData, WholeUntilTheFormatOrTheDecoderSaysItsPictureEndsEarly) {
  const QImage picture = noisePicture(160, 120);
  const QByteArray baseline = encoded(picture, "jpeg");
  const QByteArray progressive = encoded(picture, "jpeg", true);
  const QByteArray restarts = jpegWithRestarts(picture);
  // An APP segment whose payload holds an end-of-image marker, as an embedded thumbnail does.
  const QByteArray thumbnailInside = baseline.left(2) + QByteArray::fromHex("ffe10008ffd8ffd9") + baseline.mid(2);
  const QByteArray grey = encoded(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg");
  const QByteArray png = encoded(picture, "png");
  const QByteArray greyPng = encoded(picture.convertToFormat(QImage::Format_Grayscale8), "png");
  const QByteArray tiff = encoded(picture, "tiff");
  const QByteArray gif = tinyGif();
  const QByteArray bmp = encoded(picture, "bmp");
  const QByteArray webp = encoded(picture, "webp");
  const struct {
    const char* what;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"jpeg", baseline, true},
      {"progressive jpeg", progressive, true},
      {"jpeg with restart markers", restarts, true},
      {"grey jpeg", grey, true},
      {"jpeg with bytes after its end", baseline + "trailing", true},
      {"jpeg with a marker in a segment", thumbnailInside, true},
      {"jpeg without its end marker", baseline.chopped(2), false},
      {"jpeg cut inside a segment", baseline.left(40), false},
      {"that jpeg cut after the segment", thumbnailInside.left(thumbnailInside.size() / 2), false},
      {"jpeg cut at 60 %", cut(baseline), false},
      {"jpeg cut at 60 % with an end marker", cutAndClosed(baseline), false},
      {"progressive jpeg cut at 60 % with an end marker", cutAndClosed(progressive), false},
      {"jpeg with restarts cut at 60 % with an end marker", cutAndClosed(restarts), false},
      {"grey jpeg cut at 60 % with an end marker", cutAndClosed(grey), false},
      {"png", png, true},
      {"png without IEND", png.chopped(12), false},
      {"grey png", greyPng, true},
      {"png cut at a chunk boundary and closed with IEND", pngCutAtAChunkAndClosed(png), false},
      {"png with a damaged byte in its image data", pngWithADamagedByte(png), false},
      {"gif", gif, true},
      {"gif without its trailer", gif.chopped(1), true},
      {"gif cut inside a frame", gif.chopped(4), false},
      {"bmp", bmp, true},
      {"bmp short of its last row", bmp.chopped(1), false},
      {"webp", webp, true},
      {"webp short", webp.chopped(1), false},
      {"webp cut with its size mended", webpCutWithItsSizeMended(webp), false},
      {"tiff", tiff, true},
      {"tiff cut at 60 %", cutShort(tiff), false},
      {"no picture", QByteArray("plain text"), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pictureDataIsWhole(c.bytes), c.whole) << c.what;
  }
  EXPECT_EQ(pictureFormatOf(baseline), "jpeg");
  EXPECT_EQ(pictureFormatOf(webp), "webp");
  EXPECT_EQ(pictureFormatOf(tiff), "tiff");
  EXPECT_EQ(pictureFormatOf("RIFF0000WAVE"), "");
}

TEST(PictureData, ACutPictureOrAnUnreadableFileIsRaisedWithItsPlainCause) {
  QTemporaryDir dir;
  const QByteArray jpeg = encoded(noisePicture(64, 48), "jpeg");
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  };
  const QString whole = write("whole.jpg", jpeg);
  const QString closed = write("closed.jpg", cutAndClosed(jpeg));
  EXPECT_EQ(readWholePicture(whole), jpeg);
  const auto causeOf = [](const QString& path) {
    try {
      (void)readWholePicture(path);
    } catch (const LocalFileError& e) {
      EXPECT_EQ(e.path(), path);
      return std::optional(e.cause());
    }
    return std::optional<LocalFailureCause>();
  };
  EXPECT_EQ(causeOf(closed), LocalFailureCause::pictureIncomplete);
  EXPECT_EQ(causeOf(dir.filePath("missing.jpg")), LocalFailureCause::fileNotFound);
  EXPECT_EQ(causeOf(dir.path()), LocalFailureCause::notARegularFile);

  // Handed on by path: only a picture is read whole.
  EXPECT_EQ(cutPictureFile(closed)->cause(), LocalFailureCause::pictureIncomplete);
  EXPECT_FALSE(cutPictureFile(whole));
  EXPECT_FALSE(cutPictureFile(write("clip.mp4", QByteArray(64, '\0') + cut(jpeg))));
  EXPECT_FALSE(cutPictureFile(dir.filePath("missing.jpg")));
}

// A device that says it holds more than it gives, as a file cut after its size was taken does; it
// counts the reads asked of it.
class ShortDevice final : public QBuffer {
 public:
  ShortDevice(const QByteArray& bytes, qint64 claimed) : claimed_(claimed) {
    setData(bytes);
    open(QIODevice::ReadOnly);
  }
  [[nodiscard]] qint64 size() const override { return claimed_; }
  int reads = 0;

 protected:
  qint64 readData(char* data, qint64 n) override {
    ++reads;
    return QBuffer::readData(data, n);
  }

 private:
  qint64 claimed_;
};

// The completeness walk of a file that ends before its size (cut under the read) stops where the
// file gave out: it is not whole, and the walk asks no more of the file than it holds, however
// large its size said it was (a 64-kB window read again for every byte past the end before).
TEST(PictureData, AFileThatGivesLessThanItsSizeIsWalkedOnlyToWhereItEnds) {
  const QImage picture = noisePicture(96, 64);
  const struct {
    const char* format;
    QByteArray bytes;
  } cases[] = {
      {"jpeg", cut(encoded(picture, "jpeg"))},
      {"png", encoded(picture, "png").chopped(40)},
      {"gif", tinyGif().chopped(3)},
      {"bmp", encoded(picture, "bmp").chopped(100)},
      {"webp", encoded(picture, "webp").chopped(100)},
      {"tiff", encoded(picture, "tiff").chopped(100)},
  };
  for (const auto& c : cases) {
    ShortDevice device(c.bytes, qint64(64) << 20);
    EXPECT_FALSE(here::pictureDataIsWhole(PictureSource(device), c.format)) << c.format;
    EXPECT_LE(device.reads, 8) << c.format;
  }
}

}  // namespace
}  // namespace core::file
