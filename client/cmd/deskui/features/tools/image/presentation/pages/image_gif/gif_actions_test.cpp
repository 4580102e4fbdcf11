#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"

#include "core/async/wait.h"
#include "core/file/file_error.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_gif/gif_encoder.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "testing/address_space.h"
#include "testing/picture_memory_bound.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// The frames of a GIF as the toolkit's reader sees them.
QList<QImage> gifTestFrames(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "gif");
  QList<QImage> frames;
  for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
    frames << frame;
  }
  return frames;
}

class GifFiles : public ::testing::Test {
 protected:
  QString put(const QString& name, const QImage& image) { return itt::writeFile(dir.filePath(name), encodePng(image, 6)); }
  GifFrame frame(const QString& path, int delay) { return GifActions::loadFrameNow(path, delay).item.value(); }
  GifCreateRequest request(QList<GifFrame> frames) {
    return {.encodingFailedMessage = "GIF 编码失败", .outputBaseName = "animation", .frames = std::move(frames),
            .outputFolder = dir.filePath("out")};
  }
  QTemporaryDir dir;
};

TEST(GifActionsRules, DelaysLoopCountsAndNames) {
  EXPECT_EQ(GifActions::delayHundredths(100), 10);
  EXPECT_EQ(GifActions::delayHundredths(25), 2);
  EXPECT_EQ(GifActions::delayHundredths(20), 2);
  EXPECT_EQ(GifActions::delayHundredths(1000), 100);
  EXPECT_EQ(GifActions::loopCountToWrite(true, 0), 0);
  EXPECT_EQ(GifActions::loopCountToWrite(true, 3), 3);
  EXPECT_EQ(GifActions::loopCountToWrite(false, 3), 1);
  EXPECT_EQ(GifActions::outputFileName("animation"), "animation.gif");
  EXPECT_EQ(GifActions::outputFileName("clip.gif"), "clip.gif.gif");
  EXPECT_EQ(GifActions::outputFileName("a/b"), "b.gif");
  // A blank name, or one ending in a separator, takes the default rather than ".gif.gif".
  EXPECT_EQ(GifActions::outputFileName("  "), "animation.gif");
  EXPECT_EQ(GifActions::outputFileName("a/"), "animation.gif");
}

TEST_F(GifFiles, StructureHasLocalTablesDisposalDelaysAndTheLoopBlock) {
  const QString red = put("red.png", itt::filledImage(24, 16, qRgb(255, 0, 0)));
  const QString gradient = put("gradient.png", itt::gradientImage(24, 16));
  const QString half = put("half.png", [] {
    QImage image = itt::filledImage(24, 16, qRgb(0, 0, 255), true);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 24; ++x) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    return image;
  }());
  struct Case {
    bool loop;
    int count;
    QString expected;
  };
  for (const Case& c : {Case{true, 0, "loop forever"}, Case{true, 3, "loop count 3"}, Case{false, 0, "loop count 1"}}) {
    GifCreateRequest req = request({frame(red, 100), frame(gradient, 25), frame(half, 1000)});
    req.loop = c.loop;
    req.loopCount = c.count;
    const QString written = GifActions::createGifNow(req);
    const auto info = itt::runChecker("gifsicle", {"--info", "--verbose", written});
    // The test set-up installs the checker: a missing one is a fault of the machine, not a pass.
    ASSERT_TRUE(info) << "gifsicle is not installed (scripts/install-deps.sh installs it)";
    ASSERT_EQ(info->exitCode, 0) << info->output.toStdString();
    const QString& out = info->output;
    EXPECT_TRUE(out.contains(c.expected)) << out.toStdString();
    EXPECT_TRUE(out.contains("3 images")) << out.toStdString();
    EXPECT_TRUE(out.contains("logical screen 24x16")) << out.toStdString();
    EXPECT_FALSE(out.contains("global color table")) << out.toStdString();
    EXPECT_EQ(out.count("local color table [256]"), 3) << out.toStdString();
    EXPECT_EQ(out.count("disposal background"), 3) << out.toStdString();
    EXPECT_TRUE(out.contains("delay 0.10s")) << out.toStdString();
    EXPECT_TRUE(out.contains("delay 0.02s")) << out.toStdString();
    EXPECT_TRUE(out.contains("delay 1.00s")) << out.toStdString();
    EXPECT_EQ(out.count("transparent"), 1) << out.toStdString();  // only the half-transparent frame
  }
}

TEST_F(GifFiles, PixelsSurviveQuantisingAndTransparencyIsKept) {
  QImage partlyImage = itt::filledImage(192, 192, qRgb(0, 200, 0), true);
  partlyImage.setPixel(3, 3, qRgba(0, 0, 0, 0));
  const QString partly = put("partly.png", partlyImage);
  const QString red = put("red.png", itt::filledImage(192, 192, qRgb(250, 10, 10)));
  QImage source(192, 192, QImage::Format_RGB32);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) source.setPixel(x, y, qRgb(x * 4 / 3, y * 4 / 3, 255 - x * 2 / 3));
  }
  const QString gradient = put("gradient.png", source);
  const QString written = GifActions::createGifNow(request({frame(partly, 100), frame(red, 100), frame(gradient, 100)}));
  const QList<QImage> frames = gifTestFrames(itt::readFile(written));
  ASSERT_EQ(frames.size(), 3);
  EXPECT_EQ(qAlpha(frames[0].pixel(3, 3)), 0);
  EXPECT_NEAR(qGreen(frames[0].pixel(10, 10)), 200, 4);
  const QRgb flat = frames[1].pixel(10, 10);
  EXPECT_NEAR(qRed(flat), 250, 4);
  EXPECT_NEAR(qGreen(flat), 10, 4);
  // Error diffusion keeps the local means of a gradient with far more than 256 colours (the
  // border aside: the network's palette does not reach the extremes of the cube).
  double worst = 0;
  for (int by = 24; by < 168; by += 8) {
    for (int bx = 24; bx < 168; bx += 8) {
      double difference[3] = {0, 0, 0};
      for (int y = by; y < by + 8; ++y) {
        for (int x = bx; x < bx + 8; ++x) {
          const QRgb got = frames[2].pixel(x, y);
          const QRgb want = source.pixel(x, y);
          difference[0] += qRed(got) - qRed(want);
          difference[1] += qGreen(got) - qGreen(want);
          difference[2] += qBlue(got) - qBlue(want);
        }
      }
      for (double d : difference) worst = std::max(worst, std::abs(d) / 64);
    }
  }
  EXPECT_LT(worst, 5.0);
}

TEST_F(GifFiles, ResizingStretchesEveryFrameToTheTarget) {
  const QString portrait = put("portrait.png", itt::gradientImage(100, 200));
  const QString small = put("small.png", itt::filledImage(10, 10, qRgb(9, 9, 9)));
  GifCreateRequest req = request({frame(portrait, 100), frame(small, 100)});
  req.resize = true;
  req.targetWidth = 48;
  req.targetHeight = 32;
  const QList<QImage> frames = gifTestFrames(itt::readFile(GifActions::createGifNow(req)));
  ASSERT_EQ(frames.size(), 2);
  EXPECT_EQ(frames[0].size(), QSize(48, 32));
  EXPECT_EQ(frames[1].size(), QSize(48, 32));
}

TEST_F(GifFiles, NamesNeverOverwrite) {
  const QString red = put("red.png", itt::filledImage(4, 4, qRgb(255, 0, 0)));
  EXPECT_EQ(GifActions::createGifNow(request({frame(red, 100)})), dir.filePath("out/animation.gif"));
  EXPECT_EQ(GifActions::createGifNow(request({frame(red, 100)})), dir.filePath("out/animation_1.gif"));
}

// A frame counts when it decoded whole: one that does not ends the run with its number and its
// cause, and nothing is written, never a shorter animation called a success.
TEST_F(GifFiles, AFrameThatDoesNotDecodeWholeEndsTheRunNamingIt) {
  QList<GifFrame> five;
  for (int i = 0; i < 5; ++i) {
    five << frame(put(QStringLiteral("f%1.png").arg(i), itt::noiseImage(64, 48)), 100);
  }
  struct Case {
    const char* what;
    std::function<void()> spoil;  // done to the frames after they were listed
    int frame;                    // the number named
    QString cause;                // a part of the cause's words
  };
  const auto cut = [&](int i) {
    const QByteArray bytes = itt::readFile(five[i].path);
    itt::writeFile(five[i].path, bytes.left(bytes.size() * 6 / 10));
  };
  const std::vector<Case> cases{
      {"two frames cut to 60 %", [&] { cut(2); cut(4); }, 3, QString::fromUtf8("图片数据不完整")},
      {"a frame no longer a picture", [&] { itt::writeFile(five[1].path, "just words"); }, 2,
       QString::fromUtf8("无法读取图片")},
      {"a frame's file gone", [&] { QFile::remove(five[0].path); }, 1, QString::fromUtf8("文件不存在")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray kept[5] = {itt::readFile(five[0].path), itt::readFile(five[1].path), itt::readFile(five[2].path),
                                itt::readFile(five[3].path), itt::readFile(five[4].path)};
    c.spoil();
    try {
      (void)GifActions::createGifNow(request(five));
      ADD_FAILURE() << "a frame that does not decode was left out of a GIF called made";
    } catch (const ImagePartUnreadableError& error) {
      EXPECT_EQ(error.index(), c.frame);
      const QString text = imageToolErrorMessage(std::current_exception());
      EXPECT_TRUE(text.startsWith(QString::fromUtf8("第 %1 帧无法读取：").arg(c.frame))) << text.toStdString();
      EXPECT_TRUE(text.contains(c.cause)) << text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out/animation.gif")));
    for (int i = 0; i < 5; ++i) itt::writeFile(five[i].path, kept[i]);
  }
  // Whole again, the five frames make a five-frame file (counted by gifsicle where it is installed).
  const QString written = GifActions::createGifNow(request(five));
  EXPECT_EQ(gifTestFrames(itt::readFile(written)).size(), 5);
  if (const auto info = itt::runChecker("gifsicle", {"--info", written})) {
    EXPECT_TRUE(info->output.contains("5 images")) << info->output.toStdString();
  }
}

TEST_F(GifFiles, NoFrameAtAllIsTheEncodingFailure) {
  try {
    (void)GifActions::createGifNow(request({}));
    ADD_FAILURE() << "an animation of no frame was written";
  } catch (const ImageToolError& error) {
    EXPECT_EQ(error.kind(), ImageToolErrorKind::state);
    EXPECT_EQ(error.message(), "GIF 编码失败");
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("out/animation.gif")));
}

TEST_F(GifFiles, AFrameOverThePixelCapEndsTheRunFromItsHeaderAndWritesNothing) {
  const QString a = put("a.png", itt::filledImage(4, 4, qRgb(255, 0, 0)));
  const GifFrame listed = frame(a, 100);
  // The file was replaced after it was listed: its header now claims 60000 × 60000.
  const QString huge = itt::writeFile(dir.filePath("huge.png"), itt::pngHeaderOnly(60000, 60000));
  const GifFrame swapped{.path = huge, .name = "huge.png", .width = 4, .height = 4, .delay = 100};
  try {
    (void)GifActions::createGifNow(request({listed, swapped}));
    ADD_FAILURE() << "a frame over the cap was left out without a word";
  } catch (const ImageTooLargeError& error) {
    EXPECT_EQ(error.size(), QSize(60000, 60000));
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("out/animation.gif")));
}

TEST_F(GifFiles, LoadingAFrameAndTheAsyncCallsOnTheLoop) {
  const QString a = put("A.png", itt::filledImage(7, 5, qRgb(1, 2, 3)));
  EXPECT_EQ(GifActions::loadFrameNow(a, 40).item, (GifFrame{a, "A.png", 7, 5, 40}));
  EXPECT_EQ(GifActions::loadFrameNow(itt::writeFile(dir.filePath("t.png"), "words"), 40).item, std::nullopt);
  EXPECT_EQ(GifActions::loadFrameNow(dir.filePath("missing.png"), 40).item, std::nullopt);

  auto load = GifActions::loadFrame(a, 70);
  EXPECT_EQ(core::async::blockingWait(load).item->delay, 70);
  auto scan = GifActions::scanFolder(dir.path());
  EXPECT_EQ(core::async::blockingWait(scan), (QStringList{a, dir.filePath("t.png")}));  // by extension, not content
}

// Frames at their own size come from the reader's rows once for each pass of the encoder (the
// network's sample, then the indices), and the file goes out as it is written: App holds neither a
// frame (72 MB each here) nor the file whole.
TEST_F(GifFiles, FullSizeFramesAreReadInPassesNeverHeldWhole) {
  const QString first = put("first.png", itt::gradientImage(4500, 4000));
  const QString second = put("second.png", itt::noiseImage(4500, 4000));
  const QList<GifFrame> frames{frame(first, 100), frame(second, 100)};
  const QString made = dir.filePath("out/animation.gif");
  EXPECT_TRUE(deskui_testing::withinAddressSpace(qint64(96) << 20, [&] { return GifActions::createGifNow(request(frames)) == made; }));
  // The same frames held whole, quantised as the encoder did before: the same file.
  AnimatedGifEncoder whole(0);
  whole.addFrame(decodeImageFile(first), 10);
  whole.addFrame(decodeImageFile(second), 10);
  EXPECT_TRUE(itt::readFile(made) == whole.finish());
}

// A frame whose read the memory bound refuses is left out as it is listed, saying why, not after
// the work of a run (a JPEG of many scans, whose coefficients libjpeg holds whole).
TEST_F(GifFiles, AFrameTheMemoryBoundRefusesIsLeftOutWhenListed) {
  QByteArray progressive;
  QBuffer buffer(&progressive);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  ASSERT_TRUE(writer.write(itt::noiseImage(1200, 1200)));
  const QString scans = itt::writeFile(dir.filePath("scans.jpg"), progressive);
  const deskui_testing::ScopedPictureMemoryBoundEverywhere bound(qint64(8) << 20);
  const ImageToolItemLoad<GifFrame> load = GifActions::loadFrameNow(scans, 100);
  EXPECT_FALSE(load.item);
  EXPECT_EQ(load.reason, ImageToolSkipReason::needsMemory);
  EXPECT_EQ(load.claimedSize, QSize(1200, 1200));
  EXPECT_TRUE(load.memory.refused());
  EXPECT_EQ(load.memory.bound, qint64(8) << 20);
  // One within it is listed as before.
  EXPECT_TRUE(GifActions::loadFrameNow(put("small.png", itt::gradientImage(100, 100)), 100).item);
}

TEST(GifEncoder, NoFramesGiveNoBytesAndLargerFramesAreCut) {
  AnimatedGifEncoder empty(0);
  EXPECT_TRUE(empty.finish().isEmpty());

  AnimatedGifEncoder encoder(0);
  encoder.addFrame(itt::filledImage(10, 6, qRgb(255, 0, 0)), 10);
  encoder.addFrame(itt::filledImage(30, 3, qRgb(0, 255, 0)), 10);
  const QList<QImage> frames = gifTestFrames(encoder.finish());
  ASSERT_EQ(frames.size(), 2);
  EXPECT_EQ(frames[1].size(), QSize(10, 6));
}

}  // namespace
}  // namespace features::image_tools
