#pragma once

// The rows of one input picture, top to bottom, at a chosen size: decoded in the reader process as
// the rows are asked for (never held whole in App: a JPEG or PNG a few rows at a time, an interlaced
// PNG's rows held there for its passes, any other picture decoded whole there), or a picture already
// decoded; resized with the bilinear arithmetic of resizeLinear when the size differs. Only a window of columns and rows of the resized picture may be asked for (the crop of
// a fill). Pure; any one thread at a time.

#include "core/file/picture_source.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace core::file {
class PictureRowReader;
}  // namespace core::file

namespace features::image_tools {

class LinearRowResampler;

class ImageRowStream final {
 public:
  // A JPEG the row decoder takes, else none (the caller decodes the whole picture instead).
  [[nodiscard]] static std::unique_ptr<ImageRowStream> openJpeg(const core::file::PictureSource& source);
  // A PNG libpng reads within the pixel cap, in the working format's rows (QRgb, straight alpha);
  // else none.
  [[nodiscard]] static std::unique_ptr<ImageRowStream> openPng(const core::file::PictureSource& source);
  [[nodiscard]] static std::unique_ptr<ImageRowStream> ofImage(const QImage& image);
  // A picture whose header was read (its format and size) and found within the cap, its rows from
  // the reader. Raises ImageTooLargeError past the cap or the memory bound, ImageUnreadableError when
  // the picture does not decode or its rows are not of the header's size.
  [[nodiscard]] static std::unique_ptr<ImageRowStream> openChecked(const core::file::PictureSource& source,
                                                                   const QByteArray& format, QSize size,
                                                                   const QString& path);
  // Any picture of a format the reader takes, its header's orientation applied when asked; raises
  // as openChecked does.
  [[nodiscard]] static std::unique_ptr<ImageRowStream> openPicture(const core::file::PictureSource& source,
                                                                   const QByteArray& format, const QString& path,
                                                                   bool autoTransform = false);
  ~ImageRowStream();

  [[nodiscard]] QSize sourceSize() const;
  [[nodiscard]] bool hasAlpha() const;
  // Resize to size, then keep the window (within size); at most once, before the first row.
  void setOutput(QSize size, QRect window);
  [[nodiscard]] QSize outputSize() const;
  // What the stream holds for its picture beside a few rows: the picture when it is decoded whole,
  // an interlaced PNG's rows, libjpeg's coefficients of a JPEG of many scans.
  [[nodiscard]] qint64 heldBytes() const;
  // What openChecked's stream would hold for a picture of this header, as its reader says.
  [[nodiscard]] static qint64 heldBytesOf(const core::file::PictureSource& source, const QByteArray& format, QSize size);
  // The next count rows of the window into first, first + stride, …. A damaged JPEG or PNG raises
  // ImageToolError (state); a reader that ended in the middle ImageReadInterruptedError.
  void readRows(uchar* first, qsizetype stride, int count);
  // All rows of the window as a new picture.
  [[nodiscard]] QImage readAll();

 private:
  ImageRowStream();
  const QRgb* sourceRow(int y);
  void readSourceRows(uchar* first, qsizetype stride, int count);
  void skipSourceRows(int count);
  [[nodiscard]] bool decoding() const { return rows_ != nullptr; }
  [[nodiscard]] static std::unique_ptr<ImageRowStream> openRows(const core::file::PictureSource& source, const QByteArray& format);

  std::unique_ptr<core::file::PictureRowReader> rows_;
  // The file, for a failure's words (openChecked's).
  QString path_;
  QImage image_;
  QSize size_;
  QRect window_;
  int next_ = 0;
  std::unique_ptr<LinearRowResampler> resampler_;
  // The two newest source rows a resampled row may read.
  std::vector<QRgb> held_[2];
  int heldRow_[2] = {-1, -1};
  int sourceNext_ = 0;
};

}  // namespace features::image_tools
