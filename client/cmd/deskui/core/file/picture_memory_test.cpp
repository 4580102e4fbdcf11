/*
 * Holds the picture decoder to its memory limits with files made on the spot. Helpers turn seeded
 * noise into PNG, JPEG and TIFF bytes through libpng, libjpeg and libtiff, so a test knows the
 * exact pixels or can ask libtiff for them. The tests then decode those bytes under a cap on
 * address space, where an extra full copy would not fit, or under a lowered picture bound, where a
 * refusal has to state its reason and its need. Fixtures and expected pictures are built outside
 * the address-space cap, so their own cost does not count.
 */
#include "core/file/picture_memory.h"

#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "testing/address_space.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace core::file {
namespace {

using deskui_testing::withinAddressSpace;

QByteArray memoryBe32(quint32 v) {
  QByteArray out(4, '\0');
  qToBigEndian(v, out.data());
  return out;
}

// Lays out one PNG chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers type and data, so the two are taken from different arrays.
QByteArray memoryPngChunk(const QByteArray& type, const QByteArray& data) {
  const QByteArray body = type + data;
  return memoryBe32(quint32(data.size())) + body +
         memoryBe32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A noise picture, so that nothing compresses it away.
QImage noisyPicture(int width, int height, bool alpha = false) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const quint32 v = random.generate();
      row[x] = alpha ? v : (v | 0xFF000000u);
    }
  }
  return image;
}

void fixturePngWrite(png_structp png, png_bytep data, png_size_t n) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(n));
}
void fixturePngFlush(png_structp) {}

// By libpng: 8- or 16-bit RGBA samples (16-bit ones repeat the 8-bit value), interlaced or not,
// with `texts` zTXt chunks of `textBytes` zero bytes each before the image data.
QByteArray fixturePng(const QImage& image, int depth, bool interlaced, int texts = 0, int textBytes = 0) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handler was given, so libpng jumps back here when a later call fails, and the caller
  // gets an empty array with the failure recorded.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng refused the fixture";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, fixturePngWrite, fixturePngFlush);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), depth, PNG_COLOR_TYPE_RGB_ALPHA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int bytes = depth / 8;
  // All rows are kept at once because png_write_image goes over the whole picture again for each
  // Adam7 pass.
  std::vector<std::vector<png_byte>> rows(size_t(image.height()), std::vector<png_byte>(size_t(image.width()) * 4 * bytes));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int channel[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
      for (int c = 0; c < 4; ++c) {
        // Writing the value to both bytes makes 0xAB into 0xABAB, 257 times the 8-bit value, which
        // comes back to it exactly when reduced to 8 bits. At depth 16, green of pixel 2 lands at
        // bytes (2 * 4 + 1) * 2 = 18 and 19.
        for (int b = 0; b < bytes; ++b) rows[size_t(y)][size_t((x * 4 + c) * bytes + b)] = png_byte(channel[c]);
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (texts == 0) return out;
  // The text chunks go right after the header, before the image data, where libpng reads them
  // before the size is admitted.
  const QByteArray zeros(textBytes, '\0');
  uLongf packedSize = compressBound(uLong(zeros.size()));
  QByteArray packed(qsizetype(packedSize), '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.constData()),
            uLong(zeros.size()), 9);
  packed.resize(qsizetype(packedSize));
  // A zTXt body is the keyword, a zero byte, the compression method (0 for deflate) and the zlib
  // stream. The length 9 (7 letters, 2 zero bytes) is spelled out since the constructor would
  // otherwise stop at the first zero.
  const QByteArray text = memoryPngChunk("zTXt", QByteArray("Comment\0\0", 9) + packed);
  // The signature takes 8 bytes and IHDR 25 (4 length, 4 type, 13 data, 4 CRC), so the chunks go
  // in at byte 33.
  QByteArray bomb = out.left(8 + 25);
  for (int i = 0; i < texts; ++i) bomb += text;
  return bomb + out.mid(8 + 25);
}

jmp_buf fixtureJpegJump;
// libjpeg does not expect error_exit to return, so this jumps back into fixtureJpeg, whose setjmp
// must have run first.
void fixtureJpegFail(j_common_ptr) { longjmp(fixtureJpegJump, 1); }

// arithmetic is progressive as well: fixtureJpeg sets up many scans for anything but baseline.
enum class JpegKind { baseline, progressive, arithmetic };

// By libjpeg, every component at full resolution (4:4:4).
QByteArray fixtureJpeg(const QImage& image, JpegKind kind) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  errors.error_exit = fixtureJpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(fixtureJpegJump)) {
    ADD_FAILURE() << "libjpeg refused the fixture";
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  // libjpeg allocates the output and may replace it as it grows; buffer and size are final once
  // jpeg_finish_compress has run, and freeing the buffer is left to this function.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(image.width());
  info.image_height = JDIMENSION(image.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  // The defaults halve the colour planes. With factors of 1, the three components have a
  // coefficient for every pixel: 3 * 1000 * 1000 of 2 bytes make the 6 MB the test of many scans
  // counts on.
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (kind != JpegKind::baseline) jpeg_simple_progression(&info);
  info.arith_code = kind == JpegKind::arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(image.width()) * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, int(info.next_scanline));
      row[size_t(x) * 3] = JSAMPLE(qRed(p));
      row[size_t(x) * 3 + 1] = JSAMPLE(qGreen(p));
      row[size_t(x) * 3 + 2] = JSAMPLE(qBlue(p));
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// The defaults are plain 8-bit RGB in one strip. The tests name just the fields that differ, and
// designated initialisers must follow the order of declaration, so a field cannot be moved freely.
struct TiffShape {
  int bits = 8;
  int samples = 3;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = 1;
  uint16_t extra = 0;  // the kind of the one extra sample, when samples says there is one
  uint32_t rowsPerStrip = 0;  // 0: one strip
};

// By libtiff, into a file and back: noise samples of the shape.
QByteArray fixtureTiff(int width, int height, const TiffShape& shape) {
  QTemporaryDir dir;
  const QString path = dir.filePath("picture.tif");
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(shape.bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(shape.samples));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, shape.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, shape.compression);
  if (shape.compression == COMPRESSION_LZW || shape.compression == COMPRESSION_ADOBE_DEFLATE) {
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, shape.predictor);
  }
  // Two or four samples mean grey or RGB plus one extra, which is declared even when its kind is 0
  // (unspecified).
  if (shape.extra != 0 || (shape.samples == 2 || shape.samples == 4)) {
    const uint16_t kinds[] = {shape.extra};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), kinds);
  }
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, shape.rowsPerStrip == 0 ? uint32_t(height) : shape.rowsPerStrip);
  const size_t rowBytes = size_t(width) * shape.samples * (shape.bits / 8);
  std::vector<uchar> row(rowBytes);
  QRandomGenerator random(11);
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) row[i] = uchar(random.generate());
    if (shape.extra != 0 && shape.bits == 8) {
      // Associated colours never pass their alpha.
      for (size_t i = 0; i + size_t(shape.samples) <= rowBytes; i += size_t(shape.samples)) {
        // The last sample is the alpha, and each colour is cut down to it: 200, 30, 90 with alpha
        // 100 becomes 100, 30, 90. Unassociated 8-bit alpha goes through this too.
        for (int c = 0; c + 1 < shape.samples; ++c) row[i + c] = std::min(row[i + c], row[i + shape.samples - 1]);
      }
    }
    TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
  }
  // TIFFClose writes the directory, so the file can be read back only after it.
  TIFFClose(tiff);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// libtiff's own RGBA reader on the whole picture, straight alpha, as this reader decoded every TIFF
// before.
QImage libtiffDecode(const QByteArray& bytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("picture.tif");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  file.close();
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
  uint32_t width = 0;
  uint32_t height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // libtiff packs R, G, B, A from the low byte up with colours multiplied by alpha, which on a
  // little-endian machine is this format. Four bytes a pixel leave no padding between rows, so the
  // picture can be filled as one block.
  QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
  // Top-left is asked for because libtiff otherwise puts the bottom row first; the last argument
  // makes it stop at the first error.
  EXPECT_EQ(TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(image.bits()), ORIENTATION_TOPLEFT, 1), 1);
  TIFFClose(tiff);
  image.convertTo(QImage::Format_ARGB32);
  return image;
}

// QImage's == is false for different formats, and a picture without alpha need not come back as
// ARGB32, so it is brought to the format of libtiffDecode before comparing.
QImage asArgb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

TEST(PictureMemory, TextChunksAreNeitherInflatedNorKeptBeforeThePictureIsAdmitted) {
  // 300 chunks that would inflate to 2.4 GB held in libpng's info, in a file of about 2.4 MB.
  const QImage picture = noisyPicture(64, 64, true);
  const QByteArray bomb = fixturePng(picture, 8, false, 300, 7'900'000);
  ASSERT_GT(bomb.size(), 2'000'000);
  EXPECT_TRUE(withinAddressSpace(qint64(96) << 20, [&] {
    const PictureCheck check = checkPicture(bomb);
    const CheckedPicture whole = decodeCheckedPicture(bomb, {.keepGrey = false});
    const CheckedPicture preview = decodeCheckedPicture(bomb, {.fitInside = QSize(16, 16)});
    return check.fits() && check.canvas == QSize(64, 64) && whole.image == picture && preview.image.size() == QSize(16, 16);
  }));
}

TEST(PictureMemory, AnInterlacedPngHoldsNoCopyBesideWhatItDecodesTo) {
  // Neither side is a multiple of 8, so the Adam7 grid is cut off at the right and bottom edges
  // (301 = 37 * 8 + 5, 203 = 25 * 8 + 3).
  const QImage picture = noisyPicture(301, 203, true);
  for (const int depth : {8, 16}) {
    const QByteArray plain = fixturePng(picture, depth, false);
    const QByteArray interlaced = fixturePng(picture, depth, true);
    const auto decode = [](const QByteArray& bytes, QSize fit) {
      return decodeCheckedPicture(bytes, {.fitInside = fit, .keepGrey = false}).image;
    };
    // Whole, and reduced pass by pass to the same means as the rows of the plain file give.
    EXPECT_EQ(decode(interlaced, {}), picture) << depth;
    for (const QSize fit : {QSize(64, 64), QSize(300, 7), QSize(1, 1)}) {
      const QImage reduced = decode(interlaced, fit);
      // Two null pictures compare equal, so a decode that failed both ways would pass without
      // this.
      EXPECT_FALSE(reduced.isNull()) << depth;
      EXPECT_EQ(reduced, decode(plain, fit)) << depth << " " << fit.width() << "x" << fit.height();
    }
  }
  // At a size whose whole copy beside the picture would not fit the address space given.
  const QImage large = noisyPicture(2400, 2400, true);
  const QByteArray interlaced = fixturePng(large, 8, true);
  // 23,040,000 bytes of pixels and 12 MiB to spare make 35,622,912; two copies of the pixels would
  // take 46,080,000.
  EXPECT_TRUE(withinAddressSpace(qint64(2400) * 2400 * 4 + (qint64(12) << 20), [&] {
    return decodeCheckedPicture(interlaced, {.keepGrey = false}).image == large;
  }));
}

TEST(PictureMemory, AJpegOfManyScansIsRefusedWhereItsCoefficientsPassTheBound) {
  // A bound of 8 MB gives a decode 7 MB beside its output; 1000 × 1000 at full colour needs 6 MB of
  // coefficients for a file of many scans, and nothing for one read a few rows at a time.
  const QImage picture = noisyPicture(1000, 1000);
  const ScopedPictureMemoryBound bound(qint64(8) << 20);
  const struct {
    const char* what;
    JpegKind kind;
    QSize fit;
    bool decodes;
  } cases[] = {
      {"baseline, whole", JpegKind::baseline, {}, true},
      {"progressive, whole", JpegKind::progressive, {}, false},
      {"arithmetic-coded, whole", JpegKind::arithmetic, {}, false},
      {"progressive, preview", JpegKind::progressive, QSize(100, 100), true},
      {"arithmetic-coded, preview", JpegKind::arithmetic, QSize(100, 100), true},
  };
  for (const auto& c : cases) {
    const QByteArray bytes = fixtureJpeg(picture, c.kind);
    ASSERT_FALSE(bytes.isEmpty()) << c.what;
    EXPECT_TRUE(pictureDataIsWhole(bytes)) << c.what;
    // The same progressive file is refused whole and decoded at 100 x 100: at 4 bytes a pixel the
    // output is 4,000,000 bytes in one case and 40,000 in the other.
    const CheckedPicture read = decodeCheckedPicture(bytes, {.fitInside = c.fit});
    EXPECT_EQ(!read.image.isNull(), c.decodes) << c.what;
    if (c.decodes) continue;
    // Refused as too large for its memory, not as damage, and before libjpeg built the arrays.
    EXPECT_EQ(read.check.refusal, PictureRefusal::tooLarge) << c.what;
    EXPECT_GT(read.check.memory.needed, read.check.memory.bound) << c.what;
    EXPECT_EQ(read.check.memory.bound, qint64(8) << 20) << c.what;
  }
}

TEST(PictureMemory, TiffStripsAreReadInPiecesAsLibtiffDecodesThem) {
  const struct {
    const char* what;
    TiffShape shape;
  } cases[] = {
      {"8-bit RGB, plain, one strip", {}},
      {"16-bit RGB, LZW with differencing, one strip", {.bits = 16, .compression = COMPRESSION_LZW, .predictor = 2}},
      {"8-bit RGB, LZW, strips of 7 rows", {.compression = COMPRESSION_LZW, .rowsPerStrip = 7}},
      {"8-bit grey, Deflate with differencing", {.samples = 1, .photometric = PHOTOMETRIC_MINISBLACK,
                                                 .compression = COMPRESSION_ADOBE_DEFLATE, .predictor = 2}},
      {"16-bit white-is-zero, PackBits", {.bits = 16, .samples = 1, .photometric = PHOTOMETRIC_MINISWHITE,
                                          .compression = COMPRESSION_PACKBITS}},
      {"8-bit RGBA associated, LZW", {.samples = 4, .compression = COMPRESSION_LZW, .extra = EXTRASAMPLE_ASSOCALPHA}},
      {"16-bit RGBA unassociated, Deflate", {.bits = 16, .samples = 4, .compression = COMPRESSION_ADOBE_DEFLATE,
                                             .extra = EXTRASAMPLE_UNASSALPHA}},
      {"8-bit grey with alpha, plain", {.samples = 2, .photometric = PHOTOMETRIC_MINISBLACK,
                                        .extra = EXTRASAMPLE_UNASSALPHA, .rowsPerStrip = 5}},
  };
  for (const auto& c : cases) {
    // 61 rows do not divide evenly into strips: strips of 7 end in one of 5 rows, strips of 5 in
    // one of a single row.
    const QByteArray bytes = fixtureTiff(97, 61, c.shape);
    const CheckedPicture read = decodeCheckedPicture(bytes);
    ASSERT_FALSE(read.image.isNull()) << c.what;
    EXPECT_EQ(asArgb(read.image), libtiffDecode(bytes)) << c.what;
    // Reduced as the rows come.
    EXPECT_EQ(decodeCheckedPicture(bytes, {.fitInside = QSize(20, 20)}).image.size(), QSize(97, 61).scaled(20, 20, Qt::KeepAspectRatio)) << c.what;
  }
  // A one-strip LZW 16-bit picture whose strip, raw or decoded, would not fit beside its output.
  const TiffShape oneStrip{.bits = 16, .compression = COMPRESSION_LZW, .predictor = 2};
  const QByteArray large = fixtureTiff(1600, 1600, oneStrip);
  // 1600 * 1600 pixels of 6 bytes; noise does not shrink under LZW, so the stored strip is larger
  // than the decoded one.
  ASSERT_GT(large.size(), 1600 * 1600 * 6);
  const QImage expected = libtiffDecode(large);
  // 10,240,000 bytes of output and 12 MiB make 22,822,912, less than the output and one decoded
  // strip of 15,360,000 together (25,600,000).
  EXPECT_TRUE(withinAddressSpace(qint64(1600) * 1600 * 4 + (qint64(12) << 20), [&] {
    return asArgb(decodeCheckedPicture(large).image) == expected;
  }));
}

TEST(PictureMemory, ALibtiffBandPastTheBoundIsRefusedWithItsNeed) {
  // A one-strip TIFF of a coding this reader leaves to libtiff (JPEG inside), whose decoded strip
  // passes what a scaled-down bound gives a decode.
  TiffShape shape{.compression = COMPRESSION_JPEG};
  // One strip of 1200 * 1200 * 3 = 4,320,000 bytes once decoded, beside an output of 5,760,000;
  // together they pass 8 MiB (8,388,608).
  const QByteArray bytes = fixtureTiff(1200, 1200, shape);
  // Decoded under the usual bound first, which proves the file good: the refusal after it comes
  // from the lowered bound.
  EXPECT_FALSE(decodeCheckedPicture(bytes).image.isNull());
  const ScopedPictureMemoryBound bound(qint64(8) << 20);
  const CheckedPicture read = decodeCheckedPicture(bytes);
  EXPECT_TRUE(read.image.isNull());
  EXPECT_EQ(read.check.refusal, PictureRefusal::tooLarge);
  EXPECT_GT(read.check.memory.needed, read.check.memory.bound);
}

}  // namespace
}  // namespace core::file
