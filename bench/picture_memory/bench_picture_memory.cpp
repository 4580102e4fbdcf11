// Peak memory of each picture tool on pictures at the pixel cap, each tool on each picture as a
// fresh process, against the 1.6 GB every tool keeps under: App's own peak, the largest peak of the
// readers it starts (where its pictures decode), and the peak of both together, sampled every 10 ms
// as their proportional sets (a picture the reader hands over in shared memory counts once).
//
//   bench_picture_memory                  the table
//   bench_picture_memory --only TOOL      the rows of one tool
//   bench_picture_memory --picture NAME   the rows of one picture (grey16, jpeg, tiff, ...)
//   bench_picture_memory --op OP ARGS...  one run (the table starts each as its own process)
//   bench_picture_memory --compare        images to PDF beside img2pdf, compress beside vips
//
// The pictures are written a row at a time into a temporary folder: PNGs of 16-bit grey of
// 17000 × 17588 (299 MP), 16-bit RGBA of 17000 × 17300 (294 MP), 8-bit RGB of 17000 × 17588 and a
// 1-bit grey of 17000 × 17000 (a 59 KB file); and 17000 × 17588 in each other format the readers
// take (baseline JPEG, uncompressed TIFF and BMP, GIF) and a lossless 16383 × 16383 WebP (its largest).
// Every tool that takes a picture runs on the 8-bit RGB PNG, the main ones on every PNG, and the
// readers of each format on that format; images to PDF takes four of the 16-bit grey ones. The
// shapes whose libraries need more than the picture: 4:4:4 JPEGs in many scans (progressive,
// arithmetic-coded, and a flat one of a few hundred kilobytes for the preview), Adam7-interlaced
// PNGs of 8 and 16 bits, a 16-bit TIFF in one LZW strip, a 64 × 64 PNG of 1,000 compressed text
// chunks; what a tool makes: a fill of a 1 × 97 BMP and a 1 × 65,500 JPEG to 3840 × 2160, the
// preview of a 41-byte GIF of a screen at the cap. And the shapes whose tools held whole copies in
// App: a CMYK JPEG at the cap into a PDF and compressed, a one-colour 17000² GIF (200 kB)
// compressed, a progressive 16000² JPEG picked, listed, resized and made a GIF of, a 4-MB PDF whose
// one content stream inflates to 4 GiB of spaces rendered as the split page's thumbnails, GIF
// creation from a 16000² JPEG and PNG (resized and at their size) and from a folder of six, stitch
// of 50 photos of 4000 × 3000 in a row (600 MP) and of 25 in a grid (the cap); what a tool writes
// as a BMP or TIFF (watermark, effects and rotate of the BMP into a BMP, the RGB PNG converted to
// BMP and TIFF), and an overlay of four CMYK JPEGs at the cap. The tools that work on row streams
// (watermark, effects, rotate, crop, metadata removal, conversion) keep App itself under 1 GB
// at the cap, their readers under the bound with it. A tool that refuses
// a picture with its word (too large for the cap or the memory bound) exits 1; a refusal is no run
// within the bound, and fails its row, unless the refusal is what the tool owes that picture (a
// canvas past the cap, a picture whose read the memory bound refuses when it is picked).

#include "common/family_usage.h"
#include "common/process_measure.h"
#include "core/async/wait.h"
#include "core/file/picture_cap.h"
#include "features/tools/convert/services/image_convert_service.h"
#include "features/tools/document/services/pdf_service.h"
#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"
#include "features/tools/image/presentation/pages/image_overlay/overlay_actions.h"
#include "features/tools/image/services/analysis/image_color_analysis_service.h"
#include "features/tools/image/services/analysis/image_info_service.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_qrcode_service.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_stitch_service.h"
#include "features/tools/image/services/image_watermark_service.h"
#include "features/tools/image/services/optimization/image_metadata_remove_service.h"
#include "features/tools/image/services/transform/image_crop_service.h"
#include "features/tools/image/services/transform/image_rotate_service.h"
#include "testing/pdf_inflate_bomb.h"
#include "testing/streamed_png.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

namespace it = features::image_tools;
namespace dt = features::document_tools;
namespace ct = features::convert_tools;
using deskui_testing::PngColour;
using deskui_testing::PngShape;

constexpr double kTargetMb = 1.6 * 1024;
// What App itself holds at most in the tools that read and write rows.
constexpr double kRowToolAppTargetMb = 1024;
constexpr int kWidth = 17000;
constexpr int kHeight = 17588;

// The pattern every picture of another format shows, a row at a time (B, G, R).
void patternRow(int y, int width, uchar* bgr) {
  for (int x = 0; x < width; ++x) {
    bgr[x * 3] = uchar((x / 64 + y / 64) * 29);
    bgr[x * 3 + 1] = uchar(x / 64 * 13);
    bgr[x * 3 + 2] = uchar(y / 64 * 7);
  }
}

bool writeAll(QFile& file, const QByteArray& bytes) { return file.write(bytes) == bytes.size(); }

QByteArray le(quint32 v, int width) {
  QByteArray out;
  for (int i = 0; i < width; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  return out;
}

bool makeJpeg(const QString& path) {
  it::JpegRowEncoder encoder(kWidth, kHeight, 90);
  std::vector<uchar> bgr(static_cast<size_t>(kWidth) * 3);
  std::vector<QRgb> row(static_cast<size_t>(kWidth));
  for (int y = 0; y < kHeight; ++y) {
    patternRow(y, kWidth, bgr.data());
    for (int x = 0; x < kWidth; ++x) row[size_t(x)] = qRgb(bgr[size_t(x) * 3 + 2], bgr[size_t(x) * 3 + 1], bgr[size_t(x) * 3]);
    encoder.writeRows(reinterpret_cast<const uchar*>(row.data()), qsizetype(kWidth) * 4, 1);
  }
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && writeAll(file, encoder.finish());
}

// One uncompressed RGB strip, as the conversion tool writes a TIFF.
bool makeTiff(const QString& path) {
  const quint32 n = quint32(kWidth) * kHeight * 3;
  QByteArray head = "II*" + QByteArray(1, '\0') + le(8, 4) + le(10, 2);
  const auto entry = [&](int tag, int type, quint32 count, quint32 value) { head += le(tag, 2) + le(type, 2) + le(count, 4) + le(value, 4); };
  entry(256, 4, 1, kWidth);
  entry(257, 4, 1, kHeight);
  entry(258, 3, 3, 134);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, 140);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, kHeight);
  entry(279, 4, 1, n);
  entry(284, 3, 1, 1);
  head += le(0, 4) + le(8, 2) + le(8, 2) + le(8, 2);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !writeAll(file, head)) return false;
  QByteArray row(kWidth * 3, '\0');
  for (int y = 0; y < kHeight; ++y) {
    patternRow(y, kWidth, reinterpret_cast<uchar*>(row.data()));
    for (int x = 0; x < kWidth; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
    if (!writeAll(file, row)) return false;
  }
  return true;
}

bool makeBmp(const QString& path) {
  const quint32 stride = (quint32(kWidth) * 3 + 3) / 4 * 4;
  const quint32 n = stride * kHeight;
  const QByteArray head = "BM" + le(54 + n, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(kWidth, 4) + le(kHeight, 4) + le(1, 2) +
                          le(24, 2) + le(0, 4) + le(n, 4) + QByteArray(16, '\0');
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !writeAll(file, head)) return false;
  QByteArray row(int(stride), '\0');
  for (int y = kHeight - 1; y >= 0; --y) {
    patternRow(y, kWidth, reinterpret_cast<uchar*>(row.data()));
    if (!writeAll(file, row)) return false;
  }
  return true;
}

int gifOut(GifFileType* gif, const GifByteType* data, int n) {
  return static_cast<QFile*>(gif->UserData)->write(reinterpret_cast<const char*>(data), n) == n ? n : 0;
}

bool makeGif(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, gifOut, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) map->Colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  bool ok = gif && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(kWidth));
  for (int y = 0; ok && y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) line[size_t(x)] = GifPixelType((x / 64 + y / 64) * 29);
    ok = EGifPutLine(gif, line.data(), kWidth) == GIF_OK;
  }
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  return ok;
}

// WebP's largest side, lossless; the encoder takes the picture whole (in this maker process only).
bool makeWebp(const QString& path) {
  constexpr int side = 16383;
  std::vector<uchar> rgb(size_t(side) * side * 3);
  for (int y = 0; y < side; ++y) {
    uchar* row = rgb.data() + size_t(y) * side * 3;
    patternRow(y, side, row);
  }
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
  // Lossless: a lossy file this large passes the size VP8 gives its first partition.
  config.lossless = 1;
  config.quality = 0;
  config.method = 0;
  picture.width = side;
  picture.height = side;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool ok = WebPPictureImportBGR(&picture, rgb.data(), side * 3) && WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  std::vector<uchar>().swap(rgb);
  QFile file(path);
  const bool written = ok && file.open(QIODevice::WriteOnly) &&
                       file.write(reinterpret_cast<const char*>(writer.mem), qint64(writer.size)) == qint64(writer.size);
  WebPMemoryWriterClear(&writer);
  return written;
}

// Full colour in every component (4:4:4), read in many scans: libjpeg holds whole-image
// coefficients for these (the maker too, in its own process).
bool makeScansJpeg(const QString& path, bool arithmetic, bool flat) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  FILE* out = fdopen(dup(file.handle()), "wb");
  if (out == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = flat ? 17320 : kWidth;
  info.image_height = flat ? 17320 : kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, flat ? 10 : 90, TRUE);
  for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_simple_progression(&info);
  info.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  const int width = int(info.image_width);
  std::vector<uchar> bgr(size_t(width) * 3);
  std::vector<uchar> rgb(size_t(width) * 3);
  while (info.next_scanline < info.image_height) {
    if (flat) {
      std::fill(rgb.begin(), rgb.end(), uchar(128));
    } else {
      patternRow(int(info.next_scanline), width, bgr.data());
      for (int x = 0; x < width; ++x) {
        rgb[size_t(x) * 3] = bgr[size_t(x) * 3 + 2];
        rgb[size_t(x) * 3 + 1] = bgr[size_t(x) * 3 + 1];
        rgb[size_t(x) * 3 + 2] = bgr[size_t(x) * 3];
      }
    }
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

void pngFileWrite(png_structp png, png_bytep data, png_size_t n) {
  if (static_cast<QFile*>(png_get_io_ptr(png))->write(reinterpret_cast<const char*>(data), qint64(n)) != qint64(n)) {
    png_error(png, "write");
  }
}
void pngFileFlush(png_structp) {}

// Adam7-interlaced RGB, written a row at a time once per pass (libpng takes each pass's pixels).
bool makeInterlacedPng(const QString& path, int depth) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &file, pngFileWrite, pngFileFlush);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, kWidth, kHeight, depth, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<uchar> bgr(size_t(kWidth) * 3);
  std::vector<uchar> row(size_t(kWidth) * 3 * (depth / 8));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < kHeight; ++y) {
      patternRow(y, kWidth, bgr.data());
      for (int x = 0; x < kWidth * 3; ++x) {
        const uchar v = bgr[size_t(x / 3 * 3 + 2 - x % 3)];
        if (depth == 8) row[size_t(x)] = v;
        else row[size_t(x) * 2] = row[size_t(x) * 2 + 1] = v;
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// 16-bit RGB in one LZW strip with differencing.
bool makeOneStripTiff(const QString& path) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (tiff == nullptr) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, uint16_t(2));
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
  std::vector<uchar> bgr(size_t(kWidth) * 3);
  std::vector<quint16> row(size_t(kWidth) * 3);
  bool ok = true;
  for (int y = 0; ok && y < kHeight; ++y) {
    patternRow(y, kWidth, bgr.data());
    for (int x = 0; x < kWidth * 3; ++x) row[size_t(x)] = quint16(bgr[size_t(x / 3 * 3 + 2 - x % 3)] * 257 + (x * 31 + y) % 97);
    ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

QByteArray beBytes(quint32 v) { return QByteArray(1, char(v >> 24)) + char((v >> 16) & 0xFF) + char((v >> 8) & 0xFF) + char(v & 0xFF); }
QByteArray pngChunkOf(const QByteArray& type, const QByteArray& data) {
  const QByteArray body = type + data;
  return beBytes(quint32(data.size())) + body + beBytes(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// 64 × 64 with 1,000 zTXt chunks before its image data, each inflating to 7.9 MB.
bool makeTextBomb(const QString& path) {
  const QByteArray zeros(7'900'000, '\0');
  uLongf packedSize = compressBound(uLong(zeros.size()));
  QByteArray packed(qsizetype(packedSize), '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.constData()),
            uLong(zeros.size()), 9);
  packed.resize(qsizetype(packedSize));
  const QByteArray text = pngChunkOf("zTXt", QByteArray("Comment\0\0", 9) + packed);
  QByteArray raw;
  for (int y = 0; y < 64; ++y) raw += QByteArray(1, '\0') + QByteArray(64 * 3, char(y * 4));
  uLongf dataSize = compressBound(uLong(raw.size()));
  QByteArray data(qsizetype(dataSize), '\0');
  compress2(reinterpret_cast<Bytef*>(data.data()), &dataSize, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 9);
  data.resize(qsizetype(dataSize));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  bool ok = writeAll(file, QByteArray("\x89PNG\r\n\x1A\n", 8) +
                               pngChunkOf("IHDR", beBytes(64) + beBytes(64) + QByteArray::fromHex("0802000000")));
  for (int i = 0; ok && i < 1000; ++i) ok = writeAll(file, text);
  return ok && writeAll(file, pngChunkOf("IDAT", data) + pngChunkOf("IEND", {}));
}

// A column of 97 pixels, for a fill to 3840 × 2160.
bool makeColumnBmp(const QString& path) {
  const int height = 97;
  const QByteArray head = "BM" + le(54 + 4 * height, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(1, 4) + le(height, 4) +
                          le(1, 2) + le(24, 2) + le(0, 4) + le(4 * height, 4) + QByteArray(16, '\0');
  QByteArray rows;
  for (int y = 0; y < height; ++y) rows += QByteArray(1, char(y * 2)) + char(255 - y) + char(y) + '\0';
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && writeAll(file, head + rows);
}

// A column of 65,500 pixels as a JPEG (resized while it decodes).
bool makeColumnJpeg(const QString& path) {
  it::JpegRowEncoder encoder(1, 65500, 90);
  for (int y = 0; y < 65500; ++y) {
    const QRgb pixel = qRgb(y % 256, (y / 256) % 256, 128);
    encoder.writeRows(reinterpret_cast<const uchar*>(&pixel), 4, 1);
  }
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && writeAll(file, encoder.finish());
}

// 41 bytes: a screen at the cap and one pixel of frame.
bool makeTinyGif(const QString& path) {
  const auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); };
  const QByteArray gif = "GIF89a" + le16(17320) + le16(17320) + QByteArray::fromHex("800000000000ffffff") + "\x2C" +
                         le16(0) + le16(0) + le16(1) + le16(1) + QByteArray(1, '\0') + QByteArray::fromHex("0202440100") + ";";
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && writeAll(file, gif);
}

// CMYK at the cap, in one scan (Adobe's inverted CMYK, as libjpeg writes it): no row decoder takes
// it, so it is decoded whole.
bool makeCmykJpeg(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  FILE* out = fdopen(dup(file.handle()), "wb");
  if (out == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uchar> bgr(size_t(kWidth) * 3);
  std::vector<uchar> cmyk(size_t(kWidth) * 4);
  while (info.next_scanline < info.image_height) {
    patternRow(int(info.next_scanline), kWidth, bgr.data());
    for (int x = 0; x < kWidth; ++x) {
      cmyk[size_t(x) * 4] = bgr[size_t(x) * 3 + 2];
      cmyk[size_t(x) * 4 + 1] = bgr[size_t(x) * 3 + 1];
      cmyk[size_t(x) * 4 + 2] = bgr[size_t(x) * 3];
      cmyk[size_t(x) * 4 + 3] = 230;
    }
    JSAMPROW row = cmyk.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

// One colour over 17000 × 17000: a file of about 200 kB.
bool makeFlatGif(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, gifOut, &error);
  GifColorType colours[2] = {{40, 90, 160}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  constexpr int side = 17000;
  bool ok = gif && EGifPutScreenDesc(gif, side, side, 1, 0, map) == GIF_OK && EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(size_t(side), 0);
  for (int y = 0; ok && y < side; ++y) ok = EGifPutLine(gif, line.data(), side) == GIF_OK;
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  return ok;
}

// A square photo-sized picture of 16000 × 16000 in baseline or progressive JPEG (4:2:0, as
// cameras write them).
bool makeSquareJpeg(const QString& path, bool progressive) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  FILE* out = fdopen(dup(file.handle()), "wb");
  if (out == nullptr) return false;
  constexpr int side = 16000;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = side;
  info.image_height = side;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uchar> bgr(size_t(side) * 3);
  std::vector<uchar> rgb(size_t(side) * 3);
  while (info.next_scanline < info.image_height) {
    patternRow(int(info.next_scanline), side, bgr.data());
    for (int x = 0; x < side; ++x) {
      rgb[size_t(x) * 3] = bgr[size_t(x) * 3 + 2];
      rgb[size_t(x) * 3 + 1] = bgr[size_t(x) * 3 + 1];
      rgb[size_t(x) * 3 + 2] = bgr[size_t(x) * 3];
    }
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

// A 4000 × 3000 photo-sized JPEG.
bool makePhoto(const QString& path) {
  it::JpegRowEncoder encoder(4000, 3000, 85);
  std::vector<uchar> bgr(size_t(4000) * 3);
  std::vector<QRgb> row(size_t(4000));
  for (int y = 0; y < 3000; ++y) {
    patternRow(y, 4000, bgr.data());
    for (int x = 0; x < 4000; ++x) row[size_t(x)] = qRgb(bgr[size_t(x) * 3 + 2], bgr[size_t(x) * 3 + 1], bgr[size_t(x) * 3]);
    encoder.writeRows(reinterpret_cast<const uchar*>(row.data()), qsizetype(4000) * 4, 1);
  }
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && writeAll(file, encoder.finish());
}

struct Picture {
  const char* name;
  const char* suffix;
  std::function<bool(const QString&)> make;
  // The tools run on it.
  std::vector<const char*> tools;
};

bool pngOf(PngShape shape, const QString& path) { return deskui_testing::writeStreamedPngFile(shape, path); }

// Every tool that takes a picture.
const std::vector<const char*> kEveryTool{"decode", "preview", "checked", "info", "colours", "qr", "watermark", "effects",
                                          "resize", "crop", "rotate", "compress", "metadata", "stitch", "overlay", "gif",
                                          "convert", "convert-bmp", "convert-tiff", "rotate-bmp", "effects-blur",
                                          "effects-radial"};

// The tools whose App keeps under kRowToolAppTargetMb.
bool rowTool(const QByteArray& tool) {
  static const QList<QByteArray> tools{"watermark", "watermark-bmp", "effects", "effects-bmp", "effects-blur",
                                       "effects-radial", "rotate", "rotate-bmp", "crop", "metadata", "convert",
                                       "convert-bmp", "convert-tiff"};
  return tools.contains(tool);
}

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all{
      {"grey16", "png", [](const QString& p) { return pngOf({17000, 17588, PngColour::grey, 16}, p); },
       {"decode", "preview", "checked", "qr", "watermark", "effects", "convert"}},
      {"rgba16", "png", [](const QString& p) { return pngOf({17000, 17300, PngColour::rgba, 16}, p); },
       {"decode", "preview", "checked", "qr", "watermark", "effects", "convert"}},
      {"rgb8", "png", [](const QString& p) { return pngOf({kWidth, kHeight, PngColour::rgb, 8}, p); }, kEveryTool},
      {"mono1", "png", [](const QString& p) { return pngOf({17000, 17000, PngColour::grey, 1}, p); }, {"qr", "preview"}},
      {"jpeg", "jpg", makeJpeg, {"decode", "preview", "checked", "qr", "watermark", "convert"}},
      {"gif", "gif", makeGif, {"decode", "preview", "checked", "qr", "convert"}},
      {"bmp", "bmp", makeBmp,
       {"decode", "preview", "checked", "qr", "convert", "watermark", "watermark-bmp", "effects", "effects-bmp", "rotate",
        "rotate-bmp", "metadata"}},
      {"webp", "webp", makeWebp, {"decode", "preview", "checked", "qr"}},
      {"tiff", "tif", makeTiff, {"checked", "convert"}},
      {"jpeg-scans", "jpg", [](const QString& p) { return makeScansJpeg(p, false, false); },
       {"decode", "preview", "checked", "info", "qr", "watermark", "stitch", "convert", "resize", "compress"}},
      {"jpeg-arith", "jpg", [](const QString& p) { return makeScansJpeg(p, true, false); },
       {"decode", "preview", "checked", "info", "qr", "watermark", "stitch", "convert"}},
      {"jpeg-flat", "jpg", [](const QString& p) { return makeScansJpeg(p, false, true); }, {"preview", "checked", "info"}},
      {"png-adam7", "png", [](const QString& p) { return makeInterlacedPng(p, 8); },
       {"decode", "preview", "checked", "info", "qr", "watermark", "stitch", "convert", "resize", "compress"}},
      {"png-adam7-16", "png", [](const QString& p) { return makeInterlacedPng(p, 16); },
       {"decode", "preview", "checked", "info", "qr", "convert"}},
      {"tiff-lzw16", "tif", makeOneStripTiff, {"checked", "convert"}},
      {"text-bomb", "png", makeTextBomb, {"decode", "preview", "checked", "info"}},
      {"column-bmp", "bmp", makeColumnBmp, {"fill"}},
      {"column-jpeg", "jpg", makeColumnJpeg, {"fill"}},
      {"tiny-gif", "gif", makeTinyGif, {"preview", "checked"}},
      {"jpeg-cmyk", "jpg", makeCmykJpeg, {"pdf1", "compress"}},
      {"gif-flat", "gif", makeFlatGif, {"compress"}},
      {"jpeg-prog16k", "jpg", [](const QString& p) { return makeSquareJpeg(p, true); }, {"pick", "list", "resize", "gif"}},
      {"pdf-bomb", "pdf", [](const QString& p) { return deskui_testing::writePdfInflateBomb(p, 4096); }, {"render"}},
      // Made for the runs of several pictures below.
      {"jpeg16k", "jpg", [](const QString& p) { return makeSquareJpeg(p, false); }, {}},
      {"png16k", "png", [](const QString& p) { return pngOf({16000, 16000, PngColour::rgb, 8}, p); }, {}},
      {"photo", "jpg", makePhoto, {}},
  };
  return all;
}

int ok(bool done) { return done ? 0 : 1; }

// Where a run writes the family's figures for the table (an environment variable, as the run's
// output is thrown away).
constexpr const char* kFamilyOut = "CORVANE_BENCH_PICTURE_FAMILY";

qint64 pssKb(const QString& pid) {
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!rollup.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : rollup.readAll().split('\n')) {
    if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLongLong();
  }
  return 0;
}

// App's and its readers' memory while a run goes on: the readers' largest peak resident set, and
// the largest sum of App's and the readers' proportional sets seen.
class FamilyPeak final {
 public:
  FamilyPeak()
      : sampler_([this] {
          while (!stop_.load()) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  FamilyPeak(const FamilyPeak&) = delete;
  FamilyPeak& operator=(const FamilyPeak&) = delete;
  ~FamilyPeak() { finish(); }
  // One last sample once the run is done (its readers still idle, warm), then the sampler ends.
  void finish() {
    if (!sampler_.joinable()) return;
    stop_.store(true);
    sampler_.join();
    sample();
  }
  [[nodiscard]] qint64 readerKb() const { return readerKb_; }
  [[nodiscard]] qint64 togetherKb() const { return togetherKb_; }

 private:
  void sample() {
    qint64 together = pssKb(QStringLiteral("self"));
    corvane_bench::detail::forEachChild([&](const QString& pid, qint64) {
      together += pssKb(pid);
      readerKb_ = std::max(readerKb_.load(), corvane_bench::detail::statusKb(pid, "VmHWM:"));
    });
    togetherKb_ = std::max(togetherKb_.load(), together);
  }

  std::atomic<qint64> readerKb_{0};
  std::atomic<qint64> togetherKb_{0};
  std::atomic<bool> stop_{false};
  std::thread sampler_;
};

struct FamilyMeasured {
  corvane_bench::Measured app;  // App's own process: its exit, and its own peak
  double readerMb = 0;
  double togetherMb = 0;
};

FamilyMeasured runFamilyMeasured(const QStringList& argv, const QString& figures) {
  QFile::remove(figures);
  qputenv(kFamilyOut, QFile::encodeName(figures));
  FamilyMeasured m;
  m.app = corvane_bench::runMeasured(argv);
  qunsetenv(kFamilyOut);
  QFile file(figures);
  if (file.open(QIODevice::ReadOnly)) {
    // App's own peak as it saw it: wait4's would take the peak of a reader App reaped.
    const QList<QByteArray> kb = file.readAll().trimmed().split(' ');
    m.app.peakMb = static_cast<double>(kb.value(0).toLongLong()) / 1024.0;
    m.readerMb = static_cast<double>(kb.value(1).toLongLong()) / 1024.0;
    m.togetherMb = static_cast<double>(kb.value(2).toLongLong()) / 1024.0;
  }
  // A run that wrote nothing (it crashed) is as much as its own process showed.
  m.togetherMb = std::max({m.togetherMb, m.app.peakMb, m.readerMb});
  return m;
}

int runTool(const QStringList& args);

// A refusal raised with its word (a picture too large for the memory bound) is a run that exits 1.
int runOne(const QStringList& args) {
  try {
    return runTool(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    return 1;
  }
}

// A run with its family's figures written where the table asked.
int runOneMeasured(const QStringList& args) {
  const QByteArray figures = qgetenv(kFamilyOut);
  if (figures.isEmpty()) return runOne(args);
  FamilyPeak peak;
  const int code = runOne(args);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  peak.finish();
  QFile out(QFile::decodeName(figures));
  const qint64 appKb = corvane_bench::detail::statusKb(QStringLiteral("self"), "VmHWM:");
  if (out.open(QIODevice::WriteOnly)) {
    out.write(QByteArray::number(appKb) + ' ' + QByteArray::number(peak.readerKb()) + ' ' + QByteArray::number(peak.togetherKb()));
  }
  return code;
}

int runTool(const QStringList& args) {
  const QString op = args.value(0);
  if (op == u"make") {
    for (const Picture& p : pictures()) {
      if (args.value(1) == QLatin1String(p.name)) return ok(p.make(args.value(2)));
    }
    return 2;
  }
  const QString in = args.value(1);
  const QString out = args.value(2);
  const QString folder = QFileInfo(out).absolutePath();
  if (op == u"decode") return ok(!it::decodeImageFile(in).isNull());
  if (op == u"preview") return ok(!it::loadCheckedPreview(in, 1024).preview.isNull());
  if (op == u"checked") {
    // The one reader as the chat attachment uses it on a file (the market icon's and the
    // embedding's callers hold small bytes).
    return ok(!core::file::decodeCheckedPicture(core::file::PictureSource::openFile(in)).image.isNull());
  }
  if (op == u"info") return ok(it::ImageInfoService::instance().inspectNow(in).width > 0);
  if (op == u"colours") return ok(!it::ImageColorAnalysisService::instance().analyzeNow(in, 8).colors.isEmpty());
  if (op == u"watermark") {
    return ok(it::ImageWatermarkService::instance()
                  .addTextWatermarkNow({.inputPath = in, .text = QStringLiteral("Corvane"), .outputPath = out}, nullptr)
                  .success);
  }
  // The same tools writing a bitmap.
  const QString bmpOut = QFileInfo(out).absolutePath() + QStringLiteral("/out.bmp");
  if (op == u"watermark-bmp") {
    return ok(it::ImageWatermarkService::instance()
                  .addTextWatermarkNow({.inputPath = in, .text = QStringLiteral("Corvane"), .outputPath = bmpOut}, nullptr)
                  .success);
  }
  if (op == u"effects-blur" || op == u"effects-radial") {
    return ok(it::ImageEffectService::instance()
                  .applyEffectsNow({.inputPath = in, .outputPath = out, .brightness = 10, .blurAmount = 30,
                                    .blurType = op == u"effects-radial" ? it::BlurType::radial : it::BlurType::gaussian,
                                    .sharpen = 20, .borderEnabled = true})
                  .success);
  }
  if (op == u"effects-bmp") {
    return ok(it::ImageEffectService::instance().applyEffectsNow({.inputPath = in, .outputPath = bmpOut, .brightness = 10}).success);
  }
  if (op == u"rotate-bmp") {
    return ok(it::ImageRotateService::instance().transformNow({.inputPath = in, .angle = 90, .outputPath = bmpOut}).success);
  }
  if (op == u"convert-bmp") return ok(ct::ImageConvertService::convertNow(in, false, bmpOut, 85, ct::ImageOutputFormat::bmp).success);
  if (op == u"convert-tiff") {
    return ok(ct::ImageConvertService::convertNow(in, false, QFileInfo(out).absolutePath() + QStringLiteral("/out.tiff"), 85,
                                                  ct::ImageOutputFormat::tiff)
                  .success);
  }
  if (op == u"effects") {
    return ok(it::ImageEffectService::instance().applyEffectsNow({.inputPath = in, .outputPath = out, .brightness = 10}).success);
  }
  if (op == u"qr") {
    // No code in the picture: a decode that finds none is the run the tool makes.
    const auto result = it::ImageQRCodeService::instance().decodeFileNow(in);
    return ok(result.success || result.errorMessage == QStringLiteral("未识别到二维码内容"));
  }
  if (op == u"fill") {
    return ok(it::ImageResizeService::instance()
                  .resizeNow({.inputPath = in, .width = 3840, .height = 2160, .mode = it::ResizeMode::fill, .outputPath = out})
                  .success);
  }
  if (op == u"resize") return ok(it::ImageResizeService::instance().resizeNow({.inputPath = in, .width = 1024, .height = 1024, .outputPath = out}).success);
  if (op == u"crop") {
    return ok(it::ImageCropService::instance().cropNow({.inputPath = in, .rect = {0.1, 0.1, 0.5, 0.5}, .outputPath = out}).success);
  }
  if (op == u"rotate") return ok(it::ImageRotateService::instance().transformNow({.inputPath = in, .angle = 90, .outputPath = out}).success);
  if (op == u"compress") return ok(it::ImageCompressService::instance().compressNow({.inputPath = in, .quality = 80, .outputPath = out}).success);
  if (op == u"metadata") return ok(it::ImageMetadataRemoveService::instance().removeNow({.inputPath = in, .outputDir = folder}).success);
  if (op == u"stitch") {
    return ok(it::ImageStitchService::instance().stitchByPathsNow({.imagePaths = {in, in}, .outputPath = out}).success);
  }
  if (op == u"overlay") {
    const auto layer = it::OverlayActions::loadImageNow(in);
    if (!layer.item) return 1;
    return ok(!it::OverlayActions::doOverlayNow({.layers = {*layer.item, *layer.item}, .outputFolder = folder}).isEmpty());
  }
  if (op == u"gif") {
    const auto frame = it::GifActions::loadFrameNow(in, 100);
    if (!frame.item) return 1;
    return ok(!it::GifActions::createGifNow({.outputBaseName = QStringLiteral("made"), .frames = {*frame.item},
                                             .outputFolder = folder, .resize = true, .targetHeight = 512, .targetWidth = 512})
                   .isEmpty());
  }
  if (op == u"convert") return ok(ct::ImageConvertService::convertNow(in, false, out, 85, ct::ImageOutputFormat::jpg).success);
  // The check a page makes when a picture is picked (its preview), and when a list takes it.
  if (op == u"pick") return ok(!it::loadCheckedPreview(in, 1600).problem);
  if (op == u"list") return ok(it::GifActions::loadFrameNow(in, 100).item.has_value());
  if (op == u"pdf1") {
    const auto made = core::async::blockingWait(dt::PdfService::instance().imagesToPdf(true, {in}, out, dt::PdfImagePageSize::a4),
                                                 std::chrono::minutes(30));
    return ok(made.success);
  }
  if (op == u"render") {
    const QList<QByteArray> pages =
        core::async::blockingWait(dt::PdfService::instance().renderAllPages(in, {}, 150), std::chrono::minutes(10));
    // Rendered or refused within the bound: the page is there, or its entry is empty.
    return ok(pages.size() == 1);
  }
  // GIF creation from several pictures at their own size (no resize): every frame as large as the
  // first.
  if (op == u"gif-frames") {
    QList<it::GifFrame> frames;
    for (const QString& path : args.mid(2)) {
      const auto frame = it::GifActions::loadFrameNow(path, 100);
      if (!frame.item) return 1;
      frames << *frame.item;
    }
    return ok(!it::GifActions::createGifNow({.outputBaseName = QStringLiteral("made"), .frames = frames, .outputFolder = in}).isEmpty());
  }
  if (op == u"gif-resized") {
    QList<it::GifFrame> frames;
    for (const QString& path : args.mid(2)) {
      const auto frame = it::GifActions::loadFrameNow(path, 100);
      if (!frame.item) return 1;
      frames << *frame.item;
    }
    return ok(!it::GifActions::createGifNow({.outputBaseName = QStringLiteral("made"), .frames = frames, .outputFolder = in,
                                             .resize = true, .targetHeight = 512, .targetWidth = 512})
                   .isEmpty());
  }
  // Overlay of several pictures, each a layer: args overlay-layers FOLDER IN...
  if (op == u"overlay-layers") {
    QList<it::OverlayImage> layers;
    for (const QString& path : args.mid(2)) {
      const auto layer = it::OverlayActions::loadImageNow(path);
      if (!layer.item) return 1;
      layers << *layer.item;
    }
    return ok(!it::OverlayActions::doOverlayNow({.layers = layers, .outputFolder = in}).isEmpty());
  }
  if (op == u"stitch-many") {
    // args: stitch-many OUT COLUMNS IN...
    const int columns = args.value(2).toInt();
    return ok(it::ImageStitchService::instance()
                  .stitchByPathsNow({.imagePaths = args.mid(3), .outputPath = in,
                                     .direction = columns > 0 ? it::StitchDirection::grid : it::StitchDirection::horizontal,
                                     .gridColumns = std::max(1, columns)})
                  .success);
  }
  if (op == u"pdf") {
    const QStringList inputs = args.mid(2);
    const auto made = core::async::blockingWait(dt::PdfService::instance().imagesToPdf(true, inputs, in, dt::PdfImagePageSize::a4),
                                                 std::chrono::minutes(30));
    return ok(made.success);
  }
  return 2;
}

// Images to PDF beside img2pdf and compress beside vips, on the same pictures at the cap: time and
// peak of each (ours: App with its readers together; theirs: its own process).
int compareWithOthers() {
  QTemporaryDir dir;
  const QString self = QCoreApplication::applicationFilePath();
  const QString figures = dir.filePath(QStringLiteral("family.txt"));
  std::printf("%-9s %-10s %5s %8s %9s %5s %9s %10s  %s\n", "tool", "picture", "exit", "ours s", "ours MB", "exit", "theirs s",
              "theirs MB", "theirs");
  struct Case {
    const char* tool;
    const char* picture;
    QStringList theirs;  // IN and OUT stand for the files
  };
  const std::vector<Case> cases{
      {"pdf1", "jpeg", {"img2pdf", "--pillow-limit-break", "IN", "--pagesize", "A4", "-o", "OUT.pdf"}},
      {"pdf1", "jpeg-cmyk", {"img2pdf", "--pillow-limit-break", "IN", "--pagesize", "A4", "-o", "OUT.pdf"}},
      {"pdf1", "rgb8", {"img2pdf", "--pillow-limit-break", "IN", "--pagesize", "A4", "-o", "OUT.pdf"}},
      {"compress", "jpeg", {"vips", "jpegsave", "IN", "OUT.jpg", "--Q", "80"}},
      {"compress", "rgb8", {"vips", "pngsave", "IN", "OUT.png", "--compression", "2"}},
      {"compress", "gif-flat", {"vips", "gifsave", "IN", "OUT.gif"}},
  };
  for (const Case& c : cases) {
    const auto picture = std::find_if(pictures().begin(), pictures().end(), [&](const Picture& p) { return QByteArray(p.name) == c.picture; });
    const QString in = dir.filePath(QString::fromLatin1(c.picture) + "." + QString::fromLatin1(picture->suffix));
    if (corvane_bench::runMeasured({self, "--op", "make", c.picture, in}).exitCode != 0) return 2;
    const QString out = dir.filePath(QStringLiteral("out"));
    const FamilyMeasured ours = runFamilyMeasured({self, "--op", c.tool, in, out + (QByteArray(c.tool) == "pdf1" ? ".pdf" : "")}, figures);
    QStringList theirs;
    for (const QString& a : c.theirs) theirs << (a == u"IN" ? in : a.startsWith(u"OUT") ? out + "_theirs" + a.mid(3) : a);
    theirs[0] = QStandardPaths::findExecutable(theirs[0]);
    const corvane_bench::Measured other = corvane_bench::runMeasured(theirs);
    std::printf("%-9s %-10s %5d %8.1f %9.0f %5d %9.1f %10.0f  %s\n", c.tool, c.picture, ours.app.exitCode, ours.app.wallMs / 1000,
                ours.togetherMb, other.exitCode, other.wallMs / 1000, other.peakMb, qPrintable(QFileInfo(c.theirs[0]).fileName()));
    std::fflush(stdout);
    for (const QString& made : QDir(dir.path()).entryList({"out*"}, QDir::Files)) QFile::remove(dir.filePath(made));
    QFile::remove(in);
  }
  return 0;
}

}  // namespace

// The rows whose sound outcome is the tool's refusal: a canvas past the pixel cap, and a picture
// whose read the memory bound refuses as soon as it is picked.
bool refusalOwed(const char* tool, const char* picture) {
  const QByteArray t(tool);
  const QByteArray p(picture);
  return p == "jpeg-prog16k" || (t == "stitch" && p == "rgb8") || (t == "stitch-many" && p == "50 in a row") ||
         (t == "overlay-layers" && p == "4 CMYK JPEGs");
}

int main(int argc, char** argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--op") {
    QGuiApplication app(argc, argv);
    QStringList args;
    for (int i = 2; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    return runOneMeasured(args);
  }
  QCoreApplication app(argc, argv);
  const QString only = argc >= 3 && QByteArray(argv[1]) == "--only" ? QString::fromLocal8Bit(argv[2]) : QString();
  const QString onlyPicture = argc >= 3 && QByteArray(argv[1]) == "--picture" ? QString::fromLocal8Bit(argv[2]) : QString();
  QTemporaryDir dir;
  const QString self = QCoreApplication::applicationFilePath();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc >= 2 && QByteArray(argv[1]) == "--compare") return compareWithOthers();
  std::printf("peak memory per picture tool at the pixel cap, one fresh process each, App and its readers (target %.0f MB)\n",
              kTargetMb);
  std::printf("%-12s %-12s %5s %8s %10s %12s  %s\n", "tool", "picture", "exit", "App MB", "reader MB", "together MB", "");
  int over = 0;
  const QString figures = dir.filePath(QStringLiteral("family.txt"));
  const auto report = [&](const char* tool, const char* picture, const FamilyMeasured& m) {
    const bool fits = m.app.peakMb <= (rowTool(tool) ? kRowToolAppTargetMb : kTargetMb) && m.readerMb <= kTargetMb &&
                      m.togetherMb <= kTargetMb;
    const bool refused = m.app.exitCode != 0;
    const bool owed = refusalOwed(tool, picture);
    const bool failed = refused != owed;
    over += fits && !failed ? 0 : 1;
    std::printf("%-12s %-12s %5d %8.0f %10.0f %12.0f  %s\n", tool, picture, m.app.exitCode, m.app.peakMb, m.readerMb,
                m.togetherMb, failed ? "FAILED" : !fits ? "OVER" : owed ? "refused, as owed" : "");
    std::fflush(stdout);
  };
  for (const Picture& p : pictures()) {
    if (!onlyPicture.isEmpty() && onlyPicture != QLatin1String(p.name)) continue;
    std::vector<const char*> tools;
    for (const char* tool : p.tools) {
      if (only.isEmpty() || only == QLatin1String(tool)) tools.push_back(tool);
    }
    const bool pdf = (only.isEmpty() || only == u"pdf") && (QByteArray(p.name) == "grey16" || QByteArray(p.name) == "jpeg");
    if (tools.empty() && !pdf) continue;
    const QString path = dir.filePath(QString::fromLatin1(p.name) + "." + QString::fromLatin1(p.suffix));
    if (corvane_bench::runMeasured({self, "--op", "make", p.name, path}).exitCode != 0) {
      std::fprintf(stderr, "cannot make %s\n", p.name);
      return 2;
    }
    const QString out = dir.filePath(QStringLiteral("out.png"));
    for (const char* tool : tools) {
      report(tool, p.name, runFamilyMeasured({self, "--op", tool, path, out}, figures));
      QFile::remove(out);
      for (const QString& made : QDir(dir.path()).entryList({"out*", "made*", "*_clean*", "overlay*"}, QDir::Files)) {
        QFile::remove(dir.filePath(made));
      }
    }
    if (pdf) {
      // Four pictures into one PDF.
      QStringList run{self, "--op", "pdf", dir.filePath("out.pdf")};
      for (int i = 0; i < 4; ++i) {
        const QString copy = dir.filePath(QStringLiteral("%1_%2.%3").arg(QString::fromLatin1(p.name)).arg(i).arg(QString::fromLatin1(p.suffix)));
        QFile::copy(path, copy);
        run.append(copy);
      }
      report("pdf x4", p.name, runFamilyMeasured(run, figures));
      for (int i = 0; i < 4; ++i) QFile::remove(run.at(4 + i));
      QFile::remove(dir.filePath("out.pdf"));
    }
    QFile::remove(path);
  }
  // Runs of several pictures: GIF creation from a 16000² JPEG and PNG (resized, and at their size),
  // from a folder of six of them, and stitch of 50 photos in a row (a 600 MP canvas) and of 25 in a
  // grid (20000 × 15000, the cap).
  struct Set {
    const char* tool;
    const char* label;
    std::vector<std::pair<const char*, int>> pictures;
    QStringList leading;  // arguments before the pictures
  };
  const QString folder = dir.filePath(QStringLiteral("made"));
  const std::vector<Set> sets{
      {"gif-resized", "jpeg+png", {{"jpeg16k", 1}, {"png16k", 1}}, {}},
      {"gif-frames", "jpeg+png", {{"jpeg16k", 1}, {"png16k", 1}}, {}},
      {"gif-resized", "folder of 6", {{"jpeg16k", 3}, {"png16k", 3}}, {}},
      {"stitch-many", "50 in a row", {{"photo", 50}}, {QStringLiteral("0")}},
      {"stitch-many", "25 in a grid", {{"photo", 25}}, {QStringLiteral("5")}},
      {"overlay-layers", "4 CMYK JPEGs", {{"jpeg-cmyk", 4}}, {}},
  };
  for (const Set& set : sets) {
    if (!onlyPicture.isEmpty() && onlyPicture != u"sets") continue;
    if (!only.isEmpty() && only != QLatin1String(set.tool)) continue;
    QDir().mkpath(folder);
    const bool stitch = QByteArray(set.tool) == "stitch-many";
    QStringList run{self, "--op", set.tool, stitch ? dir.filePath(QStringLiteral("out.png")) : folder};
    run += set.leading;
    QStringList copies;
    for (const auto& [name, count] : set.pictures) {
      const auto picture = std::find_if(pictures().begin(), pictures().end(), [&](const Picture& p) { return QByteArray(p.name) == name; });
      const QString first = dir.filePath(QString::fromLatin1(name) + "_0." + QString::fromLatin1(picture->suffix));
      if (corvane_bench::runMeasured({self, "--op", "make", name, first}).exitCode != 0) return 2;
      copies << first;
      for (int i = 1; i < count; ++i) {
        copies << dir.filePath(QStringLiteral("%1_%2.%3").arg(QString::fromLatin1(name)).arg(i).arg(QString::fromLatin1(picture->suffix)));
        QFile::copy(first, copies.last());
      }
    }
    report(set.tool, set.label, runFamilyMeasured(run + copies, figures));
    for (const QString& copy : copies) QFile::remove(copy);
    QDir(folder).removeRecursively();
    QFile::remove(dir.filePath(QStringLiteral("out.png")));
  }
  return over == 0 ? 0 : 1;
}
