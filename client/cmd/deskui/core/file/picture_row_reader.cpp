// The row decoders as they run where pictures are read (the reader process): a JPEG's by
// JpegRowReader, a PNG's by PngRowReader, any other picture decoded whole by the one reader and its
// rows handed on, each behind the one interface App's remote rows share.

#include "core/file/jpeg_rows.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_local.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"

#include <QByteArrayList>
#include <QImage>

#include <cstring>
#include <optional>

namespace core::file::here {

namespace {

class JpegRows final : public PictureRowReader {
 public:
  explicit JpegRows(std::unique_ptr<JpegRowReader> reader) : reader_(std::move(reader)) {
    facts_.size = QSize(reader_->width(), reader_->height());
    facts_.rowBytes = qint64(reader_->width()) * 4;
    facts_.heldBytes = reader_->heldBytes();
  }
  bool readRows(uchar* first, qsizetype stride, int count) override {
    return !failed() && (reader_->readRows(first, stride, count) || fail(PictureRowsRefusal::undecodable));
  }
  bool skipRows(int count) override {
    return !failed() && (reader_->skipRows(count) || fail(PictureRowsRefusal::undecodable));
  }

 private:
  std::unique_ptr<JpegRowReader> reader_;
};

class PngRows final : public PictureRowReader {
 public:
  explicit PngRows(std::unique_ptr<PngRowReader> reader) : reader_(std::move(reader)) {
    facts_.size = reader_->header().size;
    facts_.grey = reader_->header().grey;
    facts_.alpha = reader_->header().alpha;
    facts_.rowBytes = qint64(reader_->rowBytes());
    facts_.heldBytes = reader_->heldBytes();
  }
  bool readRows(uchar* first, qsizetype stride, int count) override {
    for (int i = 0; i < count && !failed(); ++i) {
      if (!reader_->readRow(first + stride * i)) fail(PictureRowsRefusal::undecodable);
    }
    return !failed();
  }
  bool skipRows(int count) override {
    if (count <= 0 || failed()) return !failed();
    std::vector<uchar> scratch(size_t(facts_.rowBytes));
    return readRows(scratch.data(), 0, count);
  }

 private:
  std::unique_ptr<PngRowReader> reader_;
};

// The rows of a picture decoded whole here.
class WholeRows final : public PictureRowReader {
 public:
  explicit WholeRows(QImage image) : image_(std::move(image)) {
    facts_.size = image_.size();
    facts_.alpha = image_.hasAlphaChannel();
    facts_.rowBytes = qint64(image_.width()) * 4;
    facts_.heldBytes = image_.sizeInBytes();
  }
  bool readRows(uchar* first, qsizetype stride, int count) override {
    if (failed()) return false;
    if (count < 0 || next_ + count > image_.height()) return fail(PictureRowsRefusal::undecodable);
    for (int i = 0; i < count; ++i, ++next_) {
      std::memcpy(first + stride * i, image_.constScanLine(next_), size_t(facts_.rowBytes));
    }
    // Rows handed on are let go: the reader holds only what is still to come.
    if (next_ == image_.height()) image_ = QImage();
    return true;
  }
  bool skipRows(int count) override {
    if (failed()) return false;
    if (count < 0 || next_ + count > facts_.size.height()) return fail(PictureRowsRefusal::undecodable);
    next_ += count;
    return true;
  }

 private:
  QImage image_;
  int next_ = 0;
};

// A picture no row decoder takes, decoded whole by its format's library within the cap, the
// caller's rule and the memory bound, in QRgb rows.
// Rows that were only asked about: none is read.
class ProbedRows final : public PictureRowReader {
 public:
  explicit ProbedRows(const PictureRowsFacts& facts) { facts_ = facts; }
  bool readRows(uchar*, qsizetype, int) override { return fail(PictureRowsRefusal::undecodable); }
  bool skipRows(int) override { return fail(PictureRowsRefusal::undecodable); }
};

PictureRowsOpened probedWholeRows(const PictureSource& source, const PictureRowsAsk& ask) {
  PictureRowsOpened out;
  const std::optional<PictureHeader> header = here::readPictureHeader(source, ask.format);
  if (!header) {
    out.refusal = PictureRowsRefusal::undecodable;
    return out;
  }
  const bool across = ask.autoTransform && header->orientation >= 5;
  out.canvas = across ? header->canvas.transposed() : header->canvas;
  if (!pictureFits(out.canvas, {}) || (ask.admit && !ask.admit(out.canvas))) {
    out.refusal = PictureRowsRefusal::stopped;
    return out;
  }
  const qint64 rowBytes = qint64(out.canvas.width()) * 4;
  out.rows = std::make_unique<ProbedRows>(PictureRowsFacts{
      .size = out.canvas, .alpha = header->alpha, .rowBytes = rowBytes, .heldBytes = rowBytes * out.canvas.height()});
  return out;
}

PictureRowsOpened wholePictureRows(const PictureSource& source, const PictureRowsAsk& ask) {
  PictureRowsOpened out;
  if (ask.layout != PngRowLayout::qrgb) return out;
  if (ask.probe) return probedWholeRows(source, ask);
  bool stopped = false;
  PictureRead read = here::readPicture(source, ask.format,
                                       {.admit =
                                            [&](QSize canvas) {
                                              out.canvas = canvas;
                                              stopped = !pictureFits(canvas, {}) || (ask.admit && !ask.admit(canvas));
                                              return !stopped;
                                            },
                                        .autoTransform = ask.autoTransform});
  if (read.canvas.isValid()) out.canvas = read.canvas;
  if (stopped) {
    out.refusal = PictureRowsRefusal::stopped;
  } else if (read.memory.refused()) {
    out.refusal = PictureRowsRefusal::overMemory;
    out.memory = read.memory;
  } else if (read.image.isNull()) {
    out.refusal = PictureRowsRefusal::undecodable;
  } else {
    QImage image = std::move(read.image);
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
      image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    out.rows = std::make_unique<WholeRows>(std::move(image));
  }
  return out;
}

bool turned(const PictureSource& source, const PictureRowsAsk& ask) {
  if (!ask.autoTransform) return false;
  const std::optional<PictureHeader> header = here::readPictureHeader(source, ask.format);
  return header && header->orientation != 1;
}

}  // namespace

PictureRowsOpened openPictureRows(const PictureSource& source, const PictureRowsAsk& ask) {
  PictureRowsOpened out;
  static const QByteArrayList kFormats{"jpeg", "png", "gif", "bmp", "webp", "tiff"};
  if (!kFormats.contains(ask.format)) return out;
  // A picture turned by its orientation is decoded whole: its rows do not come in the turned order.
  const bool whole = turned(source, ask);
  if (ask.format == "jpeg" && !whole) {
    if (ask.layout != PngRowLayout::qrgb) return out;
    JpegRowsRead why = JpegRowsRead::declined;
    std::unique_ptr<JpegRowReader> reader = JpegRowReader::open(source, &why, &out.memory);
    if (why == JpegRowsRead::overMemory) {
      out.refusal = PictureRowsRefusal::overMemory;
      return out;
    }
    if (!reader) return wholePictureRows(source, ask);
    out.canvas = QSize(reader->width(), reader->height());
    if (!pictureFits(out.canvas, {}) || (ask.admit && !ask.admit(out.canvas))) {
      out.refusal = PictureRowsRefusal::stopped;
      return out;
    }
    out.rows = std::make_unique<JpegRows>(std::move(reader));
    return out;
  }
  if (ask.format != "png" || whole) return wholePictureRows(source, ask);
  PngRowsRead why = PngRowsRead::refused;
  std::unique_ptr<PngRowReader> reader = PngRowReader::open(source, ask.layout, ask.keepGrey, [&](QSize size) {
    out.canvas = size;
    return pictureFits(size, {}) && (!ask.admit || ask.admit(size));
  }, &why, &out.memory);
  // An interlaced picture whose rows this reader would hold past the bound may still decode whole
  // here, its passes combined in the picture itself, and its rows be handed on from that.
  if (!reader && why == PngRowsRead::overMemory && ask.layout == PngRowLayout::qrgb) return wholePictureRows(source, ask);
  if (!reader) {
    out.refusal = why == PngRowsRead::stopped      ? PictureRowsRefusal::stopped
                  : why == PngRowsRead::overMemory ? PictureRowsRefusal::overMemory
                                                   : PictureRowsRefusal::undecodable;
    return out;
  }
  out.rows = std::make_unique<PngRows>(std::move(reader));
  return out;
}

}  // namespace core::file::here
