/*
 * Tests the codecs and the choice of output format by encoding small synthetic pictures and
 * examining the bytes that come back. The checks work in three ways: a decode back to pixels, a
 * direct look at the file's own structure (PNG chunks and row filters, GIF palette and indices),
 * and command-line checkers run on files in a temporary folder. The two structural readers answer
 * an empty result for a file they cannot read, so the comparison that follows fails instead of
 * passing on nothing.
 */
#include "features/tools/image/services/encoding/image_output_encoder.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QSet>

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace features::image_tools {
namespace {

// The pairs fit (100 - quality) * 9 / 100 rounded to the nearest level: 90 gives 0.9 and so 1, and
// 50 gives 4.5, the half that has to go up to 5. A quality of 150 lands on the level of 100, which
// covers input past the range.
TEST(ImageCodecs, PngLevelFollowsQualityWithHalvesRoundedUp) {
  const std::pair<int, int> cases[] = {{100, 0}, {90, 1}, {80, 2}, {50, 5}, {10, 8}, {1, 9}, {0, 9}, {150, 0}};
  for (const auto& [quality, level] : cases) {
    EXPECT_EQ(pngLevelForQuality(quality), level) << quality;
  }
}

struct EncodeCase {
  const char* output;
  const char* extension;
  const char* format;  // what a content sniffer finds
};

// A given output path decides alone: "a/b" next to the PNG input still becomes a JPEG. An absent
// or unlisted extension falls to JPEG, .webp falls to PNG, and the dot that opens ".hidden" does
// not start an extension. The spelling .jpeg survives, in lower case.
TEST(ImageOutputEncoder, FormatFollowsTheOutputExtension) {
  const QImage image = itt::gradientImage(8, 6);
  const EncodeCase cases[] = {
      {"a/b.JPEG", ".jpeg", "jpeg"}, {"a/b.jpg", ".jpg", "jpeg"}, {"a/b.png", ".png", "png"},
      {"a/b.GIF", ".gif", "gif"},    {"a/b.bmp", ".bmp", "bmp"},  {"a/b.webp", ".png", "png"},
      {"a/b", ".jpg", "jpeg"},       {"a/b.tiff", ".jpg", "jpeg"}, {"a/.hidden", ".jpg", "jpeg"},
  };
  for (const auto& c : cases) {
    const auto out = ImageOutputEncoder::encode(image, QStringLiteral("in/x.png"), QString::fromLatin1(c.output), 80);
    EXPECT_EQ(out.extension, QLatin1String(c.extension)) << c.output;
    // The bytes are sniffed as well, so that a right extension on the wrong kind of file does not
    // pass.
    EXPECT_EQ(detectImageFormat(out.bytes), QByteArray(c.format)) << c.output;
  }
  // Without an output path the input's extension decides.
  EXPECT_EQ(ImageOutputEncoder::encode(image, "in/x.GIF", std::nullopt, 80).extension, ".gif");
}

// Without an output path the name is the input's folder and base name, then the suffix, then the
// extension written. With one, the suffix is ignored; its extension is swapped where it names
// another format (cat.webp becomes cat.png) and kept as typed where it differs in case alone
// (cat.JPG).
TEST(ImageOutputEncoder, ResolvesThePathOfTheFormatWritten) {
  struct Case {
    QString suffix;
    QString input;
    std::optional<QString> output;
    QString extension;
    QString expected;
  };
  // The paths with "a.b" and "out.d" have a dot in a folder name, which must not be taken for the
  // start of an extension.
  const Case cases[] = {
      {"_resized", "photos/cat.PNG", std::nullopt, ".png", "photos/cat_resized.png"},
      {"_rotated", "cat.jpg", std::nullopt, ".jpg", "cat_rotated.jpg"},
      {"_x", "/a.b/cat", std::nullopt, ".jpg", "/a.b/cat_x.jpg"},
      {"_x", "in/a.png", QString("out/cat.webp"), ".png", "out/cat.png"},
      {"_x", "in/a.png", QString("out/cat"), ".jpg", "out/cat.jpg"},
      {"_x", "in/a.png", QString("out/cat.JPG"), ".jpg", "out/cat.JPG"},
      {"_x", "in/a.png", QString("a/b.JPEG"), ".jpeg", "a/b.JPEG"},
      {"_x", "in/a.png", QString("out.d/cat"), ".png", "out.d/cat.png"},
  };
  for (const auto& c : cases) {
    EncodedImageOutput out{{}, c.extension};
    EXPECT_EQ(out.resolvePath(c.suffix, c.input, c.output), c.expected) << c.expected.toStdString();
  }
}

QImage decodeAsStored(const QByteArray& bytes) { return decodeImageAsStored(bytes); }

TEST(ImageCodecs, PngKeepsEveryChannelExactlyAndWritesNoTextChunk) {
  QImage image = itt::gradientImage(17, 5, true, 77);
  // A fully transparent pixel that still has a colour: a premultiplied step anywhere on the way
  // would turn 1, 2, 3 into 0, 0, 0.
  image.setPixel(0, 0, qRgba(1, 2, 3, 0));
  image.setText(QStringLiteral("Author"), QStringLiteral("someone"));
  for (const int level : {0, 6, 9}) {
    const QByteArray png = encodePng(image, level);
    const QImage back = decodeAsStored(png);
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(back.hasAlphaChannel());
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        ASSERT_EQ(back.convertToFormat(QImage::Format_ARGB32).pixel(x, y), image.pixel(x, y)) << x << "," << y;
      }
    }
    // Chunk names stand uncompressed in a PNG, so a search of the raw bytes finds a text or
    // profile chunk at any compression level.
    EXPECT_FALSE(png.contains("tEXt"));
    EXPECT_FALSE(png.contains("iCCP"));
  }
  // An opaque picture is written without an alpha channel (colour type 2).
  const QByteArray opaque = encodePng(itt::gradientImage(4, 4), 6);
  // The colour type is byte 25: 8 of signature, 4 of chunk length, 4 of chunk name, 4 of width, 4
  // of height and 1 of bit depth come before it.
  EXPECT_EQ(static_cast<int>(opaque[25]), 2);
}

// The filter byte of each row of a PNG's inflated image data.
QList<int> pngRowFilters(const QByteArray& png, int width, int channels, int height) {
  QByteArray idat;
  // Chunks start after the 8-byte signature; each spends 12 bytes besides its data, on length,
  // name and checksum.
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
    const qsizetype length = (qsizetype{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    if (png.mid(at + 4, 4) == "IDAT") {
      // Image data may be split over several IDAT chunks that form one zlib stream, so their
      // contents are joined before inflating.
      idat.append(png.mid(at + 8, length));
    }
    at += length + 12;
  }
  // Each row is led by its filter byte: 16 pixels of 3 channels make 49 bytes. This holds for
  // 8-bit channels without interlacing.
  const qsizetype stride = static_cast<qsizetype>(width) * channels + 1;
  QByteArray raw(stride * height, '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  // The buffer has the exact size expected, so a stream that inflates to more is an error as well,
  // and the empty list cannot equal the rows a test asks for.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.constData()),
                 static_cast<uLong>(idat.size())) != Z_OK) {
    return {};
  }
  QList<int> filters;
  for (int y = 0; y < height; ++y) {
    filters << static_cast<unsigned char>(raw[y * stride]);
  }
  return filters;
}

TEST(ImageCodecs, PaethFilterIsUsedOnEveryRowWhenAsked) {
  const QImage image = itt::gradientImage(16, 9);
  // The picture is opaque, hence 3 channels; filter type 4 is Paeth, expected on all nine rows,
  // the first included.
  EXPECT_EQ(pngRowFilters(encodePng(image, 6, PngRowFilter::paeth), 16, 3, 9), QList<int>(9, 4));
}

TEST(ImageCodecs, GifWithFewColoursIsExactAndKeepsTransparency) {
  QImage image = itt::filledImage(12, 7, qRgba(200, 10, 30, 255), true);
  // Three palette entries are in play: the fill, one clear pixel and one single odd pixel. The
  // clear one sits next to the odd one, so a shifted index shows up.
  image.setPixel(3, 3, qRgba(0, 0, 0, 0));
  image.setPixel(4, 3, qRgba(1, 250, 3, 255));
  const QByteArray gif = encodeGif(image);
  EXPECT_TRUE(gif.startsWith("GIF89a"));
  const QImage back = decodeImage(gif);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixel(0, 0), qRgba(200, 10, 30, 255));
  EXPECT_EQ(back.pixel(4, 3), qRgba(1, 250, 3, 255));
  EXPECT_EQ(qAlpha(back.pixel(3, 3)), 0);
  // A photo-like picture (more than 256 colours) still encodes to something close.
  const QImage many = itt::gradientImage(64, 64);
  const QImage quantised = decodeImage(encodeGif(many));
  ASSERT_EQ(quantised.size(), many.size());
  // Quantising may move a colour, so the red of one sample pixel is allowed to be off by up to 24.
  EXPECT_LE(std::abs(qRed(quantised.pixel(40, 20)) - qRed(many.pixel(40, 20))), 24);
}

// The palette and index of every pixel of a GIF, as giflib reads the file.
struct GifRead {
  std::vector<QRgb> palette;
  std::vector<GifByteType> indices;
};
// Feeds giflib from memory through a callback that advances a position in source. A file that does
// not open, does not parse or has no image gives an empty GifRead, which the caller's size check
// turns into a failure.
GifRead readGif(const QByteArray& bytes) {
  struct Source {
    const QByteArray* bytes;
    qsizetype at = 0;
  } source{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, [](GifFileType* g, GifByteType* out, int n) {
    auto* s = static_cast<Source*>(g->UserData);
    // Near the end the request is cut to the bytes left; the short count tells giflib that the
    // data ran out, and memcpy stays inside the array.
    const int got = int(std::min<qsizetype>(n, s->bytes->size() - s->at));
    std::memcpy(out, s->bytes->constData() + s->at, size_t(got));
    s->at += got;
    return got;
  }, &error);
  GifRead read;
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) return read;
  for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
    const GifColorType c = gif->SColorMap->Colors[i];
    read.palette.push_back(qRgb(c.Red, c.Green, c.Blue));
  }
  const SavedImage& frame = gif->SavedImages[0];
  // After DGifSlurp the raster holds one index byte per pixel, row after row without padding.
  read.indices.assign(frame.RasterBits, frame.RasterBits + frame.ImageDesc.Width * frame.ImageDesc.Height);
  DGifCloseFile(gif, &error);
  return read;
}

// A picture of more than 256 colours gets giflib's median cut, taken from its histogram as its rows
// come (the encoder never holds the picture): the palette and every pixel's colour are those
// GifQuantizeBuffer gives for the picture held whole.
TEST(ImageCodecs, GifOfManyColoursIsGiflibsMedianCut) {
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 random(11);
  QImage noise(97, 61, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y) {
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb(random() & 255, random() & 255, random() & 255));
  }
  QImage clear = itt::gradientImage(80, 50, true, 200);
  // Every third pixel of one row is clear, which makes the encoder give up one palette entry to
  // transparency.
  for (int x = 0; x < 80; x += 3) clear.setPixel(x, 7, qRgba(0, 0, 0, 0));
  QImage ramps(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < ramps.height(); ++y) {
    // The divisors are the largest x, y and x + y (299, 199 and 498), so each channel runs the
    // full range from 0 to 255.
    for (int x = 0; x < ramps.width(); ++x) ramps.setPixel(x, y, qRgb(x * 255 / 299, y * 255 / 199, (x + y) * 255 / 498));
  }
  QImage patches(120, 90, QImage::Format_RGB32);
  for (int y = 0; y < patches.height(); ++y) {
    for (int x = 0; x < patches.width(); ++x) {
      // The left half has one colour per row, each repeated 60 times, and the right half many
      // colours used seldom: a histogram with very uneven counts.
      patches.setPixel(x, y, x < 60 ? qRgb(200, 30 + y, 40) : qRgb((x * 9) & 255, (y * 13) & 255, ((x ^ y) * 5) & 255));
    }
  }
  const struct {
    const char* name;
    QImage image;
  } cases[] = {{"noise", noise}, {"ramps", ramps}, {"clear", clear}, {"patches", patches}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = c.image.convertToFormat(c.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const size_t n = size_t(image.width()) * size_t(image.height());
    std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
    bool transparent = false;
    for (int y = 0, at = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x, ++at) {
        const QRgb p = image.pixel(x, y);
        red[size_t(at)] = GifByteType(qRed(p));
        green[size_t(at)] = GifByteType(qGreen(p));
        blue[size_t(at)] = GifByteType(qBlue(p));
        // Alpha below 128 counts as clear. Such a pixel's colour still goes into the planes, so
        // the reference cut weighs it like the others.
        transparent = transparent || qAlpha(p) < 128;
      }
    }
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) >= 128) colours.insert(image.pixel(x, y) & 0xffffffu);
      }
    }
    // Guards the test itself: with colours that fit the palette, the median cut would not be what
    // is compared. A transparent entry leaves 255 places for colours.
    ASSERT_GT(colours.size(), transparent ? 255 : 256);
    // Goes in as the number of colours allowed and comes back as the number giflib made, which may
    // be smaller.
    int size = transparent ? 255 : 256;
    std::vector<GifColorType> map(256);
    ASSERT_EQ(GifQuantizeBuffer(unsigned(image.width()), unsigned(image.height()), &size, red.data(), green.data(), blue.data(),
                                indices.data(), map.data()),
              GIF_OK);
    const GifRead written = readGif(encodeGif(image));
    ASSERT_EQ(written.indices.size(), n);
    // The file's palette may be longer than the cut: GIF colour tables have power-of-two sizes,
    // and the transparent entry needs a place too.
    ASSERT_GE(written.palette.size(), size_t(size));
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(written.palette[size_t(i)], qRgb(map[size_t(i)].Red, map[size_t(i)].Green, map[size_t(i)].Blue)) << i;
    }
    int wrong = 0;
    for (size_t i = 0; i < n; ++i) {
      // A clear pixel must have the index right after the cut's colours, so 255 when the cut fills
      // 255 places; the others must match giflib's index exactly. Misses are counted so that a bad
      // file gives one failure, not thousands.
      const bool clearPixel = qAlpha(image.pixel(int(i) % image.width(), int(i) / image.width())) < 128;
      if (clearPixel ? written.indices[i] != size : written.indices[i] != indices[i]) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ImageCodecs, IndependentCheckersAcceptTheFiles) {
  QTemporaryDir dir;
  const QImage image = itt::gradientImage(33, 21, true, 180);
  const QString png = itt::writeFile(dir.filePath("a.png"), encodePng(image, 9));
  const QString gif = itt::writeFile(dir.filePath("a.gif"), encodeGif(image));
  const QString jpg = itt::writeFile(dir.filePath("a.jpg"), encodeJpeg(image, 70));
  // Where runChecker gives no result, the checks on that file are skipped rather than failed.
  if (const auto run = itt::runChecker("pngcheck", {png})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
  }
  if (const auto run = itt::runChecker("gifsicle", {"--info", gif})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
    EXPECT_TRUE(run->output.contains("33x21")) << run->output.toStdString();
  }
  if (const auto run = itt::runChecker("jpeginfo", {"-c", jpg})) {
    EXPECT_EQ(run->exitCode, 0) << run->output.toStdString();
  }
}

TEST(ImageCodecs, JpegCarriesNoTextOrProfileOfTheSource) {
  QImage image = itt::gradientImage(16, 16);
  image.setText(QStringLiteral("Description"), QStringLiteral("secret-text"));
  image.setColorSpace(QColorSpace::SRgb);
  const QByteArray jpeg = encodeJpeg(image, 90);
  // Text and the profile's ICC_PROFILE mark would stand uncompressed in a JPEG's segments, so a
  // plain byte search is enough.
  EXPECT_FALSE(jpeg.contains("secret-text"));
  EXPECT_FALSE(jpeg.contains("ICC_PROFILE"));
}

}  // namespace
}  // namespace features::image_tools
