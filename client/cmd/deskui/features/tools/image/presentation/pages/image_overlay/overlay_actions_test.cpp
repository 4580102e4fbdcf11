/*
 * Checks the overlay work below the page: where a layer lands, how opacity and visibility change
 * the canvas, what is written, and how each kind of bad input ends a run. The fixture turns images
 * into files, files into layer records and records into requests, which go to composeNow for
 * pixels or to doOverlayNow for a PNG. A slower composition of whole pictures serves as the
 * reference for the one done in bands. Failure cases list a layer while its file is good, or build
 * the record by hand, so that the fault is met by the run itself.
 */
#include "features/tools/image/presentation/pages/image_overlay/overlay_actions.h"

#include "core/async/wait.h"
#include "core/file/file_error.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "testing/picture_memory_bound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <cmath>

namespace features::image_tools {
namespace {

// The free space is 100 - 40 = 60 across and 100 - 30 = 70 down; each position takes none, half or
// all of it, so the centre is (30, 35). A key that names no direction, such as "middle", lands in
// the centre too.
TEST(OverlayActionsRules, OffsetsOfTheNinePositions) {
  struct Case {
    QString position;
    QPointF offset;
  };
  const QSize canvas(100, 100);
  const QSize layer(40, 30);
  const Case cases[] = {
      {"topLeft", {0, 0}},      {"top", {30, 0}},     {"topRight", {60, 0}},     {"left", {0, 35}},
      {"center", {30, 35}},     {"right", {60, 35}},  {"bottomLeft", {0, 70}},   {"bottom", {30, 70}},
      {"bottomRight", {60, 70}}, {"middle", {30, 35}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OverlayActions::calculateOffset(canvas, layer, c.position), c.offset) << c.position.toStdString();
  }
  // Free space of 59 and 69 halves to 29.5 and 34.5; the fraction is kept here and dropped only
  // when the layer is drawn.
  EXPECT_EQ(OverlayActions::calculateOffset(canvas, {41, 31}, "center"), QPointF(29.5, 34.5));
  // The offset comes from the layer's full size, so one wider than the canvas starts left of it:
  // (100 - 150) / 2 = -25.
  EXPECT_EQ(OverlayActions::calculateOffset(canvas, {150, 50}, "center"), QPointF(-25, 25));
  EXPECT_EQ(overlayDirectionToAlignment("bottomRight"), Qt::AlignBottom | Qt::AlignRight);
  EXPECT_EQ(overlayDirectionToAlignment("nowhere"), Qt::AlignCenter);
  EXPECT_EQ(OverlayActions::outputFileName("_overlay"), "overlay_overlay.png");
  EXPECT_EQ(OverlayActions::outputFileName("-final"), "overlay-final.png");
  const OverlayImage layerRecord{.path = "/p/a.png", .name = "a.png", .width = 3, .height = 4};
  EXPECT_EQ(layerRecord.copyWith({.opacity = 0.25}).opacity, 0.25);
  EXPECT_TRUE(layerRecord.copyWith({.opacity = 0.25}).isVisible);
  EXPECT_FALSE(layerRecord.copyWith({.isVisible = false}).isVisible);
}

// Every path lies in one temporary directory, so outputs of several runs in a test share the
// folder "out" and later ones get a numbered name.
class OverlayFiles : public ::testing::Test {
 protected:
  QString put(const QString& name, const QImage& image) { return itt::writeFile(dir.filePath(name), encodePng(image, 6)); }
  // Throws when the file does not load, so records of broken files are built by hand or taken
  // before the damage is done.
  OverlayImage layer(const QString& path) { return OverlayActions::loadImageNow(path).item.value(); }
  // No test creates the output folder itself; the write has to.
  OverlayRequest request(QList<OverlayImage> layers, QString position = "center") {
    return {.decodeFailedMessage = "无法解析图片", .position = std::move(position), .layers = std::move(layers),
            .outputFolder = dir.filePath("out"), .fileSuffix = "_overlay"};
  }
  QTemporaryDir dir;
};

TEST_F(OverlayFiles, OddOffsetsTruncateAndWideLayersAreSqueezed) {
  const QRgb blue = qRgb(0, 0, 255);
  const QString base = put("base.png", itt::filledImage(100, 100, blue));
  const QString odd = put("odd.png", itt::filledImage(41, 31, qRgb(255, 0, 0)));
  QImage canvas = OverlayActions::composeNow(request({layer(base), layer(odd)}));
  // The offsets 29.5 and 34.5 truncate to 29 and 34, so the 41 × 31 layer covers columns 29 to 69
  // and rows 34 to 64. The four pixels sit on both sides of those edges.
  EXPECT_EQ(canvas.pixel(28, 50), blue);
  EXPECT_EQ(canvas.pixel(29, 34), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(69, 64), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(70, 50), blue);

  // 150 × 50: columns 0..74 show the squeezed layer's right part, 75..99 keep the base.
  QImage wide(150, 50, QImage::Format_RGB32);
  // Each column's red equals its own x, so a canvas pixel tells which source column it was taken
  // from.
  for (int x = 0; x < 150; ++x) {
    for (int y = 0; y < 50; ++y) wide.setPixel(x, y, qRgb(x, 0, 0));
  }
  canvas = OverlayActions::composeNow(request({layer(base), layer(put("wide.png", wide))}));
  EXPECT_EQ(canvas.pixel(0, 25), qRgb(37, 0, 0));  // canvas x 0 is squeezed x 25, source floor(25 × 1.5)
  // Canvas x 74 is squeezed column 99, which reads source column floor(99 × 1.5) = 148. Row 74 is
  // the last of the layer's rows, 25 to 74.
  EXPECT_EQ(canvas.pixel(74, 74), qRgb(148, 0, 0));
  EXPECT_EQ(canvas.pixel(75, 50), blue);
  EXPECT_EQ(canvas.pixel(10, 24), blue);
  EXPECT_EQ(canvas.pixel(10, 75), blue);
}

TEST_F(OverlayFiles, OpacityHiddenLayersAndTheChannelsWritten) {
  const QString base = put("base.png", itt::filledImage(10, 10, qRgb(0, 0, 255)));
  OverlayImage top = layer(put("top.png", itt::filledImage(10, 10, qRgb(255, 0, 0))));
  const QImage half = OverlayActions::composeNow(request({layer(base), top.copyWith({.opacity = 0.5})}));
  // 255 × 0.5 is 127.5, and halves round away from zero, which gives 128.
  EXPECT_EQ(half.pixel(5, 5), blendOver(qRgb(0, 0, 255), 255, 0, 0, 128));
  // A faded layer does not give the canvas an alpha channel; only the base's visibility, opacity
  // and own alpha decide that.
  EXPECT_FALSE(half.hasAlphaChannel());

  // Hidden or fully transparent layers are not read: their files may be gone.
  OverlayImage gone = layer(put("gone.png", itt::filledImage(10, 10, qRgb(0, 255, 0))));
  // The record was loaded while the file existed, so the run below gets a valid layer whose file
  // is missing.
  ASSERT_TRUE(QFile::remove(gone.path));
  const QString opaque = OverlayActions::doOverlayNow(
      request({layer(base), gone.copyWith({.isVisible = false}), gone.copyWith({.opacity = 0})}));
  EXPECT_EQ(opaque, dir.filePath("out/overlay_overlay.png"));
  const QImage written = decodeImage(itt::readFile(opaque));
  EXPECT_FALSE(written.hasAlphaChannel());  // an opaque base at full opacity stays RGB
  EXPECT_EQ(written.pixel(0, 0), qRgb(0, 0, 255));

  // A hidden base still sets the canvas size. With nothing visible the result is 10 × 10
  // transparent pixels, not an error.
  const QString hidden = OverlayActions::doOverlayNow(
      request({layer(base).copyWith({.isVisible = false}), top.copyWith({.isVisible = false})}));
  EXPECT_EQ(hidden, dir.filePath("out/overlay_overlay_1.png"));
  const QImage clear = decodeImage(itt::readFile(hidden));
  EXPECT_TRUE(clear.hasAlphaChannel());
  EXPECT_EQ(clear.size(), QSize(10, 10));
  EXPECT_EQ(qAlpha(clear.pixel(4, 4)), 0);

  // The base is faded by the same rounding as a layer, and an opacity below 1 is enough to give
  // the output alpha.
  const QImage faded = OverlayActions::composeNow(request({layer(base).copyWith({.opacity = 0.5})}));
  EXPECT_EQ(qAlpha(faded.pixel(1, 1)), 128);
}

// The layers as the whole pictures drew them: every picture decoded, faded, squeezed by nearest
// rows and columns and drawn over the base's own buffer.
QImage overlayAsWholePictures(const OverlayRequest& request) {
  const OverlayImage& base = request.layers.first();
  QImage canvas = decodeImage(itt::readFile(base.path));
  const auto faded = [](QImage image, double opacity) {
    image = withAlphaChannel(image);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), int(roundHalfAway(qAlpha(p) * opacity))));
      }
    }
    return image;
  };
  // The base is decoded before this even when hidden, because its size is the canvas size.
  if (!base.isVisible) {
    canvas = newWorkingImage(canvas.width(), canvas.height(), true);
  } else if (base.opacity < 1) {
    canvas = faded(canvas, base.opacity);
  }
  for (qsizetype i = 1; i < request.layers.size(); ++i) {
    const OverlayImage& layer = request.layers.at(i);
    QImage image = decodeImage(itt::readFile(layer.path));
    if (!layer.isVisible || layer.opacity <= 0 || image.isNull()) continue;
    if (layer.opacity < 1) image = faded(image, layer.opacity);
    // The offset has to be taken before the resize. A layer 150 wide on a canvas 100 wide is
    // centred at -25; measured after the squeeze to 100 it would be 0.
    const QPointF offset = OverlayActions::calculateOffset(canvas.size(), image.size(), request.position);
    image = resizeNearest(image, std::min(canvas.width(), image.width()), std::min(canvas.height(), image.height()));
    drawImageOver(canvas, image, int(std::trunc(offset.x())), int(std::trunc(offset.y())));
  }
  return canvas;
}

// A canvas of many bands, layers of each kind of reader (rows streamed from a JPEG and a PNG, a
// GIF decoded whole) larger than the canvas, smaller, faded, partly outside: the rows drawn band by
// band are the pixels the whole pictures gave, and the file written holds them.
TEST_F(OverlayFiles, BandsDrawWhatTheWholePicturesDrew) {
  // The format must carry alpha before setPixel is used, or the varying alpha written below would
  // be lost.
  QImage translucent = itt::noiseImage(150, 40).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < translucent.height(); ++y) {
    for (int x = 0; x < translucent.width(); ++x) {
      const QRgb p = translucent.pixel(x, y);
      translucent.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 7 + y * 3) & 0xFF));
    }
  }
  // At 90 rows the canvas needs more than two bands of 32, so layers cross band borders and have
  // to resume at the right source row.
  const QString jpegBase = itt::writeFile(dir.filePath("base.jpg"), encodeJpeg(itt::noiseImage(100, 90), 90));
  const QString pngBase = put("base.png", itt::gradientImage(100, 90, true, 200));
  const QString wide = put("wide.png", translucent);
  // Squeezed from 120 rows to 90, so drawn row 2 reads source row 2 and drawn row 3 reads row 4.
  // Row 3 has to be read and passed over, since the stream only moves forward.
  const QString tall = itt::writeFile(dir.filePath("tall.gif"), encodeGif(itt::noiseImage(30, 120)));
  const QString small = itt::writeFile(dir.filePath("small.jpg"), encodeJpeg(itt::gradientImage(17, 13), 80));
  const struct {
    const char* name;
    QList<OverlayImage> layers;
    const char* position;
  } cases[] = {
      {"jpeg base, every layer", {layer(jpegBase), layer(wide), layer(tall), layer(small).copyWith({.opacity = 0.4})}, "center"},
      {"png base with alpha, bottom right", {layer(pngBase), layer(small), layer(wide).copyWith({.opacity = 0.7}), layer(tall)}, "bottomRight"},
      {"faded base, top left", {layer(jpegBase).copyWith({.opacity = 0.3}), layer(tall), layer(small)}, "topLeft"},
      {"hidden base", {layer(pngBase).copyWith({.isVisible = false}), layer(wide), layer(small)}, "bottom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OverlayRequest asked = request(c.layers, QString::fromLatin1(c.position));
    const QImage expected = overlayAsWholePictures(asked);
    const QImage composed = OverlayActions::composeNow(asked);
    // Checked apart from the pixels so that a wrong decision about the alpha channel shows up as
    // such.
    EXPECT_EQ(composed.format(), expected.format());
    EXPECT_EQ(composed, expected);
    // Compares the bytes of the files, not only their pixels: encoding band by band must match
    // encoding the whole picture at the same level and filter. Reading the answered path matters,
    // as each later case gets a new numbered name.
    EXPECT_EQ(itt::readFile(OverlayActions::doOverlayNow(asked)), encodePng(expected, 6, PngRowFilter::paeth));
  }
}

// The PNG with its image data's first row given a filter that does not exist: its stream inflates
// whole, so only a decode finds the damage.
QByteArray pngWithAnUnknownFilter(const QByteArray& png) {
  // The image data of every IDAT chunk, which follow one another, as one stream.
  const qsizetype at = png.indexOf("IDAT") - 4;
  QByteArray packed;
  qsizetype end = at;
  while (png.mid(end + 4, 4) == "IDAT") {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + end);
    packed += png.mid(end + 8, length);
    // The 12 is the length, type and CRC fields around the data. The loop ends at the first chunk
    // of another type, leaving end at that chunk's start.
    end += 12 + length;
  }
  // uncompress needs room for the whole result at once. A 60 × 80 picture takes at most 80 × (1 +
  // 60 × 4) = 19280 bytes at 8 bits a channel, well within this buffer.
  QByteArray rows(1 << 20, '\0');
  // Goes in as the buffer's capacity and comes out as the number of bytes inflated.
  uLongf size = uLongf(rows.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(packed.constData()),
                       uLong(packed.size())),
            Z_OK);
  rows.resize(qsizetype(size));
  // Each PNG row begins with its filter type, and the standard defines 0 to 4 only.
  rows[0] = char(9);
  // An upper limit for the buffer at first; compress2 replaces it with the length really used, to
  // which the buffer is then cut.
  uLongf bound = compressBound(uLong(rows.size()));
  QByteArray repacked(qsizetype(bound), '\0');
  compress2(reinterpret_cast<Bytef*>(repacked.data()), &bound, reinterpret_cast<const Bytef*>(rows.constData()),
            uLong(rows.size()), 6);
  repacked.resize(qsizetype(bound));
  QByteArray chunk(4, '\0');
  qToBigEndian(quint32(repacked.size()), chunk.data());
  chunk += "IDAT" + repacked;
  QByteArray crc(4, '\0');
  // The CRC covers the type and the data but not the length, hence the offset of 4. It has to be
  // right, so that the filter byte is the only thing wrong with the file.
  qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4))), crc.data());
  // One chunk takes the place of the whole run of IDAT chunks; everything before and after it is
  // kept as it was.
  return png.left(at) + chunk + crc + png.mid(end);
}

// A layer whose data fails only once it is drawn (a row filter that does not exist, which the
// completeness check does not read) is left out, as one that does not decode at all.
// A layer counts when it decoded whole: one that does not ends the run naming it and its cause,
// and nothing is written, never an output without it called done. A hidden layer is not read.
TEST_F(OverlayFiles, ALayerThatDoesNotDecodeWholeEndsTheRunNamingIt) {
  const QString base = put("base.png", itt::gradientImage(60, 80));
  const QString small = put("small.png", itt::filledImage(10, 10, qRgb(0, 255, 0)));
  const QByteArray whole = encodePng(itt::noiseImage(60, 80), 6);
  const struct {
    const char* what;
    QByteArray bytes;  // of the second layer, empty: its file gone
    QString cause;
  } cases[] = {
      {"damaged while drawn", pngWithAnUnknownFilter(whole), QString::fromUtf8("无法读取图片")},
      {"cut to 60 %", whole.left(whole.size() * 6 / 10), QString::fromUtf8("图片数据不完整")},
      {"no picture", "words", QString::fromUtf8("无法读取图片")},
      {"its file gone", {}, QString::fromUtf8("文件不存在")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("layer.png"));
    // Each round first writes a good picture and lists it, then damages the file. Listing after
    // the damage could leave no record to hand to the run.
    const OverlayImage listed = layer(put("layer.png", itt::noiseImage(60, 80)));
    if (c.bytes.isEmpty()) {
      QFile::remove(path);
    } else {
      itt::writeFile(path, c.bytes);
    }
    // Composing in memory and writing to disk have to fail alike, so each case goes through both.
    for (const bool write : {false, true}) {
      try {
        const OverlayRequest asked = request({layer(base), listed, layer(small)});
        if (write) {
          (void)OverlayActions::doOverlayNow(asked);
        } else {
          (void)OverlayActions::composeNow(asked);
        }
        ADD_FAILURE() << "a layer that does not decode was left out of an overlay called done";
      } catch (const ImagePartUnreadableError& error) {
        // The index is the layer's place in the request with the base as 0, and the message shows
        // the same number.
        EXPECT_EQ(error.index(), 1);
        const QString text = imageToolErrorMessage(std::current_exception());
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("图层 1 无法读取："))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.cause)) << text.toStdString();
      }
    }
    // A folder that was never created lists as empty too, so this holds whether or not the failed
    // write made it.
    EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::Files).isEmpty());
    OverlayImage hidden = listed;
    hidden.isVisible = false;
    // The file is still damaged or gone here, so equal pictures show that hiding the layer keeps
    // it from being read.
    EXPECT_EQ(OverlayActions::composeNow(request({layer(base), hidden, layer(small)})),
              OverlayActions::composeNow(request({layer(base), layer(small)})));
  }
}

// The layers are admitted together: pictures each read within the bound, whose readers together
// would pass it, are refused before any is read (four at the cap, as a scaled-down bound shows).
TEST_F(OverlayFiles, LayersAreAdmittedTogetherAgainstTheMemoryBound) {
  // Bitmaps are decoded whole in their readers: each holds its 700 × 700 × 4 bytes while drawn.
  QList<OverlayImage> layers;
  // The pixels of one bitmap are 1,960,000 bytes and of four 7,840,000, slightly under the
  // 8,388,608 set below. The refusal therefore also rests on what else is counted, such as the
  // bands in flight: 700 × 4 × 32 × 4 = 358,400 bytes. Changing the size or count can turn the
  // outcome around.
  for (int i = 0; i < 4; ++i) {
    const QString path = itt::writeFile(dir.filePath(QStringLiteral("layer%1.bmp").arg(i)),
                                        encodeBmp(itt::filledImage(700, 700, qRgb(40 * i, 90, 200))));
    layers << layer(path);
  }
  // Set only after the layers are loaded, and it stays in force to the end of the test, so the run
  // with three layers is held to the same bound.
  const deskui_testing::ScopedPictureMemoryBoundEverywhere bound(qint64(8) << 20);
  try {
    (void)OverlayActions::doOverlayNow(request(layers));
    ADD_FAILURE() << "four layers past the bound together were read";
  } catch (const ImageTooLargeError& error) {
    EXPECT_GT(error.memory().needed, error.memory().bound);
    const QString text = imageToolErrorMessage(std::current_exception());
    EXPECT_TRUE(text.contains(QString::fromUtf8("超过 8 MB 的上限"))) << text.toStdString();
  }
  EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::Files).isEmpty());
  // Three fit together, and are drawn.
  const QString written = OverlayActions::doOverlayNow(request(layers.mid(0, 3)));
  // The outside checker may give no result, in which case the size check is skipped.
  if (const auto identified = itt::runChecker("identify", {written})) {
    EXPECT_TRUE(identified->output.contains("700x700")) << identified->output.toStdString();
  }
}

TEST_F(OverlayFiles, Failures) {
  try {
    (void)OverlayActions::composeNow(request({}));
    ADD_FAILURE() << "an empty list composed";
  } catch (const ImageToolArgumentError& error) {
    // The empty list is refused before any file is opened, and the error names the request field.
    EXPECT_EQ(error.argument(), "layers");
    EXPECT_EQ(error.message(), "至少需要一个图片图层");
  }
  const QString text = itt::writeFile(dir.filePath("text.png"), "words");
  // Built by hand because loadImageNow gives no item for this file, as the last check of this test
  // shows.
  const OverlayImage textLayer{.path = text, .name = "text.png"};
  try {
    (void)OverlayActions::composeNow(request({textLayer}));
    ADD_FAILURE() << "a text base composed";
  } catch (const ImageToolError& error) {
    EXPECT_EQ(error.kind(), ImageToolErrorKind::format);
    // A base that does not decode reports the request's own message, without a layer number.
    EXPECT_EQ(error.message(), "无法解析图片");
  }
  EXPECT_EQ(OverlayActions::loadImageNow(text).item, std::nullopt);
}

TEST_F(OverlayFiles, ALayerOverThePixelCapEndsTheRunFromItsHeader) {
  const QString base = put("base.png", itt::filledImage(6, 6, qRgb(1, 2, 3)));
  // Declares 3.6 billion pixels but holds no rows, so the refusal can only come from the header.
  const QString huge = itt::writeFile(dir.filePath("huge.png"), itt::pngHeaderOnly(60000, 60000));
  // The record claims 6 × 6 on purpose: the run must go by the file's header and not by the size
  // stored when it was listed.
  const OverlayImage hugeLayer{.path = huge, .name = "huge.png", .width = 6, .height = 6};
  // As a layer the error must come through as it is, not wrapped as an unreadable layer, so both
  // places expect the same type and size.
  const std::pair<const char*, QList<OverlayImage>> cases[] = {
      {"as the base", {hugeLayer}},
      {"above the base", {layer(base), hugeLayer}},
  };
  for (const auto& [name, layers] : cases) {
    try {
      (void)OverlayActions::composeNow(request(layers));
      ADD_FAILURE() << name << ": composed without a word";
    } catch (const ImageTooLargeError& error) {
      EXPECT_EQ(error.size(), QSize(60000, 60000)) << name;
    }
  }
}

TEST_F(OverlayFiles, DroppedPathsComeOnceAndTheRunIsAsync) {
  const QString a = put("f/a.png", itt::filledImage(8, 8, qRgb(9, 9, 9)));
  // The same file arrives three times: by itself, through the scan of its folder, and by itself
  // again.
  auto dropped = OverlayActions::resolveDroppedPaths({a, dir.filePath("f"), a});
  EXPECT_EQ(core::async::blockingWait(dropped), (QStringList{a}));
  // The task is kept in a variable and run to its end by blockingWait, which gives the path that
  // was written.
  auto run = OverlayActions::doOverlay(request({layer(a)}));
  EXPECT_EQ(core::async::blockingWait(run), dir.filePath("out/overlay_overlay.png"));
}

}  // namespace
}  // namespace features::image_tools
