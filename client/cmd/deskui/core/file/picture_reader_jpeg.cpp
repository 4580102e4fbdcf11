// JPEG by libjpeg-turbo, with the settings of the toolkit's own codec (accurate integer IDCT,
// smooth chroma upsampling), so pixels match what the tools showed before; a box to fit is met by
// the library's own scaled decode (an eighth at most) before the rest is scaled.

#include "core/file/picture_reader.h"
#include "core/file/picture_local.h"

#include "core/file/jpeg_source.h"
#include "core/file/picture_memory.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace core::file::picture_readers {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb rows are written as BGRA bytes");

struct ReaderJpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

void readerJpegFatal(j_common_ptr info) { std::longjmp(reinterpret_cast<ReaderJpegErrors*>(info->err)->jump, 1); }
void readerJpegQuiet(j_common_ptr, int) {}
void readerJpegQuietOutput(j_common_ptr) {}

// One decompressor and its error handler; destroyed also after a failed start (the struct starts zeroed).
struct JpegReader {
  ReaderJpegErrors errors;
  jpeg_decompress_struct info{};
  JpegReader() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = readerJpegFatal;
    errors.manager.emit_message = readerJpegQuiet;
    errors.manager.output_message = readerJpegQuietOutput;
  }
  ~JpegReader() { jpeg_destroy_decompress(&info); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

// The header read; a fatal error after the frame header still leaves the size libjpeg read.
bool readerJpegHeader(JpegReader* r, const PictureSource& source) {
  if (setjmp(r->errors.jump)) return false;
  jpeg_create_decompress(&r->info);
  readJpegFrom(&r->info, source);
  jpeg_save_markers(&r->info, JPEG_APP0 + 1, 0xFFFF);
  return jpeg_read_header(&r->info, TRUE) == JPEG_HEADER_OK;
}

quint32 readerExifNumber(const uchar* at, int width, bool little) {
  quint32 v = 0;
  for (int i = 0; i < width; ++i) v |= quint32(at[little ? i : width - 1 - i]) << (8 * i);
  return v;
}

// The Orientation entry of the first directory of an EXIF block; 1 when there is none.
int exifOrientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    const uchar* tiff = m->data + 6;
    const size_t n = m->data_length - 6;
    const bool little = tiff[0] == 'I';
    const size_t directory = readerExifNumber(tiff + 4, 4, little);
    if (directory > n || n - directory < 2) return 1;
    const size_t entries = readerExifNumber(tiff + directory, 2, little);
    for (size_t k = 0; k < entries; ++k) {
      const size_t entry = directory + 2 + k * 12;
      if (entry > n || n - entry < 12) return 1;
      if (readerExifNumber(tiff + entry, 2, little) != 0x0112) continue;
      const quint32 value = readerExifNumber(tiff + entry + 8, 2, little);
      return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
  }
  return 1;
}

bool readerJpegStart(JpegReader* r) {
  if (setjmp(r->errors.jump)) return false;
  jpeg_start_decompress(&r->info);
  return true;
}

bool readerJpegRows(JpegReader* r, QImage* image, std::vector<uchar>* cmyk) {
  if (setjmp(r->errors.jump)) return false;
  const JDIMENSION width = r->info.output_width;
  while (r->info.output_scanline < r->info.output_height) {
    const int y = int(r->info.output_scanline);
    JSAMPROW row = cmyk->empty() ? image->scanLine(y) : cmyk->data();
    if (jpeg_read_scanlines(&r->info, &row, 1) != 1) return false;
    if (!cmyk->empty()) {
      // Stored inverted, as nearly every CMYK JPEG is (Adobe's writers).
      auto* out = reinterpret_cast<QRgb*>(image->scanLine(y));
      for (JDIMENSION x = 0; x < width; ++x) {
        const uchar* p = cmyk->data() + size_t(x) * 4;
        const int k = p[3];
        out[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&r->info);
  return true;
}

std::optional<PictureHeader> jpegHeader(const PictureSource& source) {
  JpegReader r;
  const bool read = readerJpegHeader(&r, source);
  if (r.info.image_width == 0 || r.info.image_height == 0) return std::nullopt;
  PictureHeader header;
  header.canvas = QSize(int(r.info.image_width), int(r.info.image_height));
  if (read) header.orientation = exifOrientation(r.info);
  // Grey stays one channel; colour, CMYK included, decodes to RGB.
  header.channels = r.info.num_components == 1 ? 1 : 3;
  return header;
}

}  // namespace core::file::picture_readers

namespace core::file::here {

std::optional<JpegFrame> readJpegFrame(const PictureSource& source) {
  picture_readers::JpegReader r;
  if (!picture_readers::readerJpegHeader(&r, source)) return std::nullopt;
  return JpegFrame{.size = QSize(int(r.info.image_width), int(r.info.image_height)),
                   .components = r.info.num_components,
                   .precision = r.info.data_precision,
                   .orientation = picture_readers::exifOrientation(r.info)};
}

}  // namespace core::file::here

namespace core::file::picture_readers {

Decode jpegDecode(const PictureSource& source, const PictureReadRequest& request) {
  Decode out;
  JpegReader r;
  const bool read = readerJpegHeader(&r, source);
  if (r.info.image_width == 0 || r.info.image_height == 0) return out;
  out.canvas = QSize(int(r.info.image_width), int(r.info.image_height));
  if (!request.admit(out.canvas)) return out;
  out.admitted = true;
  if (!read) return out;
  const J_COLOR_SPACE space = r.info.jpeg_color_space;
  const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
  // libjpeg gives the luma of a YCbCr or RGB picture itself; CMYK is left to the reader.
  const bool grey = (space == JCS_GRAYSCALE && request.keepGrey) || (request.luma && !cmyk);
  r.info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  r.info.dct_method = JDCT_ISLOW;
  r.info.do_fancy_upsampling = TRUE;
  if (!request.fitInside.isEmpty()) {
    const QSize want = out.canvas.scaled(request.fitInside, request.fit).expandedTo(QSize(1, 1));
    for (const unsigned denom : {8u, 4u, 2u}) {
      const qint64 w = (qint64(r.info.image_width) + denom - 1) / denom;
      const qint64 h = (qint64(r.info.image_height) + denom - 1) / denom;
      if (w >= want.width() && h >= want.height()) {
        r.info.scale_num = 1;
        r.info.scale_denom = denom;
        break;
      }
    }
  }
  // The output and libjpeg's coefficients for a picture of many scans (kept at full size whatever
  // the scale) are held at once: refused before libjpeg makes them when they pass the bound.
  const qint64 denom = qint64(r.info.scale_denom);
  const qint64 outputBytes = (qint64(r.info.image_width) + denom - 1) / denom *
                             ((qint64(r.info.image_height) + denom - 1) / denom) * (grey ? 1 : 4);
  out.memory = pictureMemoryNeed(outputBytes, jpegCoefficientBytes(&r.info));
  if (out.memory.refused()) return out;
  limitJpegMemory(&r.info, pictureLibraryMemory(outputBytes));
  if (!readerJpegStart(&r)) {
    if (jpegMemoryFailed(&r.info)) out.memory = pictureMemoryNeed(outputBytes, pictureMemoryBound());
    return out;
  }
  const int components = grey ? 1 : 4;
  if (r.info.output_components != components || r.info.output_width > r.info.image_width ||
      r.info.output_height > r.info.image_height) {
    return out;
  }
  QImage image(int(r.info.output_width), int(r.info.output_height), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  if (image.isNull()) return out;
  std::vector<uchar> cmykRow(cmyk ? size_t(r.info.output_width) * 4 : 0);
  if (!readerJpegRows(&r, &image, &cmykRow)) {
    if (jpegMemoryFailed(&r.info)) out.memory = pictureMemoryNeed(outputBytes, pictureMemoryBound());
    return out;
  }
  out.image = std::move(image);
  return out;
}

}  // namespace core::file::picture_readers
