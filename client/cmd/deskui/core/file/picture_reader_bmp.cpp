// BMP by a reader of ours (the format has no library of its own): one pass over the header gives
// the size that is admitted and the buffer that is filled, so no second reading can differ. Every
// number of the header is taken in 64 bits and bounded before it is used as an offset or a size.
// Rows are read from the source one at a time, top row first, and reduced as they come where a
// smaller picture is asked for; a run-length coded picture is read through from its start.

#include "core/file/picture_reader.h"

#include "core/file/picture_rows.h"

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace core::file::picture_readers {

namespace {

// The file header, the longest info header and the masks after a short one.
constexpr qint64 kBmpHeadBytes = 14 + 124 + 16;

struct BmpLayout {
  qint64 width = 0;
  qint64 height = 0;  // positive
  bool topDown = false;
  int bits = 0;
  quint32 coding = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 and 6 bit fields
  qint64 dataStart = 0;
  qint64 paletteStart = 0;
  int paletteEntries = 0;
  int paletteEntryBytes = 4;
  quint32 masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

quint32 le(const uchar* d, qint64 at, int width) {
  quint32 v = 0;
  for (int i = 0; i < width; ++i) v |= quint32(d[at + i]) << (8 * i);
  return v;
}

std::optional<BmpLayout> bmpLayout(const uchar* d, qint64 n) {
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
  BmpLayout b;
  b.dataStart = le(d, 10, 4);
  const qint64 headerSize = le(d, 14, 4);
  if (headerSize == 12) {
    b.width = le(d, 18, 2);
    b.height = le(d, 20, 2);
    b.bits = int(le(d, 24, 2));
    b.paletteEntryBytes = 3;
  } else if (headerSize >= 40 && n >= 54) {
    b.width = qint32(le(d, 18, 4));
    const qint64 height = qint32(le(d, 22, 4));
    b.topDown = height < 0;
    b.height = height < 0 ? -height : height;  // in 64 bits: INT_MIN turns positive
    b.bits = int(le(d, 28, 2));
    b.coding = le(d, 30, 4);
    const qint64 used = le(d, 46, 4);
    if (b.bits <= 8) b.paletteEntries = int(used > 0 && used < (qint64(1) << b.bits) ? used : (qint64(1) << b.bits));
  } else {
    return std::nullopt;
  }
  qint64 after = 14 + headerSize;
  if (b.coding == 3 || b.coding == 6) {
    const int count = b.coding == 6 || headerSize >= 56 ? 4 : 3;
    // Masks inside a longer header, or right after a 40-byte one.
    if (n < 54 + 4 * count) return std::nullopt;
    for (int i = 0; i < count; ++i) b.masks[i] = le(d, 54 + 4 * i, 4);
    if (headerSize == 40) after += 4 * count;
  } else if (b.bits == 16) {
    b.masks[0] = 0x7C00;
    b.masks[1] = 0x03E0;
    b.masks[2] = 0x001F;
  } else if (b.bits == 32) {
    b.masks[0] = 0x00FF0000;
    b.masks[1] = 0x0000FF00;
    b.masks[2] = 0x000000FF;
  }
  if (headerSize == 12 && b.bits <= 8) b.paletteEntries = 1 << b.bits;
  b.paletteStart = after;
  const bool known = (b.coding == 0 && (b.bits == 1 || b.bits == 4 || b.bits == 8 || b.bits == 16 || b.bits == 24 || b.bits == 32)) ||
                     (b.coding == 1 && b.bits == 8) || (b.coding == 2 && b.bits == 4) ||
                     ((b.coding == 3 || b.coding == 6) && (b.bits == 16 || b.bits == 32));
  if (!known || b.width <= 0 || b.height <= 0 || b.width > 0x7FFFFFFF || b.height > 0x7FFFFFFF) return std::nullopt;
  if ((b.coding == 1 || b.coding == 2) && b.topDown) return std::nullopt;
  return b;
}

// A sample under a mask, scaled to 8 bits.
struct Channel {
  quint32 mask = 0;
  int shift = 0;
  quint32 top = 0;
  explicit Channel(quint32 m) : mask(m), shift(m ? std::countr_zero(m) : 0), top(m ? (m >> shift) : 0) {}
  [[nodiscard]] int of(quint32 pixel) const { return top == 0 ? 0 : int(((pixel & mask) >> shift) * 255u / top); }
};

}  // namespace

std::optional<PictureHeader> bmpHeader(const PictureSource& source) {
  const QByteArray head = source.read(0, kBmpHeadBytes);
  const auto layout = bmpLayout(reinterpret_cast<const uchar*>(head.constData()), head.size());
  if (!layout) return std::nullopt;
  PictureHeader header;
  header.canvas = QSize(int(layout->width), int(layout->height));
  // A palette's colours decode to 8-bit RGB, but a 1-bit picture stays one.
  header.alpha = layout->masks[3] != 0;
  header.bitsPerChannel = layout->bits == 1 ? 1 : 8;
  header.channels = layout->bits == 1 ? 1 : header.alpha ? 4 : 3;
  return header;
}

namespace {

// A run-length coded picture, read through from its start: into the whole canvas, or reduced as
// its runs come into a smaller picture (what no run paints is the first colour of the palette).
bool bmpRuns(const BmpLayout& b, const PictureSource& source, const QRgb* palette, QImage& image) {
  PictureWindow window(source);
  const bool four = b.coding == 2;
  const int width = int(b.width);
  const int height = int(b.height);
  std::optional<ReducingCanvas> reducing;
  if (image.size() != QSize(width, height)) {
    reducing.emplace(image, QSize(width, height), 4);
  } else {
    image.fill(palette[0]);
  }
  // The pixels painted one after another on one row, handed to the reduction together.
  std::vector<QRgb> segment;
  qint64 segmentX = 0;
  qint64 segmentY = -1;
  const auto flush = [&] {
    if (!segment.empty()) {
      reducing->add(int(height - 1 - segmentY), segmentX, 1, reinterpret_cast<const uchar*>(segment.data()),
                    qint64(segment.size()));
    }
    segment.clear();
  };
  qint64 i = b.dataStart;
  qint64 x = 0;
  qint64 y = 0;
  const auto put = [&](int index) {
    if (x < width && y < height) {
      if (!reducing) {
        reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - y)))[x] = palette[index];
      } else {
        if (segmentY != y || segmentX + qint64(segment.size()) != x || segment.size() >= 4096) {
          flush();
          segmentX = x;
          segmentY = y;
        }
        segment.push_back(palette[index]);
      }
    }
    ++x;
  };
  const auto done = [&](bool read) {
    if (reducing && read) {
      flush();
      reducing->finish(reinterpret_cast<const uchar*>(&palette[0]));
    }
    return read;
  };
  while (y < height) {
    const uchar* pair = window.span(i, 2);
    if (pair == nullptr) return done(false);
    const int count = pair[0];
    const int value = pair[1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      const uchar* delta = window.span(i, 2);
      if (delta == nullptr) return done(false);
      x += delta[0];
      y += delta[1];
      i += 2;
    } else {
      const qint64 bytesUsed = four ? (value + 1) / 2 : value;
      const uchar* run = window.span(i, bytesUsed);
      if (run == nullptr) return done(false);
      for (int k = 0; k < value; ++k) {
        const int byte = run[four ? k / 2 : k];
        put(four ? ((k & 1) ? byte & 0x0F : byte >> 4) : byte);
      }
      i += (bytesUsed + 1) / 2 * 2;
    }
  }
  return done(true);
}

}  // namespace

Decode bmpDecode(const PictureSource& source, const PictureReadRequest& request) {
  Decode out;
  const qint64 n = source.size();
  const QByteArray head = source.read(0, kBmpHeadBytes);
  const std::optional<BmpLayout> found = bmpLayout(reinterpret_cast<const uchar*>(head.constData()), head.size());
  if (!found) return out;
  const BmpLayout& b = *found;
  out.canvas = QSize(int(b.width), int(b.height));
  if (!request.admit(out.canvas)) return out;
  out.admitted = true;
  QRgb palette[256];
  std::fill(std::begin(palette), std::end(palette), qRgb(0, 0, 0));
  if (b.paletteEntries > 0) {
    if (b.paletteStart > n || (n - b.paletteStart) / b.paletteEntryBytes < b.paletteEntries) return out;
    const QByteArray entries = source.read(b.paletteStart, qint64(b.paletteEntries) * b.paletteEntryBytes);
    if (entries.size() != qsizetype(b.paletteEntries) * b.paletteEntryBytes) return out;
    for (int i = 0; i < b.paletteEntries; ++i) {
      const auto* e = reinterpret_cast<const uchar*>(entries.constData()) + qint64(i) * b.paletteEntryBytes;
      palette[i] = qRgb(e[2], e[1], e[0]);
    }
  }
  if (b.dataStart <= 0 || b.dataStart > n) return out;
  const bool alpha = b.masks[3] != 0;
  const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  if (b.coding == 1 || b.coding == 2) {
    QImage image(reducedSize(out.canvas, request.fitInside, request.fit), format);
    if (image.isNull() || !bmpRuns(b, source, palette, image)) return out;
    out.image = std::move(image);
    return out;
  }
  const qint64 stride = (b.width * b.bits + 31) / 32 * 4;
  if ((n - b.dataStart) / stride < b.height) return out;
  const int width = int(b.width);
  const int height = int(b.height);
  QImage image(reducedSize(out.canvas, request.fitInside, request.fit), request.luma ? QImage::Format_Grayscale8 : format);
  if (image.isNull()) return out;
  PictureRowSink sink(image, out.canvas, request.luma);
  const Channel red(b.masks[0]);
  const Channel green(b.masks[1]);
  const Channel blue(b.masks[2]);
  const Channel alphaChannel(b.masks[3]);
  std::vector<uchar> stored(static_cast<size_t>(stride));
  std::vector<QRgb> decoded(static_cast<size_t>(width));
  for (qint64 y = 0; y < height; ++y) {
    const qint64 fileRow = b.topDown ? y : height - 1 - y;
    if (source.read(b.dataStart + fileRow * stride, stored.data(), stride) != stride) return out;
    const uchar* row = stored.data();
    QRgb* target = decoded.data();
    for (qint64 x = 0; x < width; ++x) {
      switch (b.bits) {
        case 1:
          target[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1];
          break;
        case 4:
          target[x] = palette[(row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F];
          break;
        case 8:
          target[x] = palette[row[x]];
          break;
        case 24:
          target[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
          break;
        default: {
          const quint32 pixel = b.bits == 16 ? le(row, x * 2, 2) : le(row, x * 4, 4);
          target[x] = qRgba(red.of(pixel), green.of(pixel), blue.of(pixel), alpha ? alphaChannel.of(pixel) : 255);
          break;
        }
      }
    }
    sink.add(int(y), decoded.data());
  }
  sink.finish();
  out.image = std::move(image);
  return out;
}

}  // namespace core::file::picture_readers
