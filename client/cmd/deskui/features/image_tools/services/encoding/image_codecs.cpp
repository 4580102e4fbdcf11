/*
 * Encodes an image into JPEG, BMP, PNG or GIF bytes in memory. JPEG and BMP go through
 * QImageWriter, while PNG uses libpng and GIF uses giflib, each with a callback that appends to a
 * QByteArray. The PNG and GIF encoders first call ensureWorkingImage, because their loops read
 * scan lines as QRgb. Failures end in failEncoding, which throws; the library handles are released
 * before that.
 */
#include "features/image_tools/services/encoding/image_codecs.h"

#include "features/image_tools/services/image_pixels.h"
#include "features/image_tools/services/image_tool_errors.h"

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
  // A negative quality leaves the writer's default in place, which is how encodeBmp calls this.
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

// Has to exist although it does nothing: with a null flush function libpng falls back to its
// default, which treats the io pointer as a FILE.
void pngSinkFlush(png_structp) {}

void pngQuietWarning(png_structp, png_const_charp) {}

// Returns false when libpng jumps back here after an error. The row buffer belongs to encodePng,
// since a jump out of a frame skips the destructors of its locals; it must hold four bytes per
// pixel.
bool writePngRows(png_structp png, png_infop info, const QImage& image, int level, PngRowFilter filter,
                  unsigned char* rowBuffer) {
  // Must come before the first libpng call below, as an error in any of them jumps to this point.
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  // Decides both the declared colour type and the bytes written per pixel, which have to agree:
  // three pixels take 12 bytes with alpha and 9 without.
  const bool alpha = image.hasAlphaChannel();
  const int width = image.width();
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(image.height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level);
  // For other filter values libpng keeps its own choice of row filter.
  if (filter == PngRowFilter::paeth) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  }
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    unsigned char* at = rowBuffer;
    for (int x = 0; x < width; ++x) {
      const QRgb p = in[x];
      *at++ = static_cast<unsigned char>(qRed(p));
      *at++ = static_cast<unsigned char>(qGreen(p));
      *at++ = static_cast<unsigned char>(qBlue(p));
      if (alpha) {
        *at++ = static_cast<unsigned char>(qAlpha(p));
      }
    }
    png_write_row(png, rowBuffer);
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

// Builds a palette with the image's exact colours, or sets fits to false and returns an empty one
// when there are too many. One of the 256 places is held back for the transparent entry, so 256
// opaque colours fit only if no pixel is transparent.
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
      // Alpha is masked out, so a half-opaque red and a full red share one entry.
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

// Reduces the image to a palette with giflib, which wants the channels as separate planes.
// Transparent pixels take part as well; encodeGif overwrites their indices afterwards.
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
  // Goes in as the wanted number of colours and comes back as the number actually used.
  int size = transparent ? 255 : 256;
  std::vector<GifColorType> map(256);
  if (GifQuantizeBuffer(static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()), &size,
                        red.data(), green.data(), blue.data(), palette.indices.data(), map.data()) != GIF_OK) {
    failEncoding("gif");
  }
  palette.colors.assign(map.begin(), map.begin() + std::clamp(size, 1, 256));
  return palette;
}

// giflib treats a return value other than the given length as a write error.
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

QByteArray encodeJpeg(const QImage& image, int quality) {
  return writeWithToolkit(image, "jpeg", std::clamp(quality, 1, 100));
}

QByteArray encodeBmp(const QImage& image) { return writeWithToolkit(image, "bmp", -1); }

QByteArray encodePng(const QImage& source, int compressionLevel, PngRowFilter filter) {
  const QImage image = ensureWorkingImage(source);
  QByteArray out;
  PngSink sink{&out};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuietWarning);
  if (png == nullptr) {
    failEncoding("png");
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    failEncoding("png");
  }
  png_set_write_fn(png, &sink, pngSinkWrite, pngSinkFlush);
  std::vector<unsigned char> row(static_cast<size_t>(image.width()) * 4);
  const bool written = writePngRows(png, info, image, std::clamp(compressionLevel, 0, 9), filter, row.data());
  // Runs on success and failure alike, before the throw below, so the libpng structures are not
  // leaked.
  png_destroy_write_struct(&png, &info);
  if (!written) {
    failEncoding("png");
  }
  return out;
}

QByteArray encodeGif(const QImage& source) {
  const QImage image = ensureWorkingImage(source);
  // GIF stores width and height in 16 bits.
  if (image.width() > 65535 || image.height() > 65535) {
    failEncoding("gif");
  }
  bool transparent = false;
  if (image.hasAlphaChannel()) {
    for (int y = 0; y < image.height() && !transparent; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // GIF pixels are either opaque or transparent: alpha 127 becomes transparent, 128 opaque.
        // exactGifPalette and the marking loop below must use the same threshold.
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
    // The entry goes after the colours, so its index equals their number. Both palette builders
    // stop at 255 colours here, which keeps the index within a byte.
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
  // A GIF colour map has a power-of-two size from 2 to 256. Five colours give a map of 8 and a
  // depth of 3, with three black entries as padding.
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
    // The transparency extension belongs to GIF89a, and the version is written with the screen
    // descriptor, so it is chosen before that call.
    EGifSetGifVersion(gif, true);
    ok = EGifPutScreenDesc(gif, image.width(), image.height(), depth, 0, map) == GIF_OK;
  }
  // The control extension applies to the image that follows, so it has to precede the image
  // descriptor.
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
  // Closing also frees the handle, so it runs even after a failed step. Its result counts because
  // it writes the end of the file.
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  if (map != nullptr) {
    // The screen descriptor took its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
  }
  if (!ok || !closed) {
    failEncoding("gif");
  }
  return out;
}

}  // namespace features::image_tools
