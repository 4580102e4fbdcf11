#pragma once

// The one pixel cap and the one way App decodes a picture it did not make: the bytes are checked
// whole, their format's own library reads their canvas (a GIF's screen and every frame), and the
// decode admits that same size against the cap and the caller's limits before it allocates a
// buffer of exactly that size (core/file/picture_reader.h). The toolkit's decoders never run on
// them, so its process-wide allocation limit stays as it is and two decodes at once share nothing.
// Safe on any thread; meant for a worker (a decode may take seconds). A file source is read where
// the check and the decode need it, never held whole beside the picture.

#include "core/file/picture_memory.h"
#include "core/file/picture_source.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <optional>

namespace core::file {

// The most pixels a picture may have to be decoded anywhere in the app (300 million: a
// 16000 × 16000 photo fits; larger ones would need gigabytes per copy). Compared with the canvas
// its library reads, before any pixel is read.
inline constexpr qint64 kMaxPicturePixels = 300'000'000;

enum class PictureRefusal {
  notPicture,  // no format the caller reads, or a header without a size
  incomplete,  // the bytes end before their picture
  tooLarge,    // the canvas passes the caller's limits
  undecodable, // checked, but the library refused the data (or its reader broke the protocol)
  // The reader ended before it answered (it died, or was ended past its budget): nothing is known
  // of the picture, and another try may read it.
  interrupted,
};

struct PictureLimits final {
  qint64 maxPixels = kMaxPicturePixels;  // never above kMaxPicturePixels
  int maxSide = 0;                       // 0: no limit on a side
  // The formats read, as pictureFormatOf names them; empty: every one of them. Bytes of any other
  // format (an SVG, which can name files) are no picture.
  QByteArrayList formats;
};

// Whether a canvas is within the limits (and the cap), by checked arithmetic.
[[nodiscard]] bool pictureFits(QSize canvas, const PictureLimits& limits);

struct PictureCheck final {
  QByteArray format;  // as pictureFormatOf names it
  QSize canvas;       // from the header, when it could be read
  std::optional<PictureRefusal> refusal;
  // tooLarge within the limits: what its decode would hold at once, past the memory bound.
  PictureMemoryNeed memory;
  [[nodiscard]] bool fits() const { return !refusal; }
};

// The completeness check and the canvas against the limits, without decoding a pixel.
[[nodiscard]] PictureCheck checkPicture(const PictureSource& source, const PictureLimits& limits = {});

struct PictureDecodeOptions final {
  PictureLimits limits;
  // Decoded to fit inside this box (the decoder scales while it reads where it can); empty: whole.
  QSize fitInside;
  // KeepAspectRatioByExpanding: decoded to cover the box instead.
  Qt::AspectRatioMode fit = Qt::KeepAspectRatio;
  bool autoTransform = false;
  // A grey PNG or JPEG without alpha as Format_Grayscale8; off: Format_RGB32 or Format_ARGB32 only.
  bool keepGrey = true;
  // Every picture as its Format_Grayscale8 luma (picture_reader.h).
  bool luma = false;
};

struct CheckedPicture final {
  QImage image;  // null on a refusal
  PictureCheck check;
};

// checkPicture, then the first frame decoded by its format's library in 8-bit samples:
// Format_RGB32 or Format_ARGB32 (straight alpha), grey as Format_Grayscale8 where asked.
[[nodiscard]] CheckedPicture decodeCheckedPicture(const PictureSource& source,
                                                  const PictureDecodeOptions& options = {});

}  // namespace core::file
