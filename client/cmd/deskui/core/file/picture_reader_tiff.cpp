// TIFF by libtiff: the first directory as libtiff reads it (a tag named twice counts as libtiff
// takes it, not as a second reading of the bytes would). The common shapes are decoded here a
// piece of a strip at a time; the rest by libtiff's RGBA reader a band of strips or tiles at a
// time, within the memory bound. Rows are reduced as they come where a smaller picture is asked
// for. A file is read through libtiff's client procedures, never mapped or held whole.

#include "core/file/picture_reader.h"

#include "core/file/picture_memory.h"
#include "core/file/picture_reader_tiff_strips.h"
#include "core/file/picture_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace core::file::picture_readers {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "libtiff's ABGR words are R, G, B, A bytes");

struct TiffSource {
  const PictureSource* source = nullptr;
  toff_t size = 0;
  toff_t at = 0;
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t n) {
  auto* from = static_cast<TiffSource*>(handle);
  if (n <= 0 || from->at >= from->size) return 0;
  const toff_t wanted = std::min<toff_t>(toff_t(n), from->size - from->at);
  const qint64 count = from->source->read(qint64(from->at), out, qint64(wanted));
  from->at += toff_t(count);
  return tmsize_t(count);
}
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = source->at;
  if (whence == SEEK_END) base = source->size;
  if (offset > ~toff_t(0) - base) return toff_t(-1);
  source->at = base + offset;
  return source->at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
// Bytes in memory are handed over as they are; a file is read, not mapped.
int tiffMap(thandle_t handle, void** base, toff_t* size) {
  auto* from = static_cast<TiffSource*>(handle);
  const uchar* memory = from->source->memory();
  if (memory == nullptr) return 0;
  *base = const_cast<uchar*>(memory);
  *size = from->size;
  return 1;
}
void tiffUnmap(thandle_t, void*, toff_t) {}
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TiffReader final {
 public:
  explicit TiffReader(const PictureSource& source) : source_{&source, toff_t(source.size()), 0} {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    // No one allocation of libtiff's past what a decode may hold beside its output.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(pictureLibraryMemory(0)));
    tiff_ = TIFFClientOpenExt("picture", "r", &source_, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                              tiffUnmap, options);
    TIFFOpenOptionsFree(options);
  }
  ~TiffReader() {
    if (tiff_) TIFFClose(tiff_);
  }
  TiffReader(const TiffReader&) = delete;
  TiffReader& operator=(const TiffReader&) = delete;
  [[nodiscard]] TIFF* get() const { return tiff_; }

  [[nodiscard]] std::optional<QSize> size() const {
    uint32_t width = 0;
    uint32_t height = 0;
    if (tiff_ == nullptr || TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height) != 1 || !checkedArea(width, height, qint64(1) << 62) ||
        width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
      return std::nullopt;
    }
    return QSize(int(width), int(height));
  }

  // Samples beyond the colour ones, which libtiff's RGBA reader takes as alpha.
  [[nodiscard]] bool extraSamples() const {
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    return TIFFGetFieldDefaulted(tiff_, TIFFTAG_EXTRASAMPLES, &extra, &kinds) == 1 && extra > 0;
  }

 private:
  TiffSource source_;
  TIFF* tiff_ = nullptr;
};


// What the streamed reader takes, read from the directory; none for any other shape.
struct StreamedLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  int bits = 8;
  int samples = 1;
  bool grey = true;
  bool whiteIsZero = false;
  int alpha = 0;  // 0 none, EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA
  uint16_t compression = COMPRESSION_NONE;
  bool differencing = false;
  bool bigEndian = false;
  uint32_t rowsPerStrip = 0;
};

std::optional<StreamedLayout> streamedLayout(TIFF* tiff) {
  StreamedLayout l;
  uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, fill = 0, orientation = 0, format = 0, predictor = 0;
  if (TIFFIsTiled(tiff) || TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width) != 1 ||
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height) != 1 || TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) != 1 || TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fill) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression) != 1 ||
      TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &l.rowsPerStrip) != 1) {
    return std::nullopt;
  }
  if ((bits != 8 && bits != 16) || planar != PLANARCONFIG_CONTIG || fill != FILLORDER_MSB2LSB ||
      orientation != ORIENTATION_TOPLEFT || format != SAMPLEFORMAT_UINT || l.width == 0 || l.height == 0) {
    return std::nullopt;
  }
  const uint16_t c = l.compression;
  if (c != COMPRESSION_NONE && c != COMPRESSION_PACKBITS && c != COMPRESSION_LZW && c != COMPRESSION_ADOBE_DEFLATE &&
      c != COMPRESSION_DEFLATE) {
    return std::nullopt;
  }
  if (c == COMPRESSION_LZW || c == COMPRESSION_ADOBE_DEFLATE || c == COMPRESSION_DEFLATE) {
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &predictor) != 1 || (predictor != 1 && predictor != 2)) return std::nullopt;
    l.differencing = predictor == 2;
  }
  uint16_t extra = 0;
  uint16_t* kinds = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
  if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
    l.grey = true;
    l.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    if (samples != 1 && samples != 2) return std::nullopt;
  } else if (photometric == PHOTOMETRIC_RGB) {
    l.grey = false;
    if (samples != 3 && samples != 4) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const int colours = l.grey ? 1 : 3;
  if (samples != colours + extra || (extra > 0 && kinds == nullptr)) return std::nullopt;
  if (extra == 1) {
    // As libtiff's RGBA reader takes the extra sample: an unspecified one beside RGB as associated.
    if (kinds[0] == EXTRASAMPLE_UNSPECIFIED) l.alpha = samples > 3 ? EXTRASAMPLE_ASSOCALPHA : 0;
    else l.alpha = kinds[0];
  }
  l.bits = bits;
  l.samples = samples;
  l.bigEndian = TIFFIsBigEndian(tiff) != 0;
  if (l.rowsPerStrip == 0 || l.rowsPerStrip > l.height) l.rowsPerStrip = l.height;
  return l;
}

// libtiff's RGBA words (R, G, B, A bytes, premultiplied) as QRgb with straight alpha, by the
// toolkit's own conversion, as this reader took libtiff's whole raster before.
void straightRow(const uchar* words, qint64 width, bool alpha, QRgb* out) {
  if (!alpha) {
    for (qint64 x = 0; x < width; ++x) out[x] = qRgb(words[4 * x], words[4 * x + 1], words[4 * x + 2]);
    return;
  }
  const QImage row(words, int(width), 1, QImage::Format_RGBA8888_Premultiplied);
  const QImage straight = row.convertToFormat(QImage::Format_ARGB32);
  std::memcpy(out, straight.constScanLine(0), size_t(width) * 4);
}

// A row of samples as libtiff's RGBA reader gives it: 16-bit colours to 8 by (v + 128) / 257, 16-bit
// grey by its high byte, white-is-zero inverted, unassociated colours premultiplied (grey is
// handed as it is stored).
class StreamedRow final {
 public:
  explicit StreamedRow(const StreamedLayout& layout) : l_(layout) {}
  void undifference(uchar* row) const {
    if (!l_.differencing) return;
    const qint64 n = qint64(l_.width) * l_.samples;
    if (l_.bits == 8) {
      for (qint64 i = l_.samples; i < n; ++i) row[i] = uchar(row[i] + row[i - l_.samples]);
      return;
    }
    for (qint64 i = l_.samples; i < n; ++i) {
      const quint16 v = quint16(sample(row, i) + sample(row, i - l_.samples));
      put(row, i, v);
    }
  }
  void toWords(const uchar* row, uchar* words) const {
    const int s = l_.samples;
    for (qint64 x = 0; x < qint64(l_.width); ++x) {
      const qint64 at = x * s;
      int r = l_.grey ? grey(row, at) : eight(row, at);
      int g = l_.grey ? r : eight(row, at + 1);
      int b = l_.grey ? r : eight(row, at + 2);
      if (l_.whiteIsZero) r = g = b = 255 - r;
      int a = 255;
      if (l_.alpha != 0) {
        a = eight(row, at + s - 1);
        if (l_.alpha == EXTRASAMPLE_UNASSALPHA && !l_.grey) {
          r = (r * a + 127) / 255;
          g = (g * a + 127) / 255;
          b = (b * a + 127) / 255;
        }
      }
      uchar* w = words + 4 * x;
      w[0] = uchar(r);
      w[1] = uchar(g);
      w[2] = uchar(b);
      w[3] = uchar(a);
    }
  }

 private:
  [[nodiscard]] quint16 sample(const uchar* row, qint64 i) const {
    return l_.bigEndian ? quint16((row[2 * i] << 8) | row[2 * i + 1]) : quint16(row[2 * i] | (row[2 * i + 1] << 8));
  }
  void put(uchar* row, qint64 i, quint16 v) const {
    row[2 * i + (l_.bigEndian ? 0 : 1)] = uchar(v >> 8);
    row[2 * i + (l_.bigEndian ? 1 : 0)] = uchar(v & 0xFF);
  }
  [[nodiscard]] int eight(const uchar* row, qint64 i) const { return l_.bits == 8 ? row[i] : (sample(row, i) + 128) / 257; }
  [[nodiscard]] int grey(const uchar* row, qint64 i) const { return l_.bits == 8 ? row[i] : sample(row, i) >> 8; }
  const StreamedLayout& l_;
};

// Every strip decoded a row at a time into the sink; false when a strip is damaged or short.
bool streamedRows(TIFF* tiff, const PictureSource& source, const StreamedLayout& l, PictureRowSink& sink) {
  const qint64 rowBytes = qint64(l.width) * l.samples * (l.bits / 8);
  std::vector<uchar> row(static_cast<size_t>(rowBytes));
  std::vector<uchar> words(size_t(l.width) * 4);
  std::vector<QRgb> rgb(l.width);
  const StreamedRow convert(l);
  const uint32_t strips = TIFFNumberOfStrips(tiff);
  uint32_t y = 0;
  for (uint32_t strip = 0; y < l.height; ++strip) {
    if (strip >= strips) return false;
    const qint64 at = qint64(TIFFGetStrileOffset(tiff, strip));
    const qint64 count = qint64(TIFFGetStrileByteCount(tiff, strip));
    if (at <= 0 || count <= 0 || at > source.size() || count > source.size() - at) return false;
    StripBytes bytes(source, at, count);
    const std::unique_ptr<StripDecoder> decoder = stripDecoder(l.compression, bytes);
    const uint32_t rows = std::min(l.rowsPerStrip, l.height - y);
    for (uint32_t k = 0; k < rows; ++k, ++y) {
      if (!decoder->read(row.data(), rowBytes)) return false;
      convert.undifference(row.data());
      convert.toWords(row.data(), words.data());
      straightRow(words.data(), l.width, l.alpha != 0, rgb.data());
      sink.add(int(y), rgb.data());
    }
  }
  return true;
}

// What libtiff's RGBA reader holds for one band of rows beside the band itself: the strip or tile
// decoded, and raw as the file gives it.
qint64 libtiffBandBytes(TIFF* tiff) {
  qint64 largest = 0;
  const uint32_t count = TIFFNumberOfStrips(tiff);
  for (uint32_t k = 0; k < count; ++k) largest = std::max<qint64>(largest, qint64(TIFFGetStrileByteCount(tiff, k)));
  const qint64 decoded = TIFFIsTiled(tiff) ? qint64(TIFFTileSize64(tiff)) : qint64(TIFFStripSize64(tiff));
  return largest + decoded;
}

// libtiff's RGBA reader, a band of strips or tiles at a time: the band's rows, top to bottom,
// straight alpha. A picture not stored top row first is read in one band.
bool libtiffRows(TIFF* tiff, QSize size, bool alpha, PictureRowSink& sink, qint64 bandRows) {
  char why[1024];
  TIFFRGBAImage image{};
  if (TIFFRGBAImageBegin(&image, tiff, 1, why) != 1) return false;
  const struct End {
    TIFFRGBAImage* image;
    ~End() { TIFFRGBAImageEnd(image); }
  } end{&image};
  image.req_orientation = ORIENTATION_TOPLEFT;
  const qint64 width = size.width();
  std::vector<uint32_t> band(static_cast<size_t>(width * bandRows));
  std::vector<QRgb> rgb(static_cast<size_t>(width));
  for (qint64 y = 0; y < size.height(); y += bandRows) {
    const qint64 rows = std::min<qint64>(bandRows, size.height() - y);
    image.row_offset = int(y);
    image.col_offset = 0;
    if (TIFFRGBAImageGet(&image, band.data(), uint32_t(width), uint32_t(rows)) != 1) return false;
    // Asked for top-left first, the raster comes top row first.
    for (qint64 k = 0; k < rows; ++k) {
      const auto* words = reinterpret_cast<const uchar*>(band.data() + size_t(k * width));
      straightRow(words, width, alpha, rgb.data());
      sink.add(int(y + k), rgb.data());
    }
  }
  return true;
}

}  // namespace

std::optional<PictureHeader> tiffHeader(const PictureSource& source) {
  const TiffReader reader(source);
  const std::optional<QSize> size = reader.size();
  if (!size) return std::nullopt;
  PictureHeader header;
  header.canvas = *size;
  header.alpha = reader.extraSamples();
  header.channels = header.alpha ? 4 : 3;
  return header;
}

Decode tiffDecode(const PictureSource& source, const PictureReadRequest& request) {
  Decode out;
  const TiffReader reader(source);
  const std::optional<QSize> size = reader.size();
  if (!size) return out;
  out.canvas = *size;
  if (!request.admit(out.canvas)) return out;
  out.admitted = true;
  const bool alpha = reader.extraSamples();
  const QSize target = reducedSize(out.canvas, request.fitInside, request.fit);
  const qint64 outputBytes = qint64(target.width()) * target.height() * 4;
  const std::optional<StreamedLayout> streamed = streamedLayout(reader.get());
  qint64 bandRows = 0;
  if (streamed) {
    // A row of samples, its words and its colours: a picture of one very long row holds them too.
    const qint64 width = out.canvas.width();
    out.memory = pictureMemoryNeed(outputBytes, width * (qint64(streamed->samples) * (streamed->bits / 8) + 8));
    if (out.memory.refused()) return out;
  } else {
    uint32_t rows = 0;
    const bool tiled = TIFFIsTiled(reader.get());
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(reader.get(), TIFFTAG_ORIENTATION, &orientation);
    if (tiled ? TIFFGetField(reader.get(), TIFFTAG_TILELENGTH, &rows) != 1
              : TIFFGetFieldDefaulted(reader.get(), TIFFTAG_ROWSPERSTRIP, &rows) != 1) {
      return out;
    }
    bandRows = orientation == ORIENTATION_TOPLEFT && rows > 0 ? std::min<qint64>(rows, out.canvas.height()) : out.canvas.height();
    // libtiff reads a strip or tile whole: a picture whose band passes the bound is refused
    // before libtiff is asked for it.
    out.memory = pictureMemoryNeed(outputBytes, libtiffBandBytes(reader.get()) + bandRows * out.canvas.width() * 8);
    if (out.memory.refused()) return out;
  }
  QImage image(target, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return out;
  PictureRowSink sink(image, out.canvas, false);
  const bool read = streamed ? streamedRows(reader.get(), source, *streamed, sink)
                             : libtiffRows(reader.get(), out.canvas, alpha, sink, bandRows);
  if (!read) return out;
  sink.finish();
  out.image = std::move(image);
  return out;
}

}  // namespace core::file::picture_readers
