#include "features/tools/image/services/encoding/image_file_size_padding.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace features::image_tools {
namespace {

constexpr qint64 kMarkerLength = 24;  // "vantrel:size-padding:v1" and a zero byte

QString paddingErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const ImageToolError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

quint32 bigEndianAt(const QByteArray& b, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
  return (quint32{p[0]} << 24) | (quint32{p[1]} << 16) | (quint32{p[2]} << 8) | quint32{p[3]};
}

struct PngChunk {
  QByteArray type;
  qsizetype offset;
  bool crcOk;
};

QList<PngChunk> pngChunksOf(const QByteArray& png) {
  QList<PngChunk> chunks;
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const quint32 length = bigEndianAt(png, at);
    const QByteArray type = png.mid(at + 4, 4);
    const QByteArray data = png.mid(at + 8, length);
    chunks.append({type, at, ImageFileSizePadding::pngCrc(type, data) == bigEndianAt(png, at + 8 + length)});
    at += length + 12;
  }
  return chunks;
}

TEST(ImageFileSizePadding, MarkerAndMinimumAdditions) {
  EXPECT_EQ(ImageFileSizePadding::marker(), QByteArray("vantrel:size-padding:v1\0", 24));
  EXPECT_EQ(ImageFileSizePadding::minimumAddedBytes(".jpg"), kMarkerLength + 4);
  EXPECT_EQ(ImageFileSizePadding::minimumAddedBytes(".JPEG"), kMarkerLength + 4);
  EXPECT_EQ(ImageFileSizePadding::minimumAddedBytes(".png"), kMarkerLength + 12);
  EXPECT_EQ(ImageFileSizePadding::minimumAddedBytes(".gif"), kMarkerLength + 1 + 3);
  EXPECT_EQ(ImageFileSizePadding::minimumAddedBytes(".bmp"), kMarkerLength);
  for (const char* ext : {".webp", ".tiff", ".WebP", ""}) {
    EXPECT_EQ(paddingErrorText([&] { (void)ImageFileSizePadding::minimumAddedBytes(ext); }),
              QStringLiteral("当前图片格式不支持最小体积填充: ") + ext);
    EXPECT_EQ(paddingErrorText([&] { (void)ImageFileSizePadding::pad(QByteArray(10, 'x'), ext, 100); }),
              QStringLiteral("当前图片格式不支持最小体积填充: ") + ext);
  }
}

TEST(ImageFileSizePadding, BytesThatReachTheMinimumComeBackUntouched) {
  const QByteArray bytes = encodeJpeg(itt::gradientImage(8, 8), 80);
  const QByteArray same = ImageFileSizePadding::pad(bytes, ".jpg", bytes.size());
  EXPECT_TRUE(same.isSharedWith(bytes));
  // Even the check of the layout is skipped: nothing needs adding.
  EXPECT_EQ(ImageFileSizePadding::pad("not an image", ".png", 5), QByteArray("not an image"));
}

TEST(ImageFileSizePadding, JpegSegmentsNeverExceed65537NorFallBelowFour) {
  const std::pair<qint64, QList<qint64>> cases[] = {
      {100, {100}},
      {65537, {65537}},
      {65538, {65534, 4}},
      {65539, {65535, 4}},
      {65541, {65537, 4}},
      {200000, {65537, 65537, 65537, 3389}},
  };
  for (const auto& [missing, sizes] : cases) {
    EXPECT_EQ(ImageFileSizePadding::jpegSegmentSizes(missing), sizes) << missing;
  }
}

TEST(ImageFileSizePadding, JpegGetsApp15SegmentsRightAfterTheStartOfImage) {
  // Only the two start bytes: the segments follow them.
  const QByteArray soi("\xFF\xD8", 2);
  const QByteArray tiny = ImageFileSizePadding::pad(soi, ".jpg", 3);
  ASSERT_EQ(tiny.size(), 2 + kMarkerLength + 4);
  EXPECT_EQ(tiny.left(4), QByteArray("\xFF\xD8\xFF\xEF", 4));
  EXPECT_EQ(bigEndianAt(QByteArray(2, '\0') + tiny.mid(4, 2), 0), quint32(kMarkerLength + 2));
  EXPECT_EQ(tiny.mid(6, kMarkerLength), ImageFileSizePadding::marker());

  const QByteArray jpeg = encodeJpeg(itt::gradientImage(40, 30), 85);
  const qint64 target = jpeg.size() + 200000;
  const QByteArray padded = ImageFileSizePadding::pad(jpeg, ".JPG", target);
  ASSERT_EQ(padded.size(), target);
  EXPECT_EQ(padded.mid(padded.size() - (jpeg.size() - 2)), jpeg.mid(2));
  // Four segments; the second starts where the first (65537 bytes) ends.
  EXPECT_EQ(padded.mid(2 + 65537, 2), QByteArray("\xFF\xEF", 2));
  EXPECT_EQ(decodeImage(padded).size(), QSize(40, 30));
  QTemporaryDir dir;
  const QString path = itt::writeFile(dir.filePath("padded.jpg"), padded);
  if (const auto run = itt::runChecker("jpeginfo", {"-c", path})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
  }
  if (const auto run = itt::runChecker("identify", {path})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
  }
  EXPECT_EQ(paddingErrorText([] { (void)ImageFileSizePadding::pad("\xFF\xD9xx", ".jpg", 100); }), "无效的 JPEG 文件");
  EXPECT_EQ(paddingErrorText([] { (void)ImageFileSizePadding::pad("\xFF", ".jpg", 100); }), "无效的 JPEG 文件");
}

TEST(ImageFileSizePadding, PngChunkSitsRightBeforeIendAndEveryCrcHolds) {
  QByteArray png = encodePng(itt::gradientImage(20, 10), 6);
  // Something after IEND: the chunk still goes before IEND, and the tail stays after it.
  png.append("trailing");
  const qint64 target = png.size() + 5000;
  const QByteArray padded = ImageFileSizePadding::pad(png, ".png", target);
  ASSERT_EQ(padded.size(), target);
  const auto chunks = pngChunksOf(padded);
  ASSERT_GE(chunks.size(), 3);
  EXPECT_EQ(chunks[chunks.size() - 2].type, "vtPd");
  EXPECT_EQ(chunks.last().type, "IEND");
  for (const auto& chunk : chunks) {
    EXPECT_TRUE(chunk.crcOk) << chunk.type.toStdString();
  }
  EXPECT_TRUE(padded.endsWith("trailing"));
  EXPECT_EQ(padded.mid(chunks[chunks.size() - 2].offset + 8, kMarkerLength), ImageFileSizePadding::marker());

  // A shortfall of one still adds a whole chunk with the marker.
  const QByteArray plain = encodePng(itt::gradientImage(5, 5), 6);
  const QByteArray small = ImageFileSizePadding::pad(plain, ".png", plain.size() + 1);
  EXPECT_EQ(small.size(), plain.size() + kMarkerLength + 12);
  QTemporaryDir dir;
  const QString path = itt::writeFile(dir.filePath("padded.png"), small);
  if (const auto run = itt::runChecker("pngcheck", {path})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
  }
  EXPECT_EQ(decodeImage(small).size(), QSize(5, 5));

  const QByteArray noIend = plain.left(plain.size() - 12);
  EXPECT_EQ(paddingErrorText([&] { (void)ImageFileSizePadding::pad(noIend, ".png", 10000); }), "PNG 文件缺少 IEND 块");
  EXPECT_EQ(paddingErrorText([] { (void)ImageFileSizePadding::pad("GIF89a-not-png", ".png", 100); }), "无效的 PNG 文件");
}

TEST(ImageFileSizePadding, GifCommentGoesBeforeTheTrailerInSubBlocks) {
  const QByteArray gif = encodeGif(itt::gradientImage(6, 6));
  // A shortfall of one adds the whole smallest comment.
  const QByteArray minimal = ImageFileSizePadding::pad(gif, ".gif", gif.size() + 1);
  EXPECT_EQ(minimal.size(), gif.size() + kMarkerLength + 1 + 3);

  // 260 missing: 255 payload bytes give 259, so the payload is 256 in two sub-blocks: one more.
  EXPECT_EQ(ImageFileSizePadding::gifPayloadLength(260), 256);
  const QByteArray over = ImageFileSizePadding::pad(gif, ".gif", gif.size() + 260);
  EXPECT_EQ(over.size(), gif.size() + 261);
  const qsizetype block = gif.size() - 1;
  EXPECT_EQ(over.mid(block, 3), QByteArray("\x21\xFE\xFF", 3));
  EXPECT_EQ(over.mid(block + 3, kMarkerLength), ImageFileSizePadding::marker());
  EXPECT_EQ(static_cast<unsigned char>(over[block + 3 + 255]), 1);  // second sub-block: one byte
  EXPECT_EQ(over.right(2), QByteArray("\0\x3B", 2));

  const QByteArray exact = ImageFileSizePadding::pad(gif, ".gif", gif.size() + 3000);
  EXPECT_EQ(exact.size(), gif.size() + 3000);
  EXPECT_EQ(decodeImage(exact).size(), QSize(6, 6));
  QTemporaryDir dir;
  const QString path = itt::writeFile(dir.filePath("padded.gif"), exact);
  if (const auto run = itt::runChecker("gifsicle", {"--info", path})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
    EXPECT_TRUE(run->output.contains("comment")) << run->output.toStdString();
  }
  EXPECT_EQ(paddingErrorText([] { (void)ImageFileSizePadding::pad("GIF89a", ".gif", 100); }), "无效的 GIF 文件");
  EXPECT_EQ(paddingErrorText([] { (void)ImageFileSizePadding::pad("PIF89a;", ".gif", 100); }), "无效的 GIF 文件");
}

TEST(ImageFileSizePadding, BmpGrowsAtTheEndAndItsHeaderTellsTheNewSize) {
  const QByteArray bmp = encodeBmp(itt::gradientImage(7, 3));
  const QByteArray padded = ImageFileSizePadding::pad(bmp, ".bmp", bmp.size() + 100);
  ASSERT_EQ(padded.size(), bmp.size() + 100);
  const auto* p = reinterpret_cast<const unsigned char*>(padded.constData());
  EXPECT_EQ(quint32{p[2]} | quint32{p[3]} << 8 | quint32{p[4]} << 16 | quint32{p[5]} << 24, quint32(padded.size()));
  EXPECT_EQ(padded.mid(6, bmp.size() - 6), bmp.mid(6));
  EXPECT_EQ(padded.mid(bmp.size(), kMarkerLength), ImageFileSizePadding::marker());
  EXPECT_EQ(decodeImage(padded).size(), QSize(7, 3));

  const QByteArray header = QByteArray("BM") + QByteArray(12, '\0');
  EXPECT_EQ(ImageFileSizePadding::pad(header, ".bmp", 15).size(), 14 + kMarkerLength);
  EXPECT_EQ(paddingErrorText([] { (void)ImageFileSizePadding::pad("BM-short", ".bmp", 100); }), "无效的 BMP 文件");
}

}  // namespace
}  // namespace features::image_tools
