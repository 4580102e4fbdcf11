#include "core/file/png_rows.h"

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
  if (n > source->size - source->at) png_error(png, "end of data");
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

// Admitted by the size png_read_info read, before png_read_update_info makes libpng's row buffers.
bool pngStart(PngReader& r, PngRowLayout layout, bool keepGrey, const PngRowsAdmit& admit, PngRowsHeader* header,
              int* passes, bool* stopped) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r.source, pngRead);
  // Any size libpng can read: the caller decides what it takes.
  png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(r.png, r.info);
  const png_uint_32 readWidth = png_get_image_width(r.png, r.info);
  const png_uint_32 readHeight = png_get_image_height(r.png, r.info);
  if (readWidth == 0 || readHeight == 0 || readWidth > 0x7FFFFFFF || readHeight > 0x7FFFFFFF) return false;
  if (!admit(QSize(int(readWidth), int(readHeight)))) {
    *stopped = true;
    return false;
  }
  const int colour = png_get_color_type(r.png, r.info);
  // A transparency chunk libpng dropped (a wrong length) is no transparency.
  const bool transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  const bool grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  header->depth = png_get_bit_depth(r.png, r.info);
  png_set_expand(r.png);
  png_set_scale_16(r.png);
  const bool luma = layout == PngRowLayout::luma;
  if (luma) {
    png_set_strip_alpha(r.png);
    if (!grey) png_set_rgb_to_gray_fixed(r.png, PNG_ERROR_ACTION_NONE, 29900, 58700);
  }
  const bool oneChannel = luma || (keepGrey && grey && !alpha);
  const bool keptAlpha = alpha && !luma;
  if (!oneChannel) {
    if (grey) png_set_gray_to_rgb(r.png);
    if (layout == PngRowLayout::qrgb) {
      png_set_bgr(r.png);
      if (!alpha) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    }
  }
  *passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  if (width != readWidth || height != readHeight) return false;
  const int channels = oneChannel ? 1 : layout == PngRowLayout::qrgb || keptAlpha ? 4 : 3;
  // What the rows will hold, as libpng says after its transformations: the only layout trusted.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || png_get_bit_depth(r.png, r.info) != 8 ||
      png_get_channels(r.png, r.info) != channels || png_get_rowbytes(r.png, r.info) != size_t(width) * size_t(channels) ||
      ((png_get_color_type(r.png, r.info) & PNG_COLOR_MASK_ALPHA) != 0) != keptAlpha) {
    return false;
  }
  header->size = QSize(int(width), int(height));
  header->grey = oneChannel;
  header->alpha = keptAlpha;
  return true;
}

bool pngRow(PngReader& r, uchar* row) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_row(r.png, row, nullptr);
  return true;
}

bool pngOpen(PngReader& r, const QByteArray& bytes) {
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatal, pngQuiet);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  r.source = {reinterpret_cast<const uchar*>(bytes.constData()), static_cast<size_t>(bytes.size()), 0};
  return true;
}

bool pngInfo(PngReader& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r.source, pngRead);
  png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(r.png, r.info);
  return true;
}

}  // namespace

std::optional<QSize> pngSize(const QByteArray& bytes) {
  PngReader r;
  if (!pngOpen(r, bytes)) return std::nullopt;
  (void)pngInfo(r);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  return QSize(int(width), int(height));
}

PngRowsRead readPngRows(const QByteArray& bytes, PngRowLayout layout, bool keepGrey, const PngRowsAdmit& admit,
                        const PngRowsStart& start, const PngRowSink& sink) {
  PngReader r;
  PngRowsHeader header;
  int passes = 1;
  bool stopped = false;
  if (!pngOpen(r, bytes) || !pngStart(r, layout, keepGrey, admit, &header, &passes, &stopped)) {
    return stopped ? PngRowsRead::stopped : PngRowsRead::refused;
  }
  if (!start(header)) return PngRowsRead::stopped;
  const size_t width = size_t(header.size.width());
  const int height = header.size.height();
  const size_t rowBytes = png_get_rowbytes(r.png, r.info);
  // The rgb layout with alpha comes from libpng as RGBA and is split here.
  const bool split = layout == PngRowLayout::rgb && header.alpha;
  std::vector<uchar> samples(split ? width * 3 : 0);
  std::vector<uchar> alphas(split ? width : 0);
  const auto hand = [&](int y, const uchar* row) {
    if (!split) {
      sink(y, row, nullptr);
      return;
    }
    for (size_t x = 0; x < width; ++x) {
      std::memcpy(&samples[x * 3], row + x * 4, 3);
      alphas[x] = row[x * 4 + 3];
    }
    sink(y, samples.data(), alphas.data());
  };
  if (passes == 1) {
    std::vector<uchar> row(rowBytes);
    for (int y = 0; y < height; ++y) {
      if (!pngRow(r, row.data())) return PngRowsRead::refused;
      hand(y, row.data());
    }
  } else {
    std::vector<uchar> all(rowBytes * size_t(height));
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < height; ++y) {
        if (!pngRow(r, all.data() + rowBytes * size_t(y))) return PngRowsRead::refused;
      }
    }
    for (int y = 0; y < height; ++y) hand(y, all.data() + rowBytes * size_t(y));
  }
  return PngRowsRead::read;
}

PngDecode decodePng(const QByteArray& bytes, bool keepGrey, const std::function<bool(QSize)>& admit, QSize fitInside,
                    Qt::AspectRatioMode fit, bool luma) {
  PngDecode decode;
  QImage& image = decode.image;
  QSize size;
  QSize out;
  int channels = 4;
  // Reduction state, made once the size is known.
  std::vector<int> column;
  std::vector<quint64> sums;
  std::vector<quint32> counts;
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
  const auto admitted = [&](QSize read) {
    decode.size = read;
    decode.stopped = !admit(read);
    return !decode.stopped;
  };
  const auto start = [&](const PngRowsHeader& header) {
    size = header.size;
    channels = header.grey ? 1 : 4;
    const QImage::Format format =
        header.grey ? QImage::Format_Grayscale8 : header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    out = fitInside.isEmpty() ? size : size.scaled(fitInside, fit).expandedTo(QSize(1, 1)).boundedTo(size);
    image = QImage(out, format);
    if (image.isNull()) return false;
    if (out != size) {
      column.resize(size_t(size.width()));
      for (int x = 0; x < size.width(); ++x) column[size_t(x)] = int(qint64(x) * out.width() / size.width());
      sums.assign(size_t(out.width()) * channels, 0);
      counts.assign(size_t(out.width()), 0);
    }
    return true;
  };
  const auto sink = [&](int y, const uchar* row, const uchar*) {
    if (out == size) {
      std::memcpy(image.scanLine(y), row, size_t(size.width()) * channels);
      return;
    }
    // Each output pixel is the mean of the input pixels whose box it covers.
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
  };
  const PngRowsRead read =
      readPngRows(bytes, luma ? PngRowLayout::luma : PngRowLayout::qrgb, keepGrey, admitted, start, sink);
  if (read == PngRowsRead::read && out != size) flush();
  if (read != PngRowsRead::read) image = QImage();
  return decode;
}

}  // namespace core::file
