#pragma once

// The one reader of pictures App did not make: each format decoded by its own library (libpng,
// libjpeg-turbo, giflib, libwebp, libtiff; BMP by a reader of ours), its size taken from what that
// same library read, admitted against the caller's limits before any buffer for its pixels is
// made, and decoded into a buffer of exactly that size. No decode of the toolkit runs, so its
// process-wide allocation limit is never raised, and two decodes at once share nothing. Bytes come
// from memory or from a file read where the reader needs them (core/file/picture_source.h). Safe on
// any thread; meant for a worker (a decode may take seconds).

#include "core/file/picture_memory.h"
#include "core/file/picture_source.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>
#include <stdexcept>

namespace core::file {

// Raised by readPictureHeader and readJpegFrame in App when the reader ended before it answered
// (it died, or was ended past its budget): nothing is known of the picture, and it is neither
// damaged nor too large. A read no reader took (every one busy past the wait's bound) raises
// LocalFileError(readersBusy) instead, from every picture call.
class PictureReadInterrupted final : public std::runtime_error {
 public:
  PictureReadInterrupted() : std::runtime_error("the picture's reader ended before it answered") {}
};

// What a format's library read from the header, before any pixel.
struct PictureHeader final {
  // What a decode allocates: a GIF's logical screen grown to its every frame, an animated WebP's
  // canvas, the picture's size otherwise.
  QSize canvas;
  int frames = 1;
  // EXIF or TIFF orientation, 1 to 8 (1: as stored).
  int orientation = 1;
  // The first frame as the header says it decodes at its stored depth: bits a channel (16 for a
  // 16-bit PNG, 1 for a 1-bit one), its channels (a palette's colours and a transparent colour
  // expanded: 3, or 4 with alpha) and whether any pixel may be transparent.
  int bitsPerChannel = 8;
  int channels = 3;
  bool alpha = false;
};

// By the format's own library, reading no more of the source than its header needs (a GIF's
// frame descriptors, a WebP's chunk headers); none when it reads no size there. Raises
// PictureReadInterrupted.
[[nodiscard]] std::optional<PictureHeader> readPictureHeader(const PictureSource& source, const QByteArray& format);

// A JPEG's frame as libjpeg reads it, for a writer that embeds the bytes unchanged.
struct JpegFrame final {
  QSize size;
  int components = 0;
  int precision = 0;
  int orientation = 1;
};
// Raises PictureReadInterrupted.
[[nodiscard]] std::optional<JpegFrame> readJpegFrame(const PictureSource& source);

struct PictureReadRequest final {
  // Sees the canvas the library read, before any pixel buffer is made: false refuses the picture.
  std::function<bool(QSize)> admit;
  // Reduced while or after decoding to fit inside this box (cover it with
  // KeepAspectRatioByExpanding); never larger than the picture. Empty: whole.
  QSize fitInside;
  Qt::AspectRatioMode fit = Qt::KeepAspectRatio;
  // A grey PNG or JPEG without alpha as Format_Grayscale8; else every picture is Format_RGB32 or
  // Format_ARGB32 (straight alpha).
  bool keepGrey = false;
  // Every picture as Format_Grayscale8, its Rec. 601 luma with alpha dropped (for a reader of
  // luminance alone: decoded one byte a pixel where the format's library can).
  bool luma = false;
  // The orientation of its header applied (the box is then the turned picture's).
  bool autoTransform = false;
};

struct PictureRead final {
  QImage image;            // null when refused or undecodable
  QSize canvas;            // as the library read it, when it did
  bool admitted = false;   // the canvas passed admit
  // Admitted, but refused for what its library would need beside the output (picture_memory.h).
  PictureMemoryNeed memory;
  // No picture because the reader ended before it answered (PictureReadInterrupted's case).
  bool interrupted = false;
};

// The first frame of the source in `format` ("jpeg", "png", "gif", "bmp", "webp", "tiff"). A file is
// read as the rows are decoded (a WebP, whose library decodes from memory, is read whole).
[[nodiscard]] PictureRead readPicture(const PictureSource& source, const QByteArray& format,
                                      const PictureReadRequest& request);

namespace picture_readers {

// The per-format halves of readPicture and readPictureHeader. A decoder calls admit with the size
// its library read before it allocates; fitInside is a hint a decoder may use to decode smaller.
struct Decode final {
  QImage image;
  QSize canvas;
  bool admitted = false;
  PictureMemoryNeed memory;
};

std::optional<PictureHeader> jpegHeader(const PictureSource& source);
Decode jpegDecode(const PictureSource& source, const PictureReadRequest& request);
std::optional<PictureHeader> gifHeader(const PictureSource& source);
Decode gifDecode(const PictureSource& source, const PictureReadRequest& request);
std::optional<PictureHeader> webpHeader(const PictureSource& source);
Decode webpDecode(const PictureSource& source, const PictureReadRequest& request);
std::optional<PictureHeader> tiffHeader(const PictureSource& source);
Decode tiffDecode(const PictureSource& source, const PictureReadRequest& request);
std::optional<PictureHeader> bmpHeader(const PictureSource& source);
Decode bmpDecode(const PictureSource& source, const PictureReadRequest& request);

// width × height, or none when either is not positive or the product passes `limit`: the one
// multiplication of header numbers every reader uses.
[[nodiscard]] std::optional<qint64> checkedArea(qint64 width, qint64 height, qint64 limit);

}  // namespace picture_readers

}  // namespace core::file
