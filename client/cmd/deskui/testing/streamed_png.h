#pragma once

// Valid PNGs of any colour type, depth and size, written a row at a time through zlib, so that a
// test can make a picture of hundreds of megapixels without holding its pixels or asking the
// toolkit (whose own writer and reader are what the tests look at).

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <zlib.h>

#include <functional>
#include <vector>

namespace deskui_testing {

enum class PngColour : unsigned char { grey = 0, rgb = 2, palette = 3, greyAlpha = 4, rgba = 6 };

struct PngShape final {
  int width = 1;
  int height = 1;
  PngColour colour = PngColour::rgb;
  int depth = 8;  // bits a sample (an index for a palette)
  QByteArray transparency;  // the data of a tRNS chunk; none when empty

  [[nodiscard]] int channels() const {
    switch (colour) {
      case PngColour::grey:
      case PngColour::palette: return 1;
      case PngColour::greyAlpha: return 2;
      case PngColour::rgb: return 3;
      case PngColour::rgba: return 4;
    }
    return 1;
  }
  [[nodiscard]] qsizetype rowBytes() const { return (qsizetype(width) * channels() * depth + 7) / 8; }
};

namespace streamed_png_detail {

inline void be32(QByteArray& out, quint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

inline QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  be32(out, static_cast<quint32>(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  out.append(body);
  be32(out, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
  return out;
}

}  // namespace streamed_png_detail

// Writes the PNG to `sink` piece by piece: the pixels are a pattern that changes along and down the
// picture in steps of 64 (every palette index in use is in the palette). False when zlib fails.
inline bool writeStreamedPng(const PngShape& shape, const std::function<void(const QByteArray&)>& sink) {
  using namespace streamed_png_detail;
  sink(QByteArray("\x89PNG\r\n\x1a\n", 8));
  QByteArray header;
  be32(header, static_cast<quint32>(shape.width));
  be32(header, static_cast<quint32>(shape.height));
  header.append(static_cast<char>(shape.depth));
  header.append(static_cast<char>(shape.colour));
  header.append(QByteArray(3, '\0'));
  sink(chunk("IHDR", header));
  if (shape.colour == PngColour::palette) {
    QByteArray palette;
    for (int i = 0; i < (1 << shape.depth); ++i) {
      palette.append(static_cast<char>(i * 255 / ((1 << shape.depth) - 1)));
      palette.append(static_cast<char>(255 - i));
      palette.append(static_cast<char>(i * 37));
    }
    sink(chunk("PLTE", palette));
  }
  if (!shape.transparency.isEmpty()) sink(chunk("tRNS", shape.transparency));
  z_stream z{};
  // Run lengths only: the rows below repeat in bands, so that hundreds of megapixels take a second.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  const qsizetype stride = 1 + shape.rowBytes();
  std::vector<unsigned char> band(static_cast<size_t>(stride), 0);  // filter None
  std::vector<unsigned char> same(static_cast<size_t>(stride), 0);
  same[0] = 2;  // filter Up: the same as the row above
  std::vector<unsigned char> out(1 << 20);
  bool ok = true;
  const auto drain = [&](int flush) {
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) ok = false;
      const qsizetype produced = qsizetype(out.size()) - z.avail_out;
      if (produced > 0) sink(chunk("IDAT", QByteArray(reinterpret_cast<const char*>(out.data()), produced)));
    } while (ok && z.avail_out == 0);
  };
  for (int y = 0; ok && y < shape.height; ++y) {
    // A band's first row as it is, the others as the same as the row above.
    const bool first = y % 64 == 0;
    if (first) {
      for (qsizetype i = 1; i < stride; ++i) band[size_t(i)] = static_cast<unsigned char>((i / 64 + y / 64) * 29);
    }
    z.next_in = first ? band.data() : same.data();
    z.avail_in = static_cast<uInt>(stride);
    drain(Z_NO_FLUSH);
  }
  if (ok) drain(Z_FINISH);
  deflateEnd(&z);
  sink(chunk("IEND", {}));
  return ok;
}

inline QByteArray streamedPng(const PngShape& shape) {
  QByteArray bytes;
  if (!writeStreamedPng(shape, [&bytes](const QByteArray& piece) { bytes.append(piece); })) return {};
  return bytes;
}

// The picture as an interlaced (Adam7) 8-bit RGBA PNG, each pass's rows unfiltered.
inline QByteArray interlacedPng(const QImage& picture) {
  using namespace streamed_png_detail;
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  QByteArray header;
  be32(header, static_cast<quint32>(image.width()));
  be32(header, static_cast<quint32>(image.height()));
  header.append(QByteArray::fromHex("0806000001"));
  QByteArray raw;
  static constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& pass : kPass) {
    if (pass[0] >= image.width() || pass[1] >= image.height()) continue;
    for (int y = pass[1]; y < image.height(); y += pass[3]) {
      raw.append('\0');
      for (int x = pass[0]; x < image.width(); x += pass[2]) {
        const QRgb p = image.pixel(x, y);
        raw.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p))).append(char(qAlpha(p)));
      }
    }
  }
  QByteArray packed(static_cast<qsizetype>(compressBound(static_cast<uLong>(raw.size()))), '\0');
  uLongf size = static_cast<uLongf>(packed.size());
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
               static_cast<uLong>(raw.size())) != Z_OK) {
    return {};
  }
  packed.truncate(static_cast<qsizetype>(size));
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

inline bool writeStreamedPngFile(const PngShape& shape, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  bool written = true;
  const bool encoded = writeStreamedPng(shape, [&](const QByteArray& piece) {
    written = written && file.write(piece) == piece.size();
  });
  return encoded && written && file.flush();
}

// The toolkit's own limit on decoded pictures (128 MB in Qt 6.4) while it lives, whatever other code
// of the process raised it to: a reader under test that needs more must raise it itself.
class ToolkitImageLimit final {
 public:
  ToolkitImageLimit() : before_(QImageReader::allocationLimit()) { QImageReader::setAllocationLimit(128); }
  ~ToolkitImageLimit() { QImageReader::setAllocationLimit(before_); }
  ToolkitImageLimit(const ToolkitImageLimit&) = delete;
  ToolkitImageLimit& operator=(const ToolkitImageLimit&) = delete;

 private:
  int before_;
};

}  // namespace deskui_testing
