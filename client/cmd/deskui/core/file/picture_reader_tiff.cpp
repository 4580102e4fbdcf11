// TIFF by libtiff: the first directory as libtiff reads it (a tag named twice counts as libtiff
// takes it, not as a second reading of the bytes would), decoded by libtiff's RGBA reader into a
// buffer of that size, top row first. A file is read through libtiff's client procedures, a strip
// or tile at a time, never mapped or held whole.

#include "core/file/picture_reader.h"

#include <algorithm>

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
  char why[1024];
  if (TIFFRGBAImageOK(reader.get(), why) != 1) return out;
  const bool alpha = reader.extraSamples();
  // libtiff's reader hands premultiplied words; as bytes R, G, B, A.
  QImage image(out.canvas, alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
  if (image.isNull() || image.bytesPerLine() != qsizetype(out.canvas.width()) * 4) return out;
  if (TIFFReadRGBAImageOriented(reader.get(), uint32_t(out.canvas.width()), uint32_t(out.canvas.height()),
                                reinterpret_cast<uint32_t*>(image.bits()), ORIENTATION_TOPLEFT, 1) != 1) {
    return out;
  }
  image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  out.image = std::move(image);
  return out;
}

}  // namespace core::file::picture_readers
