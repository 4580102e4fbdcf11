#include "core/file/picture_cap.h"
#include "core/file/picture_reader.h"
#include "core/reader/outside_reader.h"
#include "testing/streamed_png.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace core::file {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURE_TEST_UNDER_ASAN 1
#endif
#endif

QByteArray pngOf(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
  return out;
}

QImage gradient(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 200));
  }
  return image;
}

// The pixels come back from the reader process as they were decoded, from bytes and from a file App
// opened alike, large pictures through shared memory the decode's own pages moved into; the image
// App holds is its own to change.
TEST(PictureThroughTheReader, ThePixelsComeBackAsDecodedFromBytesAndFromAFile) {
  QTemporaryDir folder;
  for (const QSize size : {QSize(40, 30), QSize(3000, 2900)}) {
    SCOPED_TRACE(size.width());
    const QImage source = gradient(size);
    const QByteArray bytes = pngOf(source);
    const QString path = folder.filePath(QStringLiteral("p%1.png").arg(size.width()));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const CheckedPicture fromBytes = decodeCheckedPicture(bytes, {.keepGrey = false});
    const CheckedPicture fromFile = decodeCheckedPicture(PictureSource::openFile(path), {.keepGrey = false});
    ASSERT_FALSE(fromBytes.check.refusal);
    ASSERT_EQ(fromBytes.image.size(), size);
    EXPECT_EQ(fromBytes.image, source);
    EXPECT_EQ(fromFile.image, source);
    QImage changed = fromFile.image;
    changed.setPixel(0, 0, qRgba(1, 2, 3, 4));
    EXPECT_EQ(changed.pixel(0, 0), qRgba(1, 2, 3, 4));
    const std::optional<PictureHeader> header = readPictureHeader(PictureSource::openFile(path), "png");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->canvas, size);
    EXPECT_EQ(checkPicture(bytes).canvas, size);
  }
}

// The caller's own rule sees the canvas the reader's library read, before any buffer, and its no
// is a refusal; the cap holds whatever the rule says.
TEST(PictureThroughTheReader, TheCallersRuleAdmitsTheCanvasBeforeAnyBuffer) {
  const QByteArray bytes = pngOf(gradient({50, 20}));
  QSize seen;
  const PictureRead refused = readPicture(bytes, "png", {.admit = [&seen](QSize canvas) {
                                                           seen = canvas;
                                                           return false;
                                                         }});
  EXPECT_EQ(seen, QSize(50, 20));
  EXPECT_FALSE(refused.admitted);
  EXPECT_TRUE(refused.image.isNull());
  EXPECT_EQ(refused.canvas, QSize(50, 20));
  const PictureRead read = readPicture(bytes, "png", {.admit = [](QSize) { return true; }, .fitInside = QSize(25, 25)});
  EXPECT_TRUE(read.admitted);
  EXPECT_EQ(read.image.size(), QSize(25, 10));
  // A header naming 400 MP: refused before its rows are read.
  QByteArray header;
  deskui_testing::streamed_png_detail::be32(header, 20000);
  deskui_testing::streamed_png_detail::be32(header, 20000);
  header.append(QByteArray("\x08\x00\x00\x00\x00", 5));
  const QByteArray named = QByteArray("\x89PNG\r\n\x1a\n") + deskui_testing::streamed_png_detail::chunk("IHDR", header) +
                           deskui_testing::streamed_png_detail::chunk("IDAT", "x") + deskui_testing::streamed_png_detail::chunk("IEND", {});
  const PictureRead capped = readPicture(named, "png", {.admit = [](QSize) { return true; }});
  EXPECT_FALSE(capped.admitted) << "past the cap, whatever the caller's rule";
  EXPECT_EQ(capped.canvas, QSize(20000, 20000));
}

// A picture whose decode needs more memory than the system gives its reader is refused with a word,
// and App goes on; a reader that cannot be had is a refusal too.
TEST(PictureThroughTheReader, AReaderPastItsMemoryOrMissingIsARefusal) {
#ifdef PICTURE_TEST_UNDER_ASAN
  GTEST_SKIP() << "a sanitizer's shadow memory takes terabytes of address space";
#endif
  // Decoded, 256 MB of pixels: more than the reader may have beside its own program.
  const QByteArray large = deskui_testing::streamedPng({.width = 8000, .height = 8000});
  {
    core::reader::ReaderSettings small = core::reader::ReaderPool::defaults();
    small.picture.addressSpace = 300ull << 20;
    const core::reader::ScopedReaderSettings use(small);
    const CheckedPicture refused = decodeCheckedPicture(large, {.keepGrey = false});
    EXPECT_TRUE(refused.image.isNull());
    ASSERT_TRUE(refused.check.refusal);
    EXPECT_TRUE(*refused.check.refusal == PictureRefusal::tooLarge || *refused.check.refusal == PictureRefusal::undecodable);
    EXPECT_FALSE(decodeCheckedPicture(pngOf(gradient({8, 8}))).image.isNull()) << "the next decode has a reader";
  }
  core::reader::ReaderSettings missing = core::reader::ReaderPool::defaults();
  missing.program = QStringLiteral("/nonexistent/corvane_reader");
  const core::reader::ScopedReaderSettings use(missing);
  EXPECT_EQ(decodeCheckedPicture(pngOf(gradient({8, 8}))).check.refusal, PictureRefusal::undecodable);
  EXPECT_EQ(checkPicture(pngOf(gradient({8, 8}))).refusal, PictureRefusal::undecodable);
}

}  // namespace
}  // namespace core::file
