#include "core/file/picture_cap.h"
#include "core/file/picture_local.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "core/reader/outside_reader.h"
#include "testing/streamed_png.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace core::file {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURE_TEST_UNDER_ASAN 1
#endif
#endif

QByteArray written(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
  return out;
}

QByteArray pngOf(const QImage& image) { return written(image, "png"); }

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



// The rows a caller's reads and skips give, one by one, row by row.
std::vector<QByteArray> walk(PictureRowReader& rows, const std::vector<std::pair<int, int>>& steps) {
  std::vector<QByteArray> out;
  QByteArray row(qsizetype(rows.facts().rowBytes), Qt::Uninitialized);
  for (const auto& [read, skip] : steps) {
    for (int i = 0; i < read; ++i) {
      if (!rows.readRows(reinterpret_cast<uchar*>(row.data()), 0, 1)) return out;
      out.push_back(row);
    }
    if (skip > 0 && !rows.skipRows(skip)) return out;
  }
  return out;
}

// The rows from the reader are the rows decoded here, in batches ahead of the caller, whatever it
// reads and skips (within a batch, past the one ahead, one at a time), for a row larger than a
// batch too; rows past the end are refused.
TEST(PictureRowsThroughTheReader, AreTheRowsDecodedHereWhateverTheCallerReadsAndSkips) {
  const QImage picture = gradient({2000, 1500});  // 8000 bytes a row: a few batches
  // A row of 4.4 MB comes alone.
  const QByteArray wide = deskui_testing::streamedPng({.width = 1100000, .height = 3});
  const std::vector<std::pair<int, int>> steps = {{10, 600}, {1, 0}, {50, 1}, {200, 3}, {1000, 0}, {1000, 0}};
  const std::vector<std::pair<int, int>> all = {{1500, 0}};
  struct Case {
    const char* name;
    QByteArray bytes;
    QByteArray format;
    PngRowLayout layout;
    std::vector<std::pair<int, int>> steps;
  };
  const std::vector<Case> cases = {
      {"png", pngOf(picture), "png", PngRowLayout::qrgb, steps},
      {"png rgb", pngOf(picture), "png", PngRowLayout::rgb, steps},
      {"jpeg", written(picture, "jpeg"), "jpeg", PngRowLayout::qrgb, steps},
      {"interlaced", deskui_testing::interlacedPng(picture), "png", PngRowLayout::qrgb, all},
      {"wide", wide, "png", PngRowLayout::qrgb, {{1, 1}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureRowsAsk ask{.format = c.format, .layout = c.layout};
    PictureRowsOpened there = openPictureRows(c.bytes, ask);
    PictureRowsOpened here = here::openPictureRows(c.bytes, ask);
    ASSERT_TRUE(there.rows) << int(there.refusal);
    ASSERT_TRUE(here.rows);
    EXPECT_EQ(there.rows->facts().size, here.rows->facts().size);
    EXPECT_EQ(there.rows->facts().rowBytes, here.rows->facts().rowBytes);
    EXPECT_EQ(there.rows->facts().alpha, here.rows->facts().alpha);
    EXPECT_EQ(there.rows->facts().heldBytes, here.rows->facts().heldBytes);
    const std::vector<QByteArray> theirs = walk(*there.rows, c.steps);
    const std::vector<QByteArray> ours = walk(*here.rows, c.steps);
    EXPECT_FALSE(ours.empty());
    EXPECT_TRUE(theirs == ours) << theirs.size() << " rows against " << ours.size();
    uchar row[16];
    EXPECT_FALSE(there.rows->readRows(row, 0, there.rows->facts().size.height())) << "past the end";
  }
  // Refusals come back as the reader read them: the caller's rule, the cap, no JPEG at all (which
  // no reader decodes), no format a reader takes.
  QSize seen;
  const PictureRowsOpened stopped = openPictureRows(pngOf(picture), {.format = "png", .admit = [&seen](QSize size) {
                                                                     seen = size;
                                                                     return false;
                                                                   }});
  EXPECT_FALSE(stopped.rows);
  EXPECT_EQ(stopped.refusal, PictureRowsRefusal::stopped);
  EXPECT_EQ(seen, QSize(2000, 1500));
  EXPECT_EQ(openPictureRows(QByteArray("\xff\xd8\xff\xe0 not a jpeg", 15), {.format = "jpeg"}).refusal,
            PictureRowsRefusal::undecodable);
  EXPECT_EQ(openPictureRows(pngOf(picture), {}).refusal, PictureRowsRefusal::declined);
}

// A reader that dies in the middle of the rows is a failure of that stream alone: App goes on, and
// the next stream has another reader. One past its memory says so.
TEST(PictureRowsThroughTheReader, AReaderThatDiesOrRunsOutInTheMiddleFailsItsStreamAlone) {
  const QByteArray bytes = pngOf(gradient({2000, 1500}));
  {
    PictureRowsOpened opened = openPictureRows(bytes, {.format = "png"});
    ASSERT_TRUE(opened.rows);
    EXPECT_EQ(walk(*opened.rows, {{10, 0}}).size(), 10u);
    const std::vector<qint64> pids = core::reader::ReaderPool::shared().readingPids(core::reader::ReaderKind::picture);
    ASSERT_FALSE(pids.empty());
    for (const qint64 pid : pids) ::kill(pid_t(pid), SIGKILL);
    EXPECT_LT(walk(*opened.rows, {{1500 - 10, 0}}).size(), 1490u);
    EXPECT_EQ(opened.rows->failure(), PictureRowsRefusal::interrupted) << "said as such, never damaged";
    uchar row[8000];
    EXPECT_FALSE(opened.rows->readRows(row, 0, 1)) << "and every read after";
  }
  PictureRowsOpened next = openPictureRows(bytes, {.format = "png"});
  ASSERT_TRUE(next.rows);
  EXPECT_EQ(walk(*next.rows, {{1500, 0}}).size(), 1500u);
#ifndef PICTURE_TEST_UNDER_ASAN
  core::reader::ReaderSettings small = core::reader::ReaderPool::defaults();
  // The program takes about 75 MB of address space before it reads anything.
  small.picture.addressSpace = 160ull << 20;
  const core::reader::ScopedReaderSettings use(small);
  // An interlaced picture's rows (100 MB) are held in the reader while its passes fill them.
  PictureRowsOpened held = openPictureRows(deskui_testing::interlacedPng(gradient({5000, 5000})), {.format = "png"});
  if (held.rows) {
    EXPECT_TRUE(walk(*held.rows, {{1, 0}}).empty());
    EXPECT_EQ(held.rows->failure(), PictureRowsRefusal::tooLarge);
  } else {
    EXPECT_EQ(held.refusal, PictureRowsRefusal::tooLarge);
  }
#endif
}

// Streams never wait for one another, nor hold a decode waiting: a caller may hold more of them
// than the kind's most (a row of pictures side by side), and the readers past it end after.
TEST(PictureRowsThroughTheReader, ManyStreamsAtOnceHoldNoOtherRead) {
  core::reader::ReaderSettings few = core::reader::ReaderPool::defaults();
  few.picture.most = 2;
  few.picture.warm = 1;
  const core::reader::ScopedReaderSettings use(few);
  const QByteArray bytes = pngOf(gradient({300, 200}));
  std::vector<PictureRowsOpened> streams;
  for (int i = 0; i < 5; ++i) {
    streams.push_back(openPictureRows(bytes, {.format = "png"}));
    ASSERT_TRUE(streams.back().rows);
    EXPECT_EQ(walk(*streams.back().rows, {{1, 0}}).size(), 1u);
  }
  EXPECT_EQ(decodeCheckedPicture(bytes, {.keepGrey = false}).image.size(), QSize(300, 200)) << "a decode beside them";
  for (auto& stream : streams) EXPECT_EQ(walk(*stream.rows, {{199, 0}}).size(), 199u);
  streams.clear();
  EXPECT_LE(core::reader::ReaderPool::shared().running(core::reader::ReaderKind::picture), 2);
}

}  // namespace
}  // namespace core::file
