#pragma once

// The rows of a picture App did not make, top to bottom, a few at a time and never the whole
// picture in App: decoded in the reader process (core/reader/outside_reader.h), whose memory and
// time the system bounds, and handed over its socket as App asks for them, a batch ahead. A JPEG
// or PNG is decoded there a few rows at a time; a picture of any other format (or colour model, or
// turned by its orientation) is decoded whole there, within the memory bound, and its rows handed
// over the same way. In the reader (picture_local.h) the same calls decode here. Any one thread at a
// time per reader.

#include "core/file/picture_memory.h"
#include "core/file/png_rows.h"
#include "core/file/picture_source.h"

#include <QByteArray>
#include <QSize>

#include <functional>
#include <memory>

namespace core::file {

struct PictureRowsAsk final {
  // As pictureFormatOf names it; one no reader takes is declined.
  QByteArray format;
  // qrgb: QRgb rows (a JPEG's opaque, a PNG's and any other picture's straight alpha); rgb: a PNG's
  // R, G, B (and A when it has alpha) bytes, as PngRowReader hands them (other pictures decline it).
  PngRowLayout layout = PngRowLayout::qrgb;
  // A grey PNG without alpha as 1 byte a pixel.
  bool keepGrey = false;
  // The orientation of its header applied (the rows are then the turned picture's).
  bool autoTransform = false;
  // What opening would say, without a decode: a picture that would be decoded whole gives the
  // facts of its header (its whole pixels held) and no row.
  bool probe = false;
  // Sees the size read, after the pixel cap and before any buffer: false refuses the picture.
  std::function<bool(QSize)> admit;
};

struct PictureRowsFacts final {
  QSize size;
  bool grey = false;
  bool alpha = false;
  qint64 rowBytes = 0;
  // What the decode holds beside a few rows: an interlaced PNG's rows, libjpeg's coefficients of a
  // JPEG of many scans, the picture itself when it is decoded whole.
  qint64 heldBytes = 0;
};

enum class PictureRowsRefusal {
  // No reader takes the picture's format, or the layout asked is a PNG's alone.
  declined,
  // The pixel cap or the caller's rule refused its size.
  stopped,
  // Admitted, but what its decode would hold passes the memory bound.
  overMemory,
  // Past the reader's memory (it said so).
  tooLarge,
  undecodable,
  // The reader ended in the middle (it died, or was ended past its budget).
  interrupted,
};

class PictureRowReader {
 public:
  virtual ~PictureRowReader() = default;
  [[nodiscard]] const PictureRowsFacts& facts() const { return facts_; }
  // The next count rows into first, first + stride, …; false once the data is unreadable or the
  // reader failed (failure() says how), and every call after.
  [[nodiscard]] virtual bool readRows(uchar* first, qsizetype stride, int count) = 0;
  // Passes over the next count rows.
  [[nodiscard]] virtual bool skipRows(int count) = 0;
  [[nodiscard]] PictureRowsRefusal failure() const { return failure_; }

 protected:
  // Marks the reader failed for good; false, for the caller to return.
  bool fail(PictureRowsRefusal refusal) {
    failed_ = true;
    failure_ = refusal;
    return false;
  }
  [[nodiscard]] bool failed() const { return failed_; }

  PictureRowsFacts facts_;

 private:
  bool failed_ = false;
  PictureRowsRefusal failure_ = PictureRowsRefusal::undecodable;
};

struct PictureRowsOpened final {
  std::unique_ptr<PictureRowReader> rows;
  // When no rows: why, and the size read when one was.
  PictureRowsRefusal refusal = PictureRowsRefusal::declined;
  QSize canvas;
  // overMemory: what its decode would hold, against the bound.
  PictureMemoryNeed memory;
};
[[nodiscard]] PictureRowsOpened openPictureRows(const PictureSource& source, const PictureRowsAsk& ask);

}  // namespace core::file
