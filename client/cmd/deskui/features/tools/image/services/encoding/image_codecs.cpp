#include "features/tools/image/services/encoding/image_codecs.h"

#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace features::image_tools {

namespace {

[[noreturn]] void failEncoding(const char* format) {
  throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片编码失败: ") + QString::fromLatin1(format));
}

QByteArray writeWithToolkit(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) {
    writer.setQuality(quality);
  }
  // A fresh copy of the pixels: the writer would carry the source's text and colour profile.
  if (!writer.write(workingImage(image))) {
    failEncoding(format);
  }
  buffer.close();
  return bytes;
}

// libpng reports failures by longjmp; only plain data lives in the frames it unwinds.
struct PngSink {
  QByteArray* out;
};

void pngSinkWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void pngSinkFlush(png_structp) {}

void pngQuietWarning(png_structp, png_const_charp) {}

bool startPng(png_structp png, png_infop info, int width, int height, bool alpha, int level,
              PngRowFilter filter) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level);
  if (filter == PngRowFilter::paeth) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  }
  png_write_info(png, info);
  return true;
}

bool writePngRow(png_structp png, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_write_row(png, row);
  return true;
}

bool endPng(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_write_end(png, info);
  return true;
}

// ---- GIF ----

struct GifPalette {
  std::vector<GifColorType> colors;  // at most 256
  std::vector<GifByteType> indices;  // one per pixel
  int transparentIndex = -1;
};

GifPalette exactGifPalette(const QImage& image, bool transparent, bool& fits) {
  GifPalette palette;
  const int limit = transparent ? 255 : 256;
  QHash<QRgb, int> seen;
  palette.indices.resize(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
  size_t at = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x, ++at) {
      const QRgb p = row[x];
      if (transparent && qAlpha(p) < 128) {
        continue;  // filled in below once the transparent entry's place is known
      }
      const QRgb key = p & 0x00ffffffu;
      auto found = seen.find(key);
      if (found == seen.end()) {
        if (seen.size() >= limit) {
          fits = false;
          return {};
        }
        found = seen.insert(key, static_cast<int>(palette.colors.size()));
        palette.colors.push_back({static_cast<GifByteType>(qRed(p)), static_cast<GifByteType>(qGreen(p)),
                                  static_cast<GifByteType>(qBlue(p))});
      }
      palette.indices[at] = static_cast<GifByteType>(*found);
    }
  }
  fits = true;
  return palette;
}

GifPalette quantisedGifPalette(const QImage& image, bool transparent) {
  const size_t count = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
  std::vector<GifByteType> red(count);
  std::vector<GifByteType> green(count);
  std::vector<GifByteType> blue(count);
  size_t at = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x, ++at) {
      red[at] = static_cast<GifByteType>(qRed(row[x]));
      green[at] = static_cast<GifByteType>(qGreen(row[x]));
      blue[at] = static_cast<GifByteType>(qBlue(row[x]));
    }
  }
  GifPalette palette;
  palette.indices.resize(count);
  int size = transparent ? 255 : 256;
  std::vector<GifColorType> map(256);
  if (GifQuantizeBuffer(static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()), &size,
                        red.data(), green.data(), blue.data(), palette.indices.data(), map.data()) != GIF_OK) {
    failEncoding("gif");
  }
  palette.colors.assign(map.begin(), map.begin() + std::clamp(size, 1, 256));
  return palette;
}

int gifSinkWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<QByteArray*>(gif->UserData);
  out->append(reinterpret_cast<const char*>(data), length);
  return length;
}

}  // namespace

int pngLevelForQuality(int quality) {
  const int q = std::clamp(quality, 0, 100);
  // (100 − q) × 9 ÷ 100 rounded halves up, in whole numbers so no half is lost to floating point.
  return std::clamp(((100 - q) * 18 + 100) / 200, 0, 9);
}

QByteArray encodeJpeg(const QImage& source, int quality) {
  const QImage image = ensureWorkingImage(source);
  if (image.isNull()) {
    failEncoding("jpeg");
  }
  JpegRowEncoder encoder(image.width(), image.height(), quality);
  encoder.writeRows(image.constBits(), image.bytesPerLine(), image.height());
  return encoder.finish();
}

QByteArray encodeBmp(const QImage& image) { return writeWithToolkit(image, "bmp", -1); }

struct PngRowEncoder::State {
  QByteArray out;
  PngSink sink{&out};
  png_structp png = nullptr;
  png_infop info = nullptr;
  int width = 0;
  int height = 0;
  int written = 0;
  bool alpha = false;
  std::vector<unsigned char> row;
};

PngRowEncoder::PngRowEncoder(int width, int height, bool alpha, int compressionLevel, PngRowFilter filter)
    : state_(new State) {
  state_->width = width;
  state_->height = height;
  state_->alpha = alpha;
  state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuietWarning);
  if (state_->png != nullptr) {
    state_->info = png_create_info_struct(state_->png);
  }
  if (state_->png != nullptr && state_->info != nullptr) {
    png_set_write_fn(state_->png, &state_->sink, pngSinkWrite, pngSinkFlush);
    state_->row.resize(static_cast<size_t>(std::max(1, width)) * 4);
  }
  if (width < 1 || height < 1 || state_->info == nullptr ||
      !startPng(state_->png, state_->info, width, height, alpha, std::clamp(compressionLevel, 0, 9), filter)) {
    png_destroy_write_struct(&state_->png, state_->info != nullptr ? &state_->info : nullptr);
    delete state_;
    failEncoding("png");
  }
}

PngRowEncoder::~PngRowEncoder() {
  png_destroy_write_struct(&state_->png, &state_->info);
  delete state_;
}

void PngRowEncoder::writeRows(const uchar* first, qsizetype stride, int count) {
  if (state_->written + count > state_->height) {
    failEncoding("png");
  }
  const bool alpha = state_->alpha;
  for (int y = 0; y < count; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(first + stride * y);
    unsigned char* at = state_->row.data();
    for (int x = 0; x < state_->width; ++x) {
      const QRgb p = in[x];
      *at++ = static_cast<unsigned char>(qRed(p));
      *at++ = static_cast<unsigned char>(qGreen(p));
      *at++ = static_cast<unsigned char>(qBlue(p));
      if (alpha) {
        *at++ = static_cast<unsigned char>(qAlpha(p));
      }
    }
    if (!writePngRow(state_->png, state_->row.data())) {
      failEncoding("png");
    }
  }
  state_->written += count;
}

QByteArray PngRowEncoder::finish() {
  if (state_->written != state_->height || !endPng(state_->png, state_->info)) {
    failEncoding("png");
  }
  return std::move(state_->out);
}

QByteArray encodePng(const QImage& source, int compressionLevel, PngRowFilter filter) {
  const QImage image = ensureWorkingImage(source);
  PngRowEncoder encoder(image.width(), image.height(), image.hasAlphaChannel(), compressionLevel, filter);
  encoder.writeRows(image.constBits(), image.bytesPerLine(), image.height());
  return encoder.finish();
}

QByteArray encodeGif(const QImage& source) {
  const QImage image = ensureWorkingImage(source);
  if (image.width() > 65535 || image.height() > 65535) {
    failEncoding("gif");
  }
  bool transparent = false;
  if (image.hasAlphaChannel()) {
    for (int y = 0; y < image.height() && !transparent; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(row[x]) < 128) {
          transparent = true;
          break;
        }
      }
    }
  }
  bool fits = false;
  GifPalette palette = exactGifPalette(image, transparent, fits);
  if (!fits) {
    palette = quantisedGifPalette(image, transparent);
  }
  if (transparent) {
    palette.transparentIndex = static_cast<int>(palette.colors.size());
    palette.colors.push_back({0, 0, 0});
    size_t at = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x, ++at) {
        if (qAlpha(row[x]) < 128) {
          palette.indices[at] = static_cast<GifByteType>(palette.transparentIndex);
        }
      }
    }
  }
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette.colors.size())) {
    mapSize *= 2;
  }
  int depth = 1;
  while ((1 << depth) < mapSize) {
    ++depth;
  }
  palette.colors.resize(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});

  QByteArray out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifSinkWrite, &error);
  if (gif == nullptr) {
    failEncoding("gif");
  }
  ColorMapObject* map = GifMakeMapObject(mapSize, palette.colors.data());
  bool ok = map != nullptr;
  if (ok) {
    EGifSetGifVersion(gif, true);
    ok = EGifPutScreenDesc(gif, image.width(), image.height(), depth, 0, map) == GIF_OK;
  }
  if (ok && transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    control.TransparentColor = palette.transparentIndex;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  if (ok) {
    ok = EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  }
  for (int y = 0; ok && y < image.height(); ++y) {
    ok = EGifPutLine(gif, palette.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width()),
                     image.width()) == GIF_OK;
  }
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  if (map != nullptr) {
    GifFreeMapObject(map);
  }
  if (!ok || !closed) {
    failEncoding("gif");
  }
  return out;
}

}  // namespace features::image_tools
