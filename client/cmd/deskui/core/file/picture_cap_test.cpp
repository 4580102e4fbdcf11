#include "core/file/picture_cap.h"

#include "core/file/picture_data.h"
#include "testing/gif_frames.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace core::file {
namespace {

QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
QByteArray be32(quint32 v) {
  QByteArray out(4, '\0');
  qToBigEndian(v, out.data());
  return out;
}
QByteArray le32(quint32 v) {
  QByteArray out(4, '\0');
  qToLittleEndian(v, out.data());
  return out;
}

QByteArray gifOf(int screenWidth, int screenHeight, int left, int top, int width, int height) {
  return deskui_testing::gifWithFrames(screenWidth, screenHeight, {{left, top, width, height}});
}

QByteArray encodedAs(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(QImageWriter(&buffer, format).write(image)) << format;
  return out;
}

// Headers alone, each naming a size the body does not hold.
QByteArray pngClaiming(quint32 width, quint32 height) {
  const QByteArray ihdr = "IHDR" + be32(width) + be32(height) + QByteArray::fromHex("0806000000");
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + be32(13) + ihdr + be32(0) + be32(0) + "IEND" + be32(0xAE426082);
}
QByteArray jpegClaiming(int width, int height) {
  const auto be16 = [](int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF)); };
  return QByteArray::fromHex("ffd8ffc0000b08") + be16(height) + be16(width) + QByteArray::fromHex("01011100ffd9");
}
QByteArray bmpClaiming(int width, int height) {
  return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) +
         le16(24) + le32(0) + QByteArray(20, '\0');
}
QByteArray webpClaiming(int width, int height) {
  const auto le24 = [](int v) { return le32(quint32(v)).left(3); };
  const QByteArray vp8x = "VP8X" + le32(10) + QByteArray(4, '\0') + le24(width - 1) + le24(height - 1);
  return "RIFF" + le32(quint32(4 + vp8x.size())) + "WEBP" + vp8x;
}
QByteArray tiffClaiming(int width, int height) {
  const auto entry = [](int tag, quint32 value) { return le16(tag) + le16(4) + le32(1) + le32(value); };
  return QByteArray("II*\0", 4) + le32(8) + le16(2) + entry(256, quint32(width)) + entry(257, quint32(height)) + le32(0);
}

TEST(PictureCap, EveryReaderRefusesAHostileHeaderBeforeAnyDecode) {
  const QByteArray png = encodedAs(QImage(40, 30, QImage::Format_RGB32), "png");
  const QByteArray gif = gifOf(1, 1, 0, 0, 1, 1);
  const struct {
    const char* what;
    QByteArray bytes;
    PictureLimits limits;
    std::optional<PictureRefusal> refusal;
    QSize canvas;
  } cases[] = {
      {"png", png, {}, std::nullopt, {40, 30}},
      {"gif", gif, {}, std::nullopt, {1, 1}},
      {"png over the cap by its header", pngClaiming(20000, 20000), {}, PictureRefusal::tooLarge, {20000, 20000}},
      {"jpeg over the cap by its frame header", jpegClaiming(60000, 60000), {}, PictureRefusal::tooLarge, {60000, 60000}},
      {"bmp over the cap", bmpClaiming(30000, -30000), {}, PictureRefusal::tooLarge, {30000, 30000}},
      {"webp canvas over the cap", webpClaiming(20000, 20000), {}, PictureRefusal::tooLarge, {20000, 20000}},
      {"tiff over the cap", tiffClaiming(20000, 20000), {}, PictureRefusal::tooLarge, {20000, 20000}},
      {"gif: a small frame on a screen over the cap", gifOf(16383, 16383, 0, 0, 64, 64), {.maxSide = 512},
       PictureRefusal::tooLarge, {16383, 16383}},
      {"gif: a small screen with a frame reaching past it", gifOf(64, 64, 60000, 0, 64, 64), {.maxSide = 512},
       PictureRefusal::tooLarge, {60064, 64}},
      {"gif within its box", gifOf(64, 64, 0, 0, 64, 64), {.maxSide = 512}, std::nullopt, {64, 64}},
      {"png cut inside its header", png.left(20), {}, PictureRefusal::incomplete, {}},
      {"png cut short", png.chopped(12), {}, PictureRefusal::incomplete, {40, 30}},
      {"gif with its screen only", gifOf(64, 64, 0, 0, 64, 64).left(19), {}, PictureRefusal::incomplete, {}},
      {"no picture", QByteArray("plain text"), {}, PictureRefusal::notPicture, {}},
  };
  const int limit = QImageReader::allocationLimit();
  for (const auto& c : cases) {
    const PictureCheck check = checkPicture(c.bytes, c.limits);
    EXPECT_EQ(check.refusal, c.refusal) << c.what;
    EXPECT_EQ(check.canvas, c.canvas) << c.what;
    // A refusal is decided before the decoder runs: decoding would answer undecodable at most.
    const CheckedPicture decoded = decodeCheckedPicture(c.bytes, {.limits = c.limits});
    EXPECT_EQ(decoded.check.refusal, c.refusal) << c.what;
    EXPECT_EQ(decoded.image.isNull(), c.refusal.has_value()) << c.what;
  }
  EXPECT_EQ(QImageReader::allocationLimit(), limit) << "no decode leaves the toolkit's limit raised";
}

// The toolkit's limit is one for the whole process: raised while a checked decode needs it, back to
// what it was once the last one ends, so no other reader inherits it.
TEST(PictureCap, TheRaisedLimitLastsAsLongAsTheCheckedDecodes) {
  const int before = QImageReader::allocationLimit();
  ASSERT_GT(before, 0);
  {
    const PictureDecodeAllowance big(QSize(16000, 16000));
    const int raised = QImageReader::allocationLimit();
    EXPECT_GT(raised, 16000LL * 16000 * 8 / (1024 * 1024));
    {
      const PictureDecodeAllowance small(QSize(100, 100));
      EXPECT_EQ(QImageReader::allocationLimit(), raised);
    }
    EXPECT_EQ(QImageReader::allocationLimit(), raised);
  }
  EXPECT_EQ(QImageReader::allocationLimit(), before);
  {
    // Never lowered: a small picture leaves a larger limit alone.
    const PictureDecodeAllowance small(QSize(10, 10));
    EXPECT_EQ(QImageReader::allocationLimit(), before);
  }
  // A 6000 × 6000 grey picture passes the toolkit's default but decodes under the allowance.
  QImage grey(6000, 6000, QImage::Format_Grayscale8);
  grey.fill(90);
  const QByteArray png = encodedAs(grey, "png");
  const CheckedPicture decoded = decodeCheckedPicture(png);
  EXPECT_EQ(decoded.image.size(), QSize(6000, 6000));
  EXPECT_EQ(decodeCheckedPicture(png, {.fitInside = QSize(300, 300)}).image.size(), QSize(300, 300));
  EXPECT_EQ(QImageReader::allocationLimit(), before);
}

}  // namespace
}  // namespace core::file
