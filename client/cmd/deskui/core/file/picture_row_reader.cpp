// The row decoders as they run where pictures are read (the reader process): a JPEG's by
// JpegRowReader, a PNG's by PngRowReader, each behind the one interface App's remote rows share.

#include "core/file/jpeg_rows.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_local.h"
#include "core/file/picture_row_reader.h"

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

}  // namespace

PictureRowsOpened openPictureRows(const PictureSource& source, const PictureRowsAsk& ask) {
  PictureRowsOpened out;
  if (ask.format == "jpeg") {
    if (ask.layout != PngRowLayout::qrgb) return out;
    std::unique_ptr<JpegRowReader> reader = JpegRowReader::open(source);
    if (!reader) return out;
    out.canvas = QSize(reader->width(), reader->height());
    if (!pictureFits(out.canvas, {}) || (ask.admit && !ask.admit(out.canvas))) {
      out.refusal = PictureRowsRefusal::stopped;
      return out;
    }
    out.rows = std::make_unique<JpegRows>(std::move(reader));
    return out;
  }
  if (ask.format != "png") return out;
  PngRowsRead why = PngRowsRead::refused;
  std::unique_ptr<PngRowReader> reader = PngRowReader::open(source, ask.layout, ask.keepGrey, [&](QSize size) {
    out.canvas = size;
    return pictureFits(size, {}) && (!ask.admit || ask.admit(size));
  }, &why);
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
