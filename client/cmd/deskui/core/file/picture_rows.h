#pragma once

// Pictures reduced as their rows arrive, so that a preview never holds the picture it shows: each
// output pixel is the rounded mean of the input pixels its box covers. For the readers of
// core/file only; any thread.

#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

namespace core::file::picture_readers {

class ReducingRows final {
 public:
  // Into image (whose size is the output's) from rows of `source` pixels of `channels` bytes each,
  // laid out as the image's.
  ReducingRows(QImage& image, QSize source, int channels);
  // Every row once, top to bottom.
  void add(int y, const uchar* row);
  // After the last row.
  void finish();

 private:
  void flush();
  QImage& image_;
  QSize source_;
  QSize out_;
  int channels_;
  std::vector<int> column_;
  std::vector<quint64> sums_;
  std::vector<quint32> counts_;
  int outRow_ = 0;
};

// Rec. 601 luma, as the code readers weigh colours.
[[nodiscard]] inline uchar lumaOf(QRgb pixel) {
  return uchar((306 * qRed(pixel) + 601 * qGreen(pixel) + 117 * qBlue(pixel) + 512) >> 10);
}

// Decoded rows of QRgb handed on as a reader's request asks: into the picture as they are, as their
// luma, and reduced to the picture's size where it is smaller than the rows.
class PictureRowSink final {
 public:
  // The picture is Format_Grayscale8 for luma, else of the rows' own format.
  PictureRowSink(QImage& image, QSize source, bool luma);
  void add(int y, const QRgb* row);
  void finish();

 private:
  QImage& image_;
  bool luma_;
  std::vector<uchar> grey_;
  std::optional<ReducingRows> reducing_;
};

// The size a decode of `canvas` reduced to the box gives (KeepAspectRatioByExpanding: covering
// it), never larger than the canvas; the canvas itself for an empty box.
[[nodiscard]] QSize reducedSize(QSize canvas, QSize fitInside, Qt::AspectRatioMode fit);

}  // namespace core::file::picture_readers
