#pragma once

// The rows of one input picture, top to bottom, at a chosen size: a JPEG decoded as the rows are
// asked for (never held whole), or a picture already decoded; resized with the bilinear
// arithmetic of resizeLinear when the size differs. Only a window of columns and rows of the
// resized picture may be asked for (the crop of a fill). Pure; any one thread at a time.

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

namespace features::image_tools {

class JpegRowDecoder;
class LinearRowResampler;

class ImageRowStream final {
 public:
  // A JPEG the row decoder takes, else none (the caller decodes the whole picture instead). The
  // stream keeps a reference to the bytes.
  [[nodiscard]] static std::unique_ptr<ImageRowStream> openJpeg(const QByteArray& bytes);
  [[nodiscard]] static std::unique_ptr<ImageRowStream> ofImage(const QImage& image);
  ~ImageRowStream();

  [[nodiscard]] QSize sourceSize() const;
  [[nodiscard]] bool hasAlpha() const;
  // Resize to size, then keep the window (within size); at most once, before the first row.
  void setOutput(QSize size, QRect window);
  [[nodiscard]] QSize outputSize() const;
  // The next count rows of the window into first, first + stride, …. A damaged JPEG raises
  // ImageToolError (state).
  void readRows(uchar* first, qsizetype stride, int count);
  // All rows of the window as a new picture.
  [[nodiscard]] QImage readAll();

 private:
  ImageRowStream();
  const QRgb* sourceRow(int y);
  void readSourceRows(uchar* first, qsizetype stride, int count);

  QByteArray bytes_;  // what the decoder reads from
  std::unique_ptr<JpegRowDecoder> decoder_;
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
