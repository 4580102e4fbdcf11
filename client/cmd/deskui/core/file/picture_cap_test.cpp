#include "core/file/picture_cap.h"
#include "core/file/picture_local.h"

#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "testing/gif_frames.h"
#include "testing/streamed_png.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <zlib.h>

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

int gifWrite(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
  return n;
}

// The toolkit writes no GIF: giflib's encoder, on a 6 × 6 × 6 colour cube.
QByteArray gifOfImage(const QImage& image) {
  QByteArray out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 216; ++i) map->Colors[i] = {GifByteType(i / 36 * 51), GifByteType(i / 6 % 6 * 51), GifByteType(i % 6 * 51)};
  EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr);
  std::vector<GifPixelType> line(size_t(image.width()));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      line[size_t(x)] = GifPixelType((qRed(p) + 25) / 51 * 36 + (qGreen(p) + 25) / 51 * 6 + (qBlue(p) + 25) / 51);
    }
    EGifPutLine(gif, line.data(), image.width());
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

QByteArray encodedAs(const QImage& image, const char* format) {
  if (QByteArray(format) == "gif") return gifOfImage(image);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (QByteArray(format) == "webp") writer.setQuality(100);  // lossless
  EXPECT_TRUE(writer.write(image)) << format;
  return out;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
  const QByteArray body = type + data;
  return be32(quint32(data.size())) + body + be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// Headers alone, each naming a size the body does not hold, as each format's library reads it.
QByteArray pngClaiming(quint32 width, quint32 height) {
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", be32(width) + be32(height) + QByteArray::fromHex("0806000000")) +
         pngChunk("IEND", {});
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
  return QByteArray("II*\0", 4) + le32(8) + le16(8) + entry(256, quint32(width)) + entry(257, quint32(height)) +
         entry(258, 8) + entry(259, 1) + entry(262, 1) + entry(273, 8) + entry(278, quint32(height)) + entry(279, 1) +
         le32(0);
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

// A valid picture within the cap decodes whatever the toolkit's own limit says (a 6000 × 6000 grey
// PNG passes its default), and no decode moves that limit.
TEST(PictureCap, TheToolkitLimitIsNeitherNeededNorRaised) {
  const int before = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1);
  QImage grey(6000, 6000, QImage::Format_Grayscale8);
  grey.fill(90);
  const QByteArray png = encodedAs(grey, "png");
  const CheckedPicture decoded = decodeCheckedPicture(png);
  EXPECT_EQ(decoded.image.size(), QSize(6000, 6000));
  EXPECT_EQ(decoded.image.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(decodeCheckedPicture(png, {.fitInside = QSize(300, 300)}).image.size(), QSize(300, 300));
  EXPECT_EQ(QImageReader::allocationLimit(), 1);
  QImageReader::setAllocationLimit(before);
}

using Tags = std::vector<std::pair<int, quint32>>;

// An uncompressed 8-bit grey TIFF of `stored` in one strip whose directory names its size by the
// entries `first` (before the others) and `last` (after them).
QByteArray greyTiff(QSize stored, const Tags& first, const Tags& last) {
  const quint32 pixels = quint32(stored.width()) * quint32(stored.height());
  Tags entries = first;
  const quint32 dataAt = 8;
  entries.insert(entries.end(), {{258, 8}, {259, 1}, {262, 1}, {273, dataAt}, {277, 1}, {278, quint32(stored.height())},
                                 {279, pixels}});
  entries.insert(entries.end(), last.begin(), last.end());
  QByteArray tiff = QByteArray("II*\0", 4) + le32(dataAt + pixels) + QByteArray(int(pixels), char(90));
  tiff += le16(int(entries.size()));
  for (const auto& [tag, value] : entries) tiff += le16(tag) + le16(4) + le32(1) + le32(value);
  return tiff + le32(0);
}

// Size tags twice, libtiff's reader keeping the first: what a model of the last one misses.
QByteArray tiffLiar(QSize truth, QSize claimed, QSize stored) {
  return greyTiff(stored, {{256, quint32(truth.width())}, {257, quint32(truth.height())}},
                  {{256, quint32(claimed.width())}, {257, quint32(claimed.height())}});
}

QImage sample(QSize size, bool alpha) {
  QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      image.setPixel(x, y, qRgba((x * 37) & 0xFF, (y * 53) & 0xFF, ((x + y) * 11) & 0xFF, alpha ? (x * 7 + 40) & 0xFF : 255));
    }
  }
  return image;
}

TEST(PictureReader, ATiffNamingItsSizeTwiceIsHeldToTheSizeLibtiffDecodes) {
  const QByteArray liar = tiffLiar({1200, 1200}, {100, 100}, {1200, 1200});
  // The market icon's box: the size that decodes is the one checked.
  const PictureCheck boxed = checkPicture(liar, {.maxSide = 512});
  EXPECT_EQ(boxed.refusal, PictureRefusal::tooLarge);
  EXPECT_EQ(boxed.canvas, QSize(1200, 1200));
  EXPECT_TRUE(decodeCheckedPicture(liar, {.limits = {.maxSide = 512}}).image.isNull());
  EXPECT_EQ(pictureCanvasSize(liar), QSize(1200, 1200));
  // The decode admits what its own library read, and fills a buffer of that size.
  std::vector<QSize> asked;
  const PictureRead read = readPicture(liar, "tiff", {.admit = [&](QSize s) {
                                                         asked.push_back(s);
                                                         return true;
                                                       }});
  EXPECT_EQ(asked, std::vector<QSize>{QSize(1200, 1200)});
  ASSERT_EQ(read.image.size(), QSize(1200, 1200));
  EXPECT_EQ(read.image.pixel(1199, 1199), qRgb(90, 90, 90));
}

// Nothing is shared between decodes: a liar decoded while a large picture decodes is refused by
// its own size, however the two interleave, and the toolkit's limit stays where it was.
TEST(PictureReader, TwoDecodesAtOnceEachKeepToTheirOwnLimit) {
  const int toolkitLimit = QImageReader::allocationLimit();
  QImage big(4000, 3000, QImage::Format_Grayscale8);
  big.fill(120);
  const QByteArray large = encodedAs(big, "png");
  const QByteArray liar = tiffLiar({23000, 23000}, {100, 100}, {8, 8});
  std::atomic<int> liarsDecoded = 0;
  std::atomic<int> largeDecoded = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (!decodeCheckedPicture(large).image.isNull()) ++largeDecoded;
    });
    threads.emplace_back([&] {
      for (int k = 0; k < 20; ++k) {
        const CheckedPicture out = decodeCheckedPicture(liar);
        if (!out.image.isNull()) ++liarsDecoded;
        EXPECT_EQ(out.check.refusal, PictureRefusal::tooLarge);
        EXPECT_EQ(out.check.canvas, QSize(23000, 23000));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(liarsDecoded.load(), 0);
  EXPECT_EQ(largeDecoded.load(), 4);
  EXPECT_EQ(QImageReader::allocationLimit(), toolkitLimit);
}

// Every format through the one reader: whole, it decodes to its own pixels at its own size; cut at
// any of these places, it is refused and nothing is decoded.
// A file is read as the bytes in memory are: the same check, the same pixels, whole and reduced.
CheckedPicture decodedFromFile(const QByteArray& bytes, const PictureDecodeOptions& options = {}) {
  QBuffer file;
  file.setData(bytes);
  file.open(QIODevice::ReadOnly);
  return decodeCheckedPicture(PictureSource(file), options);
}

TEST(PictureReader, EachFormatDecodesWholeAndIsRefusedCut) {
  const struct {
    const char* format;
    bool alpha;
    bool exact;  // lossless: the pixels come back as written
    bool interlaced = false;
  } cases[] = {
      {"png", true, true}, {"png", true, true, true}, {"jpeg", false, false}, {"gif", false, false},
      {"bmp", false, true}, {"webp", true, true},      {"tiff", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.interlaced ? " interlaced" : ""));
    const QImage source = sample({40, 30}, c.alpha);
    const QByteArray bytes = c.interlaced ? deskui_testing::interlacedPng(source) : encodedAs(source, c.format);
    ASSERT_EQ(pictureFormatOf(bytes), QByteArray(c.format));
    const CheckedPicture whole = decodeCheckedPicture(bytes, {.keepGrey = false});
    ASSERT_FALSE(whole.image.isNull()) << c.format;
    EXPECT_EQ(whole.image.size(), QSize(40, 30)) << c.format;
    EXPECT_EQ(whole.image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32) << c.format;
    // The toolkit's decode of the same bytes as the reference for the lossy ones.
    const QImage reference = c.exact ? source : QImage::fromData(bytes).convertToFormat(whole.image.format());
    int off = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Premultiplied: libtiff hands its words so, and a faint pixel's colour is no finer.
        const QRgb a = qPremultiply(whole.image.pixel(x, y));
        const QRgb b = qPremultiply(reference.pixel(x, y));
        const bool same = std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
                          std::abs(qBlue(a) - qBlue(b)) <= 1 && std::abs(qAlpha(a) - qAlpha(b)) <= 1;
        off += same ? 0 : 1;
      }
    }
    EXPECT_EQ(off, 0) << c.format;
    const CheckedPicture reduced = decodeCheckedPicture(bytes, {.fitInside = QSize(10, 10)});
    EXPECT_EQ(reduced.image.size(), QSize(40, 30).scaled(10, 10, Qt::KeepAspectRatio)) << c.format;
    EXPECT_EQ(decodedFromFile(bytes, {.keepGrey = false}).image, whole.image);
    EXPECT_EQ(decodedFromFile(bytes, {.fitInside = QSize(10, 10)}).image, reduced.image);
    for (const qsizetype at : {qsizetype(6), qsizetype(20), bytes.size() / 2, bytes.size() - 9}) {
      for (const CheckedPicture& cut : {decodeCheckedPicture(bytes.left(at)), decodedFromFile(bytes.left(at))}) {
        EXPECT_TRUE(cut.image.isNull()) << c.format << " cut at " << at;
        EXPECT_TRUE(cut.check.refusal == PictureRefusal::incomplete || cut.check.refusal == PictureRefusal::notPicture)
            << c.format << " cut at " << at;
      }
    }
  }
}

// A GIF whose blocks are all there but whose image data ends before its last row (cut under the
// read, or damaged) is refused: the rows its data never reached would be made up.
TEST(PictureReader, AGifWhoseDataEndsBeforeItsRowsIsRefused) {
  const auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); };
  const QByteArray head = "GIF89a" + le16(64) + le16(64) + QByteArray::fromHex("800000000000ffffff") + "\x2C" + le16(0) +
                          le16(0) + le16(64) + le16(64) + QByteArray(1, '\0');
  const QByteArray whole = head + deskui_testing::gifZeroPixels(64 * 64) + ";";
  const QByteArray short_ = head + deskui_testing::gifZeroPixels(64 * 20) + ";";
  EXPECT_EQ(decodeCheckedPicture(whole).image.size(), QSize(64, 64));
  const CheckedPicture refused = decodeCheckedPicture(short_);
  EXPECT_TRUE(refused.image.isNull());
  EXPECT_EQ(refused.check.refusal, PictureRefusal::undecodable);
}

// A device that counts what the readers take from it, as a file would give it.
class CountingBuffer final : public QBuffer {
 public:
  qint64 taken = 0;

 protected:
  qint64 readData(char* data, qint64 n) override {
    const qint64 got = QBuffer::readData(data, n);
    taken += std::max<qint64>(0, got);
    return got;
  }
};

// A pick's check reads a file's header, not its pixels: a window or two of a file of megabytes, as
// the reader process reads the file App hands it. A GIF is left out: the descriptors of its frames
// lie past each frame's data, walked a window at a time.
TEST(PictureReader, AHeaderReadTakesNoMoreOfAFileThanTheHeader) {
  QImage noise(1200, 900, QImage::Format_ARGB32);
  quint32 state = 7;
  for (int y = 0; y < noise.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) row[x] = state = state * 1664525u + 1013904223u;
  }
  for (const char* format : {"png", "jpeg", "bmp", "webp", "tiff"}) {
    SCOPED_TRACE(format);
    CountingBuffer file;
    file.setData(encodedAs(QByteArray(format) == "jpeg" || QByteArray(format) == "bmp"
                               ? noise.convertToFormat(QImage::Format_RGB32)
                               : noise,
                           format));
    ASSERT_GT(file.size(), 512 * 1024);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<PictureHeader> header = here::readPictureHeader(PictureSource(file), format);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->canvas, QSize(1200, 900));
    EXPECT_LE(file.taken, 128 * 1024) << file.size();
  }
}

// A file that gives less than it had when it was opened: it shrank, or a read failed.
class ShrunkBuffer final : public QBuffer {
 public:
  explicit ShrunkBuffer(qint64 opened) : opened_(opened) {}
  [[nodiscard]] qint64 size() const override { return opened_; }
  // Past what it still holds, quietly: the toolkit's buffer warns on every such seek.
  bool seek(qint64 pos) override { return pos <= buffer().size() && QBuffer::seek(pos); }

 private:
  qint64 opened_;
};

// The walk never takes what a file did not give for its bytes, nor calls such a file whole.
TEST(PictureData, AFileThatGivesLessThanItsSizeIsNeverWhole) {
  for (const char* format : {"png", "jpeg", "gif", "bmp", "webp", "tiff"}) {
    const QByteArray bytes = encodedAs(sample({40, 30}, false), format);
    for (const qsizetype keep : {qsizetype(0), qsizetype(6), qsizetype(20), bytes.size() / 2, bytes.size() - 9}) {
      ShrunkBuffer file(bytes.size());
      file.setData(bytes.left(keep));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_FALSE(pictureDataIsWhole(PictureSource(file), format)) << format << " giving " << keep;
    }
  }
}

// A reader of luminance alone gets one byte a pixel of every format, the luma of the colours the
// picture decodes to (each library's own weights where it gives the luma: within a step or two).
TEST(PictureReader, LumaOfEveryFormatIsThatOfItsColours) {
  // A JPEG's luma is its own Y channel, which its colours only match where the chroma is smooth.
  QImage smooth(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) smooth.setPixel(x, y, qRgb(x * 6, y * 8, 100));
  }
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"png", encodedAs(sample({40, 30}, true), "png")},
      {"png grey", encodedAs(sample({40, 30}, false).convertToFormat(QImage::Format_Grayscale8), "png")},
      {"jpeg", encodedAs(smooth, "jpeg")},
      {"gif", encodedAs(sample({40, 30}, false), "gif")},
      {"bmp", encodedAs(sample({40, 30}, false), "bmp")},
      {"webp lossless", encodedAs(sample({40, 30}, true), "webp")},
      {"tiff", encodedAs(sample({40, 30}, true), "tiff")},
      {"gif small frame", deskui_testing::gifWithFrames(6, 5, {{1, 2, 3, 2}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckedPicture colours = decodeCheckedPicture(c.bytes, {.keepGrey = false});
    const CheckedPicture luma = decodeCheckedPicture(c.bytes, {.luma = true});
    ASSERT_FALSE(colours.image.isNull());
    ASSERT_EQ(luma.image.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(luma.image.size(), colours.image.size());
    int worst = 0;
    for (int y = 0; y < luma.image.height(); ++y) {
      for (int x = 0; x < luma.image.width(); ++x) {
        const QRgb p = colours.image.pixel(x, y);
        const int expected = (306 * qRed(p) + 601 * qGreen(p) + 117 * qBlue(p) + 512) >> 10;
        worst = std::max(worst, std::abs(int(luma.image.constScanLine(y)[x]) - expected));
      }
    }
    EXPECT_LE(worst, 2);
  }
}

// A picker's formats: anything else is no picture, an SVG above all, whatever its name.
TEST(PictureReader, OnlyTheFormatsACallerReadsAreRead) {
  const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                         "<image href='/etc/hostname' width='8' height='8'/></svg>";
  const QByteArray png = encodedAs(sample({4, 4}, false), "png");
  const QByteArray gif = encodedAs(sample({4, 4}, false), "gif");
  EXPECT_EQ(checkPicture(svg).refusal, PictureRefusal::notPicture);
  EXPECT_TRUE(checkPicture(png, {.formats = {"png", "jpeg"}}).fits());
  EXPECT_EQ(checkPicture(gif, {.formats = {"png", "jpeg"}}).refusal, PictureRefusal::notPicture);
  EXPECT_TRUE(decodeCheckedPicture(gif, {.limits = {.formats = {"png", "jpeg"}}}).image.isNull());
}

// Header numbers whose products pass 64 bits or wrap 32: never a fit, never whole, never decoded.
TEST(PictureReader, HeaderArithmeticNeverWraps) {
  const auto png = [&](quint32 w, quint32 h) {
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", be32(w) + be32(h) + QByteArray::fromHex("0806000000")) +
           pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + pngChunk("IEND", {});
  };
  const auto bmp = [&](qint32 w, qint32 h, int bits) {
    return "BM" + le32(1000) + le32(0) + le32(54) + le32(40) + le32(quint32(w)) + le32(quint32(h)) + le16(1) + le16(bits) +
           le32(0) + QByteArray(20, '\0') + QByteArray(64, '\x7f');
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"png 2^31 a side", png(0x80000000u, 0x80000000u)},
      {"png 2^32 - 1 by 2^32 - 1", png(0xFFFFFFFFu, 0xFFFFFFFFu)},
      {"png 2^31 - 1 by 2^31 - 1", png(0x7FFFFFFFu, 0x7FFFFFFFu)},
      {"bmp cut, height INT_MIN", bmp(4, INT32_MIN, 24)},
      {"bmp cut, width INT_MAX at 32 bits", bmp(INT32_MAX, 3, 32)},
      {"bmp cut, INT_MAX by INT_MIN", bmp(INT32_MAX, INT32_MIN, 32)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(pictureDataIsWhole(c.bytes) && checkPicture(c.bytes).fits()) << c.what;
    EXPECT_FALSE(checkPicture(c.bytes).fits()) << c.what;
    EXPECT_TRUE(decodeCheckedPicture(c.bytes).image.isNull()) << c.what;
  }
  EXPECT_FALSE(pictureDataIsWhole(bmp(4, INT32_MIN, 24)));
  EXPECT_FALSE(pictureFits(QSize(0x7FFFFFFF, 0x7FFFFFFF), {}));
  EXPECT_FALSE(picture_readers::checkedArea(qint64(1) << 40, qint64(1) << 40, qint64(1) << 62));
}

}  // namespace
}  // namespace core::file
