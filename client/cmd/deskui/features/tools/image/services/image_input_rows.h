#pragma once

// One input picture of an editing tool as rows from the reader, never the whole picture in App:
// read band by band for each pass its output's writer asks for (a GIF reads twice), and turned by
// quarter turns and mirrors without holding it whole, by reading it again once for each band of
// lines that fits a bounded buffer. The rows are those decodeImageBytes gives (Format_RGB32 or
// Format_ARGB32's QRgb, straight alpha). Pure; any one thread at a time.

#include "core/file/picture_source.h"
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_service_support.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace features::image_tools {

class ImageRowStream;

class ImageInputRows final {
 public:
  // The header within the cap and the picture whole, as decodeImageBytes checks it, and its rows'
  // reader opened (so that a picture whose read the memory bound refuses is refused before anything
  // is written). Raises what readImageHeader and ImageRowStream::openChecked raise.
  ImageInputRows(core::file::PictureSource source, QString path, const QByteArrayList& formats = kImageToolFormats);
  ~ImageInputRows();
  ImageInputRows(const ImageInputRows&) = delete;
  ImageInputRows& operator=(const ImageInputRows&) = delete;

  [[nodiscard]] const ImageHeader& header() const { return header_; }
  [[nodiscard]] QSize size() const { return header_.size; }
  [[nodiscard]] bool alpha() const { return alpha_; }

  // Band: count rows from row `top`, at first, first + stride, …, writable. Answers whether to go on.
  using Band = std::function<bool(int top, int count, uchar* first, qsizetype stride)>;
  // The rows from the top in bands of at most bandRows, until the last or until band says stop.
  // Each pass after the first reads from a fresh reader, the previous one let go first. A row the
  // reader cannot give raises ImageUnreadableError naming the file (ImageReadInterruptedError when
  // the reader ended).
  void pass(int bandRows, const Band& band);

 private:
  core::file::PictureSource source_;
  QString path_;
  ImageHeader header_;
  bool alpha_ = false;
  std::unique_ptr<ImageRowStream> stream_;
  bool fresh_ = true;
  std::vector<QRgb> rows_;
};

// A turn clockwise by quarter turns, then a mirror left to right, then top to bottom: the pixels of
// ImageRotateService::rotated then ::mirrored.
struct ImageTurn final {
  int angle = 0;  // 0, 90, 180 or 270
  bool flipHorizontal = false;
  bool flipVertical = false;
  [[nodiscard]] bool quarter() const { return angle == 90 || angle == 270; }
  [[nodiscard]] bool identity() const { return angle == 0 && !flipHorizontal && !flipVertical; }
  [[nodiscard]] QSize turnedSize(QSize size) const { return quarter() ? size.transposed() : size; }
  // What an EXIF orientation (1 to 8) asks of the stored pixels to show them upright.
  [[nodiscard]] static ImageTurn ofOrientation(int orientation);
};

// What the turned picture's passes hold at most beside a few rows: a sixth of the memory bound
// (core/file/picture_memory.h), so that App stays far below it at the pixel cap.
[[nodiscard]] qint64 turnedRowsBudget();

// The input's rows turned, handed to the sink in bands for each pass a writer asks for. Rows that
// keep their order are read once; otherwise each band of output rows that fits `budget` (0: the
// budget above) reads the input once more (those from its bottom stop where their band ends).
[[nodiscard]] ImageRowsPass turnedRowsPass(ImageInputRows& input, ImageTurn turn, qint64 budget = 0);

// The input's rows in bands, each edited in place before the sink takes it (edit sees the band's
// first row and its count).
using ImageBandEdit = std::function<void(int top, int count, uchar* first, qsizetype stride)>;
[[nodiscard]] ImageRowsPass editedRowsPass(ImageInputRows& input, ImageBandEdit edit);

}  // namespace features::image_tools
