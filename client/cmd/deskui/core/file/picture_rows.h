#pragma once

// Pictures reduced as their rows arrive, so that a preview never holds the picture it shows: each
// output pixel is the rounded mean of the input pixels its box covers. For the readers of
// core/file only; any thread.

#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

namespace core::file::picture_readers {

// The output column (or row) of each source one, walked in order without a table of the source's
// size: source x goes to x × out / in.
class ReducedSpan final {
 public:
  ReducedSpan(int in, int out) : in_(in), out_(out) {}
  [[nodiscard]] int of(qint64 at) const { return int(at * out_ / in_); }
  // The first source index that goes to output o.
  [[nodiscard]] qint64 firstOf(qint64 o) const { return (o * in_ + out_ - 1) / out_; }
  [[nodiscard]] qint64 countOf(qint64 o) const { return firstOf(o + 1) - firstOf(o); }
  [[nodiscard]] int out() const { return out_; }

 private:
  qint64 in_;
  qint64 out_;
};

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
  ReducedSpan columns_;
  std::vector<quint64> sums_;
  std::vector<quint32> counts_;
  int outRow_ = 0;
};

// Pixels reduced as they come in any order (an interlaced picture's passes, a run-length picture's
// runs, a frame drawn on a larger canvas): each output pixel is the rounded mean of its box, the
// box's pixels never given counting as the background. Holds sums for the output's pixels only.
class ReducingCanvas final {
 public:
  ReducingCanvas(QImage& image, QSize source, int channels);
  // count pixels of `channels` bytes each for row y, at columns x, x + step, x + 2 × step, ...
  void add(int y, qint64 x, int step, const uchar* pixels, qint64 count);
  // After the last pixel; background: `channels` bytes.
  void finish(const uchar* background);

 private:
  template <class Sum>
  void addTo(std::vector<Sum>& sums, int y, qint64 x, int step, const uchar* pixels, qint64 count);
  template <class Sum>
  void finishFrom(const std::vector<Sum>& sums, const uchar* background);
  QImage& image_;
  int channels_;
  ReducedSpan columns_;
  ReducedSpan rows_;
  bool wide_ = false;
  std::vector<quint32> narrow_;
  std::vector<quint64> wideSums_;
  std::vector<quint32> counts_;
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
