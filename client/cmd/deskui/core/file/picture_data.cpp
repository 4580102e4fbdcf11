#include "core/file/picture_data.h"

#include "core/file/jpeg_source.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_local.h"
#include "core/file/picture_reader.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <zlib.h>

namespace core::file {

namespace {

using Bytes = const unsigned char*;

quint32 extentBe32(Bytes at) {
  return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}
quint32 extentLe32(Bytes at) {
  return quint32(at[0]) | (quint32(at[1]) << 8) | (quint32(at[2]) << 16) | (quint32(at[3]) << 24);
}
quint32 extentLe16(Bytes at) { return quint32(at[0]) | (quint32(at[1]) << 8); }

// One byte of the source, or -1 past its end.
int byteAt(PictureWindow& w, qint64 at) {
  const uchar* b = w.span(at, 1);
  return b != nullptr ? *b : -1;
}

// Marker segments by their lengths; a scan's entropy-coded data runs to the next marker that is
// neither a stuffed 0xFF nor a restart marker.
bool jpegWhole(PictureWindow& w) {
  const qint64 n = w.size();
  const uchar* soi = w.span(0, 4);
  if (soi == nullptr || soi[0] != 0xFF || soi[1] != 0xD8) {
    return false;
  }
  qint64 i = 2;
  while (i < n) {
    const int stray = byteAt(w, i);
    if (stray < 0) return false;  // the file ended before its size
    if (stray != 0xFF) {
      ++i;  // stray bytes between segments, which decoders pass over
      continue;
    }
    while (i < n && byteAt(w, i) == 0xFF) {
      ++i;
    }
    if (i >= n) {
      return false;
    }
    const int marker = byteAt(w, i++);
    if (marker == 0xD9) {
      return true;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      continue;  // no length of their own
    }
    const uchar* size = w.span(i, 2);
    if (size == nullptr) {
      return false;
    }
    const qint64 length = (qint64(size[0]) << 8) | size[1];
    if (length < 2 || i + length > n) {
      return false;
    }
    i += length;
    if (marker != 0xDA) {
      continue;
    }
    for (;;) {
      qint64 count = 0;
      const uchar* run = w.some(i, n - i, &count);
      if (run == nullptr) {
        return false;
      }
      const void* found = std::memchr(run, 0xFF, static_cast<size_t>(count));
      if (found == nullptr) {
        i += count;
        continue;
      }
      i += static_cast<Bytes>(found) - run;
      if (i + 1 >= n) {
        return false;
      }
      const int next = byteAt(w, i + 1);
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        i += 2;
        continue;
      }
      if (next == 0xFF) {
        ++i;
        continue;
      }
      break;  // the next segment
    }
  }
  return false;
}

// libjpeg reports fatal errors by longjmp and missing data as warnings; each call below sets its
// jump point in a frame that holds only plain data.
struct JpegListener {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  bool missingData = false;
};

void jpegFatal(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegListener*>(info->err)->jump, 1); }

void jpegMessage(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
    reinterpret_cast<JpegListener*>(info->err)->missingData = true;
  }
}

void jpegQuiet(j_common_ptr) {}

// libjpeg keeps a picture of many scans (progressive, or components in scans of their own) as
// whole-image coefficients whatever the scale: the check decodes one only while they stay this
// small, a sixth of the memory bound (a progressive photo of about 90 megapixels, 45 at full
// colour); a larger one is judged by its markers alone, and its decoders, which hold those
// coefficients within the memory bound, read its data.
constexpr qint64 kCheckCoefficientBytes = qint64(256) << 20;

// Header read and decoding set up for the cheapest pass that still reads every scan's data: an
// eighth of the size, the fast transform, grey where the picture allows it.
bool jpegStart(jpeg_decompress_struct* info, JpegListener* listener, const PictureSource& source) {
  if (setjmp(listener->jump)) {
    return false;
  }
  jpeg_create_decompress(info);
  readJpegFrom(info, source);
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK ||
      static_cast<qint64>(info->image_width) * info->image_height > kMaxPicturePixels ||
      jpegCoefficientBytes(info) > kCheckCoefficientBytes) {
    return false;
  }
  limitJpegMemory(info, kCheckCoefficientBytes + (qint64(16) << 20));
  info->scale_num = 1;
  info->scale_denom = 8;
  info->dct_method = JDCT_IFAST;
  info->do_fancy_upsampling = FALSE;
  info->do_block_smoothing = FALSE;
  if (info->jpeg_color_space == JCS_YCbCr || info->jpeg_color_space == JCS_GRAYSCALE) {
    info->out_color_space = JCS_GRAYSCALE;
  }
  jpeg_start_decompress(info);
  return true;
}

bool jpegReadAll(jpeg_decompress_struct* info, JpegListener* listener, JSAMPROW row) {
  if (setjmp(listener->jump)) {
    return false;
  }
  while (info->output_scanline < info->output_height) {
    if (jpeg_read_scanlines(info, &row, 1) != 1) {
      return false;
    }
  }
  jpeg_finish_decompress(info);
  return true;
}

// A fatal error is no sign of missing data: the decoders that take the picture in refuse it then.
bool jpegDecodesWhole(const PictureSource& source) {
  JpegListener listener;
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&listener.manager);
  listener.manager.error_exit = jpegFatal;
  listener.manager.emit_message = jpegMessage;
  listener.manager.output_message = jpegQuiet;
  if (jpegStart(&info, &listener, source)) {
    std::vector<JSAMPLE> row(static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components));
    (void)jpegReadAll(&info, &listener, row.data());
  }
  jpeg_destroy_decompress(&info);  // also after a failed creation: the struct starts zeroed
  return !listener.missingData;
}

// The bytes the image data inflates to at most: every pass of an interlaced picture starts its
// rows with a filter byte, so its rows are counted once per pass, which bounds them all.
qint64 pngRawBound(Bytes ihdr) {
  const qint64 width = extentBe32(ihdr);
  const qint64 height = extentBe32(ihdr + 4);
  const int depth = ihdr[8];
  const int colour = ihdr[9];
  const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  const qint64 row = (width * channels * depth + 7) / 8 + 1;
  // Called within the pixel cap only; saturated all the same, never wrapped.
  qint64 bound = 0;
  if (__builtin_mul_overflow(row, height, &bound) || __builtin_mul_overflow(bound, ihdr[12] != 0 ? 8 : 1, &bound)) {
    return std::numeric_limits<qint64>::max();
  }
  return bound;
}

// The image data is one zlib stream across the IDAT chunks; a file cut at a chunk boundary and
// given an IEND keeps its chunks whole but ends that stream early. It is inflated into a small
// buffer that is thrown away, so memory stays fixed whatever the picture's size. A stream the
// inflater refuses (a damaged byte) is not whole either: its rows stop where the damage is.
class PngDataStream final {
 public:
  explicit PngDataStream(qint64 rawBound) : rawBound_(rawBound) {
    ended_ = inflateInit(&stream_) != Z_OK;
    ready_ = !ended_;
  }
  ~PngDataStream() {
    if (ready_) inflateEnd(&stream_);
  }
  PngDataStream(const PngDataStream&) = delete;
  PngDataStream& operator=(const PngDataStream&) = delete;

  void feed(Bytes data, qint64 size) {
    seen_ = true;
    stream_.next_in = const_cast<unsigned char*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    while (!ended_ && stream_.avail_in > 0) {
      stream_.next_out = sink_;
      stream_.avail_out = sizeof sink_;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR) {
        ended_ = true;
        damaged_ = true;
      } else if (status == Z_STREAM_END || static_cast<qint64>(stream_.total_out) > rawBound_) {
        // Ended, or more than any picture of this size holds: nothing is missing.
        ended_ = true;
      } else if (status == Z_BUF_ERROR && stream_.avail_out > 0) {
        break;
      }
    }
  }
  [[nodiscard]] bool whole() const { return seen_ && ended_ && !damaged_; }
  [[nodiscard]] bool ended() const { return ended_; }

 private:
  z_stream stream_{};
  qint64 rawBound_;
  bool ready_ = false;
  bool seen_ = false;
  bool ended_ = false;
  bool damaged_ = false;
  unsigned char sink_[16384];
};

bool pngWhole(PictureWindow& w) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const qint64 n = w.size();
  const uchar* signature = w.span(0, 8);
  if (signature == nullptr || std::memcmp(signature, kSignature, 8) != 0) {
    return false;
  }
  std::optional<PngDataStream> data;
  bool overCap = false;
  qint64 i = 8;
  while (i + 12 <= n) {
    const uchar* head = w.span(i, 8);
    if (head == nullptr) {
      return false;
    }
    const qint64 length = extentBe32(head);
    if (i + 12 + length > n) {
      return false;
    }
    char type[4];
    std::memcpy(type, head + 4, 4);
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && !data && !overCap) {
      const uchar* ihdr = w.span(i + 8, 13);
      if (ihdr == nullptr) {
        return false;
      }
      overCap = !picture_readers::checkedArea(extentBe32(ihdr), extentBe32(ihdr + 4), kMaxPicturePixels);
      if (!overCap) data.emplace(pngRawBound(ihdr));
    } else if (std::memcmp(type, "IDAT", 4) == 0 && data) {
      for (qint64 at = i + 8, left = length; left > 0 && !data->ended();) {
        qint64 count = 0;
        const uchar* piece = w.some(at, left, &count);
        if (piece == nullptr) return false;
        data->feed(piece, count);
        at += count;
        left -= count;
      }
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // A picture over the pixel cap is not inflated here (no decoder of App takes it in), nor one
      // without its header (the decoders refuse it).
      return !data || data->whole();
    }
    i += 12 + length;
  }
  return false;
}

// A missing trailer after a complete frame is tolerated (some writers leave it out); bytes that
// are no block at all are left to the decoder.
bool gifWhole(PictureWindow& w) {
  const qint64 n = w.size();
  const uchar* screen = w.span(0, 13);
  if (screen == nullptr) {
    return false;
  }
  const auto tableBytes = [](int packed) { return (packed & 0x80) != 0 ? 3 * (1 << ((packed & 7) + 1)) : 0; };
  qint64 i = 13 + tableBytes(screen[10]);
  const auto subBlocks = [&]() {
    for (;;) {
      if (i >= n) {
        return false;
      }
      const int size = byteAt(w, i++);
      if (size == 0) {
        return true;
      }
      if (size < 0) {
        return false;
      }
      if (i + size > n) {
        return false;
      }
      i += size;
    }
  };
  bool frame = false;
  for (;;) {
    if (i >= n) {
      return frame;
    }
    const int introducer = byteAt(w, i++);
    if (introducer == 0x3B) {
      return true;
    }
    if (introducer == 0x21) {
      if (i >= n) {
        return false;
      }
      ++i;  // the label
      if (!subBlocks()) {
        return false;
      }
    } else if (introducer == 0x2C) {
      if (i + 9 > n) {
        return false;
      }
      const int packed = byteAt(w, i + 8);
      i += 9 + tableBytes(packed);
      if (i + 1 > n) {
        return false;
      }
      ++i;  // the LZW minimum code size
      if (!subBlocks()) {
        return false;
      }
      frame = true;
    } else {
      return true;
    }
  }
}

bool bmpWhole(PictureWindow& w) {
  const qint64 n = w.size();
  const uchar* d = w.span(0, std::min<qint64>(n, 34));
  if (n < 26 || d == nullptr || d[0] != 'B' || d[1] != 'M') {
    return false;
  }
  const qint64 dataStart = extentLe32(d + 10);
  const quint32 headerSize = extentLe32(d + 14);
  qint64 width = 0;
  qint64 height = 0;
  quint32 bits = 0;
  quint32 coding = 0;
  if (headerSize == 12) {
    width = extentLe16(d + 18);
    height = extentLe16(d + 20);
    bits = extentLe16(d + 24);
  } else {
    if (n < 34) {
      return false;
    }
    width = static_cast<qint32>(extentLe32(d + 18));
    height = static_cast<qint32>(extentLe32(d + 22));
    bits = extentLe16(d + 28);
    coding = extentLe32(d + 30);
  }
  if (dataStart > n) {
    return false;
  }
  const bool plainRows = coding == 0 || coding == 3 || coding == 6;
  if (!plainRows || width == 0 || height == 0 || bits == 0 || bits > 64) {
    return true;
  }
  const qint64 stride = (std::llabs(width) * bits + 31) / 32 * 4;
  // Rows that no file could hold are not all there.
  qint64 rows = 0;
  if (__builtin_mul_overflow(stride, std::llabs(height), &rows)) return false;
  return n - dataStart >= rows;
}

// Every chunk inside the RIFF size is there whole: a file cut at a chunk boundary and given a
// smaller RIFF size still ends its last chunk early.
bool webpWhole(PictureWindow& w) {
  const uchar* riff = w.span(0, 12);
  if (riff == nullptr || std::memcmp(riff, "RIFF", 4) != 0) {
    return false;
  }
  const qint64 end = 8 + static_cast<qint64>(extentLe32(riff + 4));
  if (w.size() < end) {
    return false;
  }
  bool chunk = false;
  qint64 i = 12;
  while (i + 8 <= end) {
    const uchar* sizeBytes = w.span(i + 4, 4);
    if (sizeBytes == nullptr) {
      return false;
    }
    const qint64 size = extentLe32(sizeBytes);
    if (i + 8 + size > end) {
      return false;
    }
    chunk = true;
    i += 8 + size + (size & 1);
  }
  return chunk;
}

// Each directory and every value array it points to lies inside the file, and so does each strip
// or tile it names; writers put the first directory after the picture's data, so a file cut short
// loses it. BigTIFF, a directory chain that loops and one that names more strips than the file
// has bytes are left to the decoder, so the walk costs at most about the file's size.
bool tiffWhole(PictureWindow& w) {
  const qint64 n = w.size();
  if (n < 8) {
    return false;
  }
  const uchar* order = w.span(0, 1);
  if (order == nullptr) {
    return false;
  }
  const bool little = *order == 'I';
  // Read only where the walk has checked the bytes are there.
  const auto u16 = [&](qint64 at) -> qint64 {
    const uchar* d = w.span(at, 2);
    return d == nullptr ? 0 : little ? extentLe16(d) : (quint32(d[0]) << 8) | d[1];
  };
  const auto u32 = [&](qint64 at) -> qint64 {
    const uchar* d = w.span(at, 4);
    return d == nullptr ? 0 : little ? extentLe32(d) : extentBe32(d);
  };
  if (u16(2) != 42) {
    return true;
  }
  struct Values {
    qint64 at = 0;
    qint64 count = 0;
    int width = 0;
  };
  qint64 directory = u32(4);
  QSet<qint64> visited;
  qint64 budget = n;
  for (int seen = 0; directory != 0; ++seen) {
    if (seen == 1024 || visited.contains(directory)) {
      return true;
    }
    visited.insert(directory);
    if (directory + 2 > n) {
      return false;
    }
    const qint64 entries = u16(directory);
    if (directory + 2 + entries * 12 + 4 > n) {
      return false;
    }
    budget -= entries;
    if (budget < 0) {
      return true;
    }
    Values offsets;
    Values counts;
    for (qint64 k = 0; k < entries; ++k) {
      const qint64 entry = directory + 2 + k * 12;
      const qint64 tag = u16(entry);
      const qint64 type = u16(entry + 2);
      const qint64 count = u32(entry + 4);
      const int width = type == 3 ? 2 : type == 4 ? 4 : 0;
      if (width == 0 || count == 0) {
        continue;
      }
      const qint64 at = count * width <= 4 ? entry + 8 : u32(entry + 8);
      if (at + count * width > n) {
        return false;
      }
      if (tag == 273 || tag == 324) {
        offsets = {at, count, width};
      } else if (tag == 279 || tag == 325) {
        counts = {at, count, width};
      }
    }
    const auto value = [&](const Values& v, qint64 k) { return v.width == 2 ? u16(v.at + 2 * k) : u32(v.at + 4 * k); };
    const qint64 strips = std::min(offsets.count, counts.count);
    budget -= strips;
    if (budget < 0) {
      return true;
    }
    for (qint64 k = 0; k < strips; ++k) {
      if (value(offsets, k) + value(counts, k) > n) {
        return false;
      }
    }
    directory = u32(directory + 2 + entries * 12);
  }
  return true;
}

}  // namespace

std::optional<QSize> pictureCanvasSize(const PictureSource& source, const QByteArray& format) {
  const std::optional<PictureHeader> header = readPictureHeader(source, format);
  if (!header) return std::nullopt;
  return header->canvas;
}

std::optional<QSize> pictureCanvasSize(const PictureSource& source) {
  return pictureCanvasSize(source, pictureFormatOf(source));
}

bool here::pictureDataIsWhole(const PictureSource& source, const QByteArray& format) {
  PictureWindow w(source);
  bool whole = true;
  if (format == "jpeg") whole = jpegWhole(w) && jpegDecodesWhole(source);
  else if (format == "png") whole = pngWhole(w);
  else if (format == "gif") whole = gifWhole(w);
  else if (format == "bmp") whole = bmpWhole(w);
  else if (format == "webp") whole = webpWhole(w);
  else if (format == "tiff") whole = tiffWhole(w);
  // What a walk read of a file that gave less than its size is no proof of a whole picture.
  return whole && !w.failed();
}


QByteArray pictureFormatOf(const QByteArray& bytes) {
  const auto starts = [&bytes](const char* head, qsizetype size) { return bytes.size() >= size && std::memcmp(bytes.constData(), head, size) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return QByteArrayLiteral("jpeg");
  if (starts("\x89PNG\r\n\x1A\n", 8)) return QByteArrayLiteral("png");
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return QByteArrayLiteral("gif");
  if (starts("BM", 2)) return QByteArrayLiteral("bmp");
  if (bytes.size() >= 12 && starts("RIFF", 4) && std::memcmp(bytes.constData() + 8, "WEBP", 4) == 0) {
    return QByteArrayLiteral("webp");
  }
  // Classic TIFF, and BigTIFF (version 43), which libtiff reads the same way.
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) return QByteArrayLiteral("tiff");
  return {};
}

QByteArray pictureFormatOf(const PictureSource& source) { return pictureFormatOf(source.read(0, 16)); }

bool pictureDataIsWhole(const PictureSource& source) { return pictureDataIsWhole(source, pictureFormatOf(source)); }

void requireWholePicture(const QByteArray& bytes, const QString& path) {
  if (!pictureDataIsWhole(bytes)) {
    throw LocalFileError(LocalFailureCause::pictureIncomplete, path, QStringLiteral("picture cut short: ") + path);
  }
}

QByteArray readWholePicture(const QString& path) {
  QByteArray bytes = readOutsideFile(path, kMaxPictureFileBytes);
  requireWholePicture(bytes, path);
  return bytes;
}

std::optional<LocalFileError> cutPictureFile(const QString& path) {
  std::optional<PictureSource> source;
  try {
    source.emplace(OutsideFile::open(path, kMaxPictureFileBytes));
  } catch (const LocalFileError&) {
    return std::nullopt;  // for the caller's own checks
  }
  if (pictureFormatOf(*source).isEmpty()) return std::nullopt;
  if (pictureDataIsWhole(*source)) return std::nullopt;
  return LocalFileError(LocalFailureCause::pictureIncomplete, path, QStringLiteral("picture cut short: ") + path);
}

}  // namespace core::file
