#include "core/file/png_rows.h"

#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace core::file {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb rows are written as BGRA bytes");

struct PngSource {
  const uchar* data = nullptr;
  size_t size = 0;
  size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->at + n > source->size) png_error(png, "end of data");
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
}

void pngFatal(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

// libpng reports a fatal error by longjmp: each step sets its jump point in a frame of plain data.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool pngStart(PngReader& r, PngRowLayout layout, bool keepGrey, bool* greyOut, bool* alphaOut, int* passes) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r.source, pngRead);
  png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(r.png, r.info);
  const int colour = png_get_color_type(r.png, r.info);
  const bool transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  const bool grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  png_set_expand(r.png);
  png_set_scale_16(r.png);
  const bool oneChannel = keepGrey && grey && !alpha;
  if (!oneChannel) {
    if (grey) png_set_gray_to_rgb(r.png);
    if (layout == PngRowLayout::qrgb) {
      png_set_bgr(r.png);
      if (!alpha) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    }
  }
  *passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  *greyOut = oneChannel;
  *alphaOut = alpha;
  return true;
}

bool pngRow(PngReader& r, uchar* row) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_row(r.png, row, nullptr);
  return true;
}

}  // namespace

std::optional<PngRowsHeader> pngRowsHeader(const QByteArray& bytes) {
  if (bytes.size() < 33 || std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0) return std::nullopt;
  const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
  PngRowsHeader header;
  header.size = QSize(static_cast<int>(qFromBigEndian<quint32>(d + 16)), static_cast<int>(qFromBigEndian<quint32>(d + 20)));
  header.depth = d[24];
  header.grey = (d[25] & 2) == 0;
  header.alpha = (d[25] & 4) != 0;
  if (!header.alpha) {
    // Transparency comes in a tRNS chunk before the image data.
    qsizetype i = 8;
    while (i + 8 <= bytes.size()) {
      const qsizetype length = qFromBigEndian<quint32>(d + i);
      const char* type = bytes.constData() + i + 4;
      if (std::memcmp(type, "IDAT", 4) == 0) break;
      if (std::memcmp(type, "tRNS", 4) == 0) header.alpha = true;
      i += 12 + length;
    }
  }
  if (header.size.isEmpty()) return std::nullopt;
  return header;
}

bool readPngRows(const QByteArray& bytes, PngRowLayout layout, bool keepGrey, const PngRowSink& sink) {
  PngReader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatal, pngQuiet);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  r.source = {reinterpret_cast<const uchar*>(bytes.constData()), static_cast<size_t>(bytes.size()), 0};
  bool grey = false;
  bool alpha = false;
  int passes = 1;
  if (!pngStart(r, layout, keepGrey, &grey, &alpha, &passes)) return false;
  const int width = static_cast<int>(png_get_image_width(r.png, r.info));
  const int height = static_cast<int>(png_get_image_height(r.png, r.info));
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  // The rgb layout with alpha comes from libpng as RGBA and is split here.
  const bool split = layout == PngRowLayout::rgb && alpha && !grey;
  std::vector<uchar> samples(split ? size_t(width) * 3 : 0);
  std::vector<uchar> alphas(split ? size_t(width) : 0);
  const auto hand = [&](int y, const uchar* row) {
    if (!split) {
      sink(y, row, nullptr);
      return;
    }
    for (int x = 0; x < width; ++x) {
      std::memcpy(&samples[size_t(x) * 3], row + size_t(x) * 4, 3);
      alphas[size_t(x)] = row[size_t(x) * 4 + 3];
    }
    sink(y, samples.data(), alphas.data());
  };
  if (passes == 1) {
    std::vector<uchar> row(rowBytes);
    for (int y = 0; y < height; ++y) {
      if (!pngRow(r, row.data())) return false;
      hand(y, row.data());
    }
  } else {
    std::vector<uchar> all(rowBytes * size_t(height));
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < height; ++y) {
        if (!pngRow(r, all.data() + rowBytes * size_t(y))) return false;
      }
    }
    for (int y = 0; y < height; ++y) hand(y, all.data() + rowBytes * size_t(y));
  }
  return true;
}

QImage decodePngImage(const QByteArray& bytes, bool keepGrey, QSize fitInside, Qt::AspectRatioMode fit) {
  const std::optional<PngRowsHeader> header = pngRowsHeader(bytes);
  if (!header) return {};
  const bool grey = keepGrey && header->grey && !header->alpha;
  const QImage::Format format = grey ? QImage::Format_Grayscale8 : header->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const int channels = grey ? 1 : 4;
  const QSize size = header->size;
  const QSize out = fitInside.isEmpty() ? size : size.scaled(fitInside, fit).expandedTo(QSize(1, 1)).boundedTo(size);
  QImage image(out, format);
  if (image.isNull()) return {};
  bool ok = false;
  if (out == size) {
    ok = readPngRows(bytes, PngRowLayout::qrgb, keepGrey, [&](int y, const uchar* row, const uchar*) {
      std::memcpy(image.scanLine(y), row, size_t(size.width()) * channels);
    });
  } else {
    // Each output pixel is the mean of the input pixels whose box it covers.
    std::vector<int> column(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x) column[size_t(x)] = int(qint64(x) * out.width() / size.width());
    std::vector<quint64> sums(size_t(out.width()) * channels);
    std::vector<quint32> counts(size_t(out.width()));
    int outRow = 0;
    const auto flush = [&] {
      uchar* line = image.scanLine(outRow);
      for (int ox = 0; ox < out.width(); ++ox) {
        const quint64 n = std::max<quint32>(1, counts[size_t(ox)]);
        for (int c = 0; c < channels; ++c) {
          line[size_t(ox) * channels + c] = uchar((sums[size_t(ox) * channels + c] + n / 2) / n);
        }
      }
      std::fill(sums.begin(), sums.end(), 0);
      std::fill(counts.begin(), counts.end(), 0);
    };
    ok = readPngRows(bytes, PngRowLayout::qrgb, keepGrey, [&](int y, const uchar* row, const uchar*) {
      const int target = int(qint64(y) * out.height() / size.height());
      if (target != outRow) {
        flush();
        outRow = target;
      }
      for (int x = 0; x < size.width(); ++x) {
        const size_t ox = size_t(column[size_t(x)]);
        for (int c = 0; c < channels; ++c) sums[ox * channels + c] += row[size_t(x) * channels + c];
        ++counts[ox];
      }
    });
    if (ok) flush();
  }
  return ok ? image : QImage();
}

}  // namespace core::file
