// The fast roads (rows decoded and encoded as they go, the fused colour chain, banded kernels)
// against the plain ones they replace, on random pictures: the pixels and bytes must be the same.
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_stitch_service.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "testing/streamed_png.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <stdexcept>
#include <vector>

namespace features::image_tools {
namespace {

using P = ImageEffectProcessors;

// Builds a repeatable picture from a seed: a colour ramp with pseudo-random wobble, so a failing
// case can be run again with the same pixels. With alpha the format is ARGB32, not premultiplied,
// so colour under a fully transparent pixel is kept and compared too.
QImage noisyImage(int width, int height, quint32 seed, bool alpha = false) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  quint32 n = seed;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Unsigned 32-bit arithmetic wraps modulo 2^32, which keeps the sequence the same on every
      // platform. One step is taken per pixel, so the values depend on the row-by-row order of the
      // loops.
      n = n * 1664525u + 1013904223u;
      // The top five bits, so wobble runs from 0 to 31.
      const int wobble = static_cast<int>(n >> 27);
      // The mask wraps the ramps and gives hard edges: x = 40 with wobble 31 makes 311, stored as
      // 55. Blue takes the top eight bits of n, so it is close to pure noise.
      row[x] = qRgba((x * 7 + wobble) & 255, (y * 5 + wobble * 3) & 255, static_cast<int>(n >> 24),
                     alpha ? static_cast<int>((n >> 16) & 255) : 255);
    }
  }
  return image;
}

// Reference encoder: Qt's own JPEG writer into memory, with nothing set but the quality, so
// encodeJpeg has to reproduce Qt's defaults for everything else.
QByteArray toolkitJpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

// Reference decoder. The result is brought to RGB32 because QImage equality also compares formats,
// and a grey JPEG would otherwise come back as an 8-bit picture.
QImage toolkitDecode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  // Leaves the pixels as stored; with the transform on, an orientation tag could turn the picture.
  reader.setAutoTransform(false);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The effect chain as the processors run one after another.
QImage plainChain(const QImage& decoded, const ImageEffectSettings& s) {
  // Shares the pixels with the caller's picture; the steps below assign a new result to this
  // handle instead of writing into it.
  QImage image = decoded;
  // The three colour settings go through one call, so a single one that is not neutral runs the
  // step with the others at 0. Steps whose settings are neutral are skipped, and an all-neutral
  // chain returns the decoded picture.
  if (s.brightness != 0 || s.contrast != 0 || s.saturation != 0) {
    image = P::adjustColors(image, s.brightness, s.contrast, s.saturation);
  }
  if (s.hue != 0) {
    image = P::adjustHue(image, s.hue);
  }
  if (s.gamma != 1.0) {
    image = P::adjustGamma(image, s.gamma);
  }
  // Intensity is a percentage, so 45 becomes 0.45; at 0 the filter is left out altogether.
  if (s.filterType != FilterType::none && s.filterIntensity > 0) {
    image = P::applyFilter(image, s.filterType, s.filterIntensity / 100.0);
  }
  if (s.blurAmount > 0) {
    // The radius comes from the service's own mapping. The comparisons therefore check the pixels
    // made with that radius, not the mapping from amount to radius.
    const int radius = ImageEffectService::blurRadiusFor(s.blurAmount);
    // Whatever is neither radial nor motion is blurred as Gaussian.
    image = s.blurType == BlurType::radial   ? P::applyRadialBlur(image, radius)
            : s.blurType == BlurType::motion ? P::applyMotionBlur(image, radius)
                                             : P::applyGaussianBlur(image, radius);
  }
  if (s.sharpen > 0) {
    image = P::applySharpen(image, s.sharpen / 100.0);
  }
  // The border comes last, so its colour and edge are not filtered, blurred or sharpened.
  if (s.borderEnabled && s.borderWidth > 0) {
    image = P::applyBorder(image, s.borderColor, s.borderRadius, s.borderWidth);
  }
  return image;
}

// The Gaussian as two whole passes, each tap summed in order from −r to r.
QImage plainGaussian(const QImage& src, int radius) {
  // Sigma is two thirds of the radius: radius 3 gives sigma 2, and the outermost tap weighs
  // exp(-9/8), about 0.32 of the centre before normalising.
  const double sigma = radius * 2.0 / 3.0;
  std::vector<double> kernel;
  double total = 0;
  for (int k = -radius; k <= radius; ++k) {
    kernel.push_back(std::exp(-(k * k) / (2 * sigma * sigma)));
    total += kernel.back();
  }
  // Makes the weights sum to 1, up to rounding, so an even area keeps its value.
  for (double& w : kernel) {
    w /= total;
  }
  // One pass along a single axis. It reads from in and writes to out, because a pixel already
  // blurred must not feed its neighbours; the copy also gives out the same size and format.
  const auto pass = [&](const QImage& in, bool horizontal) {
    QImage out = in.copy();
    for (int y = 0; y < in.height(); ++y) {
      for (int x = 0; x < in.width(); ++x) {
        double r = 0;
        double g = 0;
        double b = 0;
        for (int k = -radius; k <= radius; ++k) {
          // Taps beyond the edge repeat the border pixel: at x = 0 with k = -3 column 0 is read.
          // The kernel is thus never shortened and needs no new total near an edge.
          const QRgb p = horizontal ? in.pixel(std::clamp(x + k, 0, in.width() - 1), y)
                                    : in.pixel(x, std::clamp(y + k, 0, in.height() - 1));
          // Shifts k from the range -radius..radius to the index 0..2 * radius.
          const double w = kernel[static_cast<size_t>(k + radius)];
          r += w * qRed(p);
          g += w * qGreen(p);
          b += w * qBlue(p);
        }
        // Alpha is copied from the pixel itself and not blurred. Colours are rounded to whole
        // channels here, at the end of each pass.
        out.setPixel(x, y, qRgba(roundChannel(r), roundChannel(g), roundChannel(b), qAlpha(in.pixel(x, y))));
      }
    }
    return out;
  };
  // Horizontal first, then vertical. Since the first pass is already rounded to 8 bits, swapping
  // the two could change single pixels, and the tests ask for exact equality.
  return pass(pass(src, true), false);
}

// Compares encoded bytes and decoded pixels with Qt's codec. The sizes are not multiples of 8, so
// the last JPEG blocks on the right and at the bottom are only partly covered by the picture; 1×1
// is the extreme.
TEST(JpegRows, DecodeAndEncodeMatchTheToolkitCodec) {
  for (const QSize size : {QSize(1, 1), QSize(17, 9), QSize(301, 203)}) {
    const QImage picture = noisyImage(size.width(), size.height(), 7u + static_cast<quint32>(size.width()));
    for (const int quality : {1, 75, 90, 100}) {
      const QByteArray theirs = toolkitJpeg(picture, quality);
      EXPECT_EQ(encodeJpeg(picture, quality), theirs) << size.width() << " q" << quality;
      EXPECT_EQ(decodeImage(theirs), toolkitDecode(theirs)) << size.width() << " q" << quality;
    }
  }
  // A grey picture is stored with one component instead of three, which takes the decoder down
  // another path.
  const QImage grey = noisyImage(40, 30, 3).convertToFormat(QImage::Format_Grayscale8);
  const QByteArray greyJpeg = toolkitJpeg(grey, 85);
  EXPECT_EQ(decodeImage(greyJpeg), toolkitDecode(greyJpeg));
  // The bytes begin like a JPEG but hold no readable header after that. The expected answer is a
  // null stream, not an exception.
  EXPECT_EQ(ImageRowStream::openJpeg(QByteArray("\xff\xd8\xff\xe0 not a jpeg", 15)), nullptr);
}

TEST(ImageBands, PixelWorkMatchesThePlainKernels) {
  const QImage picture = noisyImage(97, 61, 11, true);
  // The widest kernel has 41 taps on a picture 61 rows high, so many rows reach past the top or
  // bottom edge.
  for (const int radius : {1, 4, 20}) {
    EXPECT_EQ(P::applyGaussianBlur(picture, radius), plainGaussian(picture, radius)) << radius;
  }
  // A big picture so that the work is split across the pixel threads.
  const QImage big = noisyImage(1500, 700, 5);
  const QImage bigBlur = P::applyGaussianBlur(big, 3);
  // The plain kernel is slow, so it runs on rows 300 to 359 alone. The crop keeps the full width,
  // and the left and right edges therefore behave as in the big picture.
  const QImage reference = plainGaussian(big.copy(0, 300, 1500, 60), 3);
  // Rows near the crop's top and bottom saw repeated edge pixels instead of real neighbours.
  // Radius 3 spoils three rows on each side; skipping ten leaves room to spare.
  for (int y = 10; y < 50; ++y) {
    ASSERT_EQ(std::memcmp(bigBlur.constScanLine(300 + y), reference.constScanLine(y), 1500 * 4), 0) << y;
  }
  // A failure on either side of a band pipe reaches the caller.
  EXPECT_THROW(pipeBands(100, 4, 8, [](int first, int, uchar*, qsizetype) { if (first == 40) throw std::runtime_error("x"); },
                         [](int, int, uchar*, qsizetype) {}),
               std::runtime_error);
  // The same for the second callback. It throws when a band starts exactly at row 16, so the row
  // count and band numbers passed here must keep producing such a band, or nothing is thrown and
  // the test fails.
  EXPECT_THROW(pipeBands(100, 4, 8, [](int, int, uchar*, qsizetype) {},
                         [](int first, int, uchar*, qsizetype) { if (first == 16) throw std::runtime_error("x"); }),
               std::runtime_error);
}

TEST(ImageEffectChain, FusedAndBandedChainEqualsTheProcessorsInTurn) {
  // Fields left out take the defaults of ImageEffectSettings. Those named must follow the order in
  // which the struct declares them, as designated initializers require.
  const ImageEffectSettings cases[] = {
      {.brightness = 10, .contrast = 20, .saturation = 15, .filterType = FilterType::sepia},
      {.brightness = -40, .hue = 77, .gamma = 0.6, .filterType = FilterType::vintage, .filterIntensity = 45},
      {.contrast = -30, .hue = -150, .filterType = FilterType::noir, .filterIntensity = 70, .blurAmount = 30},
      {.saturation = -100, .gamma = 2.2, .filterType = FilterType::tonal, .blurAmount = 12, .blurType = BlurType::motion,
       .sharpen = 40},
      {.brightness = 5, .filterType = FilterType::mono, .filterIntensity = 50, .blurAmount = 60,
       .blurType = BlurType::radial, .borderEnabled = true, .borderWidth = 7, .borderColor = 0x80336699,
       .borderRadius = 20},
      {.filterType = FilterType::fade, .sharpen = 100, .borderEnabled = true, .borderWidth = 3},
      {.filterType = FilterType::chrome, .filterIntensity = 99},
      {.filterType = FilterType::instant, .blurAmount = 100},
      {.blurAmount = 20},
  };
  // One picture with alpha and odd sides, one opaque and taller than wide.
  const QImage pictures[] = {noisyImage(83, 57, 21, true), noisyImage(64, 130, 9)};
  int n = 0;
  for (const ImageEffectSettings& settings : cases) {
    for (const QImage& picture : pictures) {
      // A deep copy, not a shared handle: a write into the pixels of picture would otherwise show
      // up in both and go unnoticed.
      const QImage before = picture.copy();
      const QImage fast = ImageEffectService::processed(picture, settings);
      EXPECT_EQ(picture, before) << "case " << n;  // the caller's picture is never written
      EXPECT_EQ(fast, plainChain(picture, settings)) << "case " << n;
    }
    ++n;
  }
}

TEST(ImageEffectChain, FileRunWhileDecodingWritesThePlainResult) {
  QTemporaryDir dir;
  const QImage picture = noisyImage(333, 211, 4);
  const QString input = itt::writeFile(dir.filePath("in.jpg"), encodeJpeg(picture, 92));
  // JPEG loses detail, so the reference starts from the decoded file and not from the picture that
  // was encoded.
  const QImage decoded = decodeImage(itt::readFile(input));
  const ImageEffectSettings cases[] = {
      {.brightness = 10, .contrast = 20, .saturation = 15, .filterType = FilterType::sepia},
      {.hue = 40, .blurAmount = 50, .sharpen = 20, .borderEnabled = true, .borderWidth = 9, .borderRadius = 30},
      {.gamma = 1.7, .blurAmount = 40, .blurType = BlurType::radial},
  };
  int n = 0;
  // Taken by value because the paths are filled in for each run.
  for (ImageEffectSettings settings : cases) {
    settings.inputPath = input;
    settings.outputPath = dir.filePath(QStringLiteral("out%1.png").arg(n));
    const auto png = ImageEffectService::instance().applyEffectsNow(settings);
    // Stops the test here on failure, since the output path is dereferenced below.
    ASSERT_TRUE(png.success) << n;
    const QImage expected = plainChain(decoded, settings);
    EXPECT_EQ(decodeImage(itt::readFile(*png.outputPath)), expected) << n;
    // The same settings again with a .jpg name. PNG output is compared as pixels, while JPEG
    // output is compared byte for byte with encoding the expected picture at quality 90.
    settings.outputPath = dir.filePath(QStringLiteral("out%1.jpg").arg(n));
    const auto jpeg = ImageEffectService::instance().applyEffectsNow(settings);
    ASSERT_TRUE(jpeg.success) << n;
    EXPECT_EQ(itt::readFile(*jpeg.outputPath), encodeJpeg(expected, 90)) << n;
    ++n;
  }
}

// Every stage read band by band from a PNG (with and without alpha, wide and tall) or a BMP, each
// stage holding only the rows it still reads, writes the pixels of the chain over the whole picture.
TEST(ImageEffectChain, FileRunOfEveryStageFromRowsWritesThePlainResult) {
  QTemporaryDir dir;
  const ImageEffectSettings cases[] = {
      {.contrast = -30, .hue = -150, .filterType = FilterType::noir, .filterIntensity = 70, .blurAmount = 30},
      {.saturation = -100, .gamma = 2.2, .filterType = FilterType::tonal, .blurAmount = 12, .blurType = BlurType::motion,
       .sharpen = 40},
      {.brightness = 5, .filterType = FilterType::mono, .filterIntensity = 50, .blurAmount = 60,
       .blurType = BlurType::radial, .borderEnabled = true, .borderWidth = 7, .borderColor = 0x80336699,
       .borderRadius = 20},
      {.filterType = FilterType::fade, .sharpen = 100, .borderEnabled = true, .borderWidth = 3},
      {.blurAmount = 100},
      {.brightness = 30},
  };
  const struct {
    const char* name;
    QByteArray bytes;
  } inputs[] = {
      {"wide.png", encodePng(noisyImage(183, 57, 21, true), 6)},
      {"tall.png", encodePng(noisyImage(64, 230, 9), 6)},
      {"square.bmp", encodeBmp(noisyImage(97, 97, 5))},
  };
  for (const auto& in : inputs) {
    const QString input = itt::writeFile(dir.filePath(QString::fromLatin1(in.name)), in.bytes);
    // Decoded whole from the bytes in memory, while the service reads the same bytes from the
    // file.
    const QImage decoded = decodeImage(in.bytes);
    int n = 0;
    for (ImageEffectSettings settings : cases) {
      settings.inputPath = input;
      // The input's name is part of the output name because n starts again at 0 for each input.
      settings.outputPath = dir.filePath(QStringLiteral("out_%1_%2.png").arg(QString::fromLatin1(in.name)).arg(n));
      const auto result = ImageEffectService::instance().applyEffectsNow(settings);
      ASSERT_TRUE(result.success) << in.name << " case " << n;
      EXPECT_EQ(decodeImage(itt::readFile(*result.outputPath)), plainChain(decoded, settings)) << in.name << " case " << n;
      ++n;
    }
  }
}

TEST(ImageResizeWhileDecoding, GivesThePixelsOfResizingTheWholePicture) {
  QTemporaryDir dir;
  const QImage picture = noisyImage(401, 297, 8);
  const QString input = itt::writeFile(dir.filePath("in.jpg"), encodeJpeg(picture, 88));
  const QImage decoded = decodeImage(itt::readFile(input));
  struct Case {
    ResizeMode mode;
    int width;
    int height;
  };
  // The targets cover shrinking, growing one side while shrinking the other (401×297 to 900×37), a
  // single pixel, and the picture's own size.
  const Case cases[] = {{ResizeMode::fit, 128, 128},  {ResizeMode::fill, 100, 150}, {ResizeMode::stretch, 900, 37},
                        {ResizeMode::fill, 640, 200}, {ResizeMode::stretch, 1, 1},  {ResizeMode::fit, 401, 297}};
  int n = 0;
  for (const Case& c : cases) {
    const auto result = ImageResizeService::instance().resizeNow({.inputPath = input,
                                                                  .width = c.width,
                                                                  .height = c.height,
                                                                  .mode = c.mode,
                                                                  .outputPath = dir.filePath(QStringLiteral("r%1.png").arg(n))});
    ASSERT_TRUE(result.success) << n;
    // The whole-picture resize is the reference; PNG output adds no loss of its own, so exact
    // equality can be asked for.
    EXPECT_EQ(decodeImage(itt::readFile(*result.outputPath)), ImageResizeService::resized(decoded, c.mode, c.width, c.height))
        << n;
    ++n;
  }
}

TEST(ImageCompressWhileDecoding, WritesTheBytesOfTheWholePictureRoad) {
  QTemporaryDir dir;
  const QImage picture = noisyImage(350, 260, 12);
  const QString input = itt::writeFile(dir.filePath("in.jpg"), encodeJpeg(picture, 95));
  const QImage decoded = decodeImage(itt::readFile(input));
  // No output path is given, so the file is read back from the path the result reports.
  const auto same = ImageCompressService::instance().compressNow({.inputPath = input, .quality = 60});
  ASSERT_TRUE(same.success);
  EXPECT_EQ(itt::readFile(*same.outputPath), encodeJpeg(decoded, 60));
  // Width 101 of 350 scales the height 260 to 75.03, hence the 101×75 below. The expected pixels
  // still come from the first decode, so the run before must have left the input as it was.
  const auto smaller = ImageCompressService::instance().compressNow({.inputPath = input, .quality = 70, .maxWidth = 101});
  ASSERT_TRUE(smaller.success);
  EXPECT_EQ(itt::readFile(*smaller.outputPath), encodeJpeg(resizeLinear(decoded, 101, 75), 70));
}

// PNG rows streamed by libpng, of each kind of stored picture, as they are and resized while read:
// the rows of decoding the whole picture.
TEST(ImageRowStreamPng, RowsAreThoseOfTheWholePicture) {
  using deskui_testing::PngColour;
  // Makes a 37×23 PNG of the given colour kind and bit depth; the transparency bytes stay empty
  // except in the one case that passes them.
  const auto png = [](PngColour colour, int depth, QByteArray transparency = {}) {
    return deskui_testing::streamedPng({37, 23, colour, depth, std::move(transparency)});
  };
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"grey 8", png(PngColour::grey, 8)},
      {"grey 16", png(PngColour::grey, 16)},
      {"grey alpha 8", png(PngColour::greyAlpha, 8)},
      {"rgb 8 transparent", png(PngColour::rgb, 8, QByteArray::fromHex("001d003a0057"))},
      {"rgba 16", png(PngColour::rgba, 16)},
      {"palette 4", png(PngColour::palette, 4)},
      {"interlaced", deskui_testing::interlacedPng(noisyImage(37, 23, 6, true))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage whole = decodeImage(c.bytes);
    ASSERT_FALSE(whole.isNull());
    const auto rows = ImageRowStream::openPng(c.bytes);
    ASSERT_TRUE(rows);
    // Asked before any row is read, so the stream has to know about alpha from the time it is
    // opened.
    EXPECT_EQ(rows->hasAlpha(), whole.hasAlphaChannel());
    EXPECT_EQ(rows->readAll(), whole);
    // A second stream, because the first has been read to its end. The output is set before
    // reading starts.
    const auto resized = ImageRowStream::openPng(c.bytes);
    // Scales to 20×11 and keeps columns 2 to 16 and rows 1 to 9 of the scaled picture. The
    // rectangle is in scaled coordinates, as the resize-then-copy below shows.
    resized->setOutput(QSize(20, 11), QRect(2, 1, 15, 9));
    EXPECT_EQ(resized->readAll(), resizeLinear(whole, 20, 11).copy(2, 1, 15, 9));
  }
  // Null is the expected answer for a PNG header of 20000×20000 and, below, for bytes that are a
  // JPEG.
  EXPECT_FALSE(ImageRowStream::openPng(itt::pngHeaderOnly(20000, 20000)));
  EXPECT_FALSE(ImageRowStream::openPng(encodeJpeg(noisyImage(8, 8, 7), 90)));
}

// Rebuilds by hand what the service should draw: decode all pictures, resize, lay out, draw in
// order. The service gets the same files as paths.
TEST(ImageStitchStreaming, CanvasEqualsDrawingEveryDecodedPicture) {
  QTemporaryDir dir;
  const QImage jpegPicture = noisyImage(120, 80, 1);
  const QImage alphaPicture = noisyImage(70, 95, 2, true);
  const QStringList paths{itt::writeFile(dir.filePath("a.jpg"), encodeJpeg(jpegPicture, 90)),
                          itt::writeFile(dir.filePath("b.png"), encodePng(alphaPicture, 3)),
                          itt::writeFile(dir.filePath("c.jpg"), encodeJpeg(noisyImage(45, 130, 3), 80)),
                          itt::writeFile(dir.filePath("d.jpg"), encodeJpeg(noisyImage(99, 41, 4), 75)),
                          // Decoded whole when the canvas reaches it, as every format without rows of its own.
                          itt::writeFile(dir.filePath("e.gif"), encodeGif(noisyImage(33, 27, 5)))};
  QList<QImage> decoded;
  for (const QString& path : paths) {
    decoded << decodeImage(itt::readFile(path));
  }
  struct Case {
    StitchDirection direction;
    QString widthMode;
    QString heightMode;
    int spacing;
    std::optional<std::array<int, 4>> background;
  };
  const Case cases[] = {
      {StitchDirection::grid, "none", "none", 7, std::nullopt},
      {StitchDirection::horizontal, "none", "avg", 3, std::array<int, 4>{10, 200, 30, 255}},
      {StitchDirection::vertical, "max", "none", 0, std::nullopt},
      {StitchDirection::grid, "min", "min", -5, std::array<int, 4>{0, 0, 0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    QList<QImage> placed;
    QList<int> widths;
    QList<int> heights;
    for (const QImage& image : decoded) {
      widths << image.width();
      heights << image.height();
    }
    const auto tw = ImageStitchService::unifiedSize(widths, c.widthMode);
    const auto th = ImageStitchService::unifiedSize(heights, c.heightMode);
    QList<QSize> sizes;
    for (const QImage& image : decoded) {
      // A side without a unified size keeps its own length, so proportions may change: with a
      // unified width of 120 alone, the 33×27 picture becomes 120×27.
      placed << resizeLinear(image, tw.value_or(image.width()), th.value_or(image.height()));
      sizes << placed.last().size();
    }
    // The 3 columns must agree with gridColumns in the request below.
    const StitchLayout layout = ImageStitchService::layout(sizes, c.direction, c.spacing, 3);
    // The canvas has alpha only when no background is given. The fourth background number is not
    // used here, so {0, 0, 0, 0} means opaque black and not transparent.
    QImage canvas = newWorkingImage(layout.canvas.width(), layout.canvas.height(), !c.background);
    canvas.fill(c.background ? qRgb((*c.background)[0], (*c.background)[1], (*c.background)[2]) : qRgba(0, 0, 0, 0));
    // Drawing order matters: with spacing -5 neighbours may overlap, and the later picture then
    // lies on top.
    for (int i = 0; i < placed.size(); ++i) {
      drawImageOver(canvas, placed[i], layout.positions[i].x(), layout.positions[i].y());
    }
    const auto png = ImageStitchService::instance().stitchByPathsNow({.imagePaths = paths,
                                                                      .outputPath = dir.filePath(QStringLiteral("s%1.png").arg(n)),
                                                                      .direction = c.direction,
                                                                      .gridColumns = 3,
                                                                      .widthMode = c.widthMode,
                                                                      .heightMode = c.heightMode,
                                                                      .spacing = c.spacing,
                                                                      .backgroundColor = c.background});
    ASSERT_TRUE(png.success) << n;
    EXPECT_EQ(decodeImage(itt::readFile(*png.outputPath)), canvas) << n;
    ++n;
  }
}

}  // namespace
}  // namespace features::image_tools
