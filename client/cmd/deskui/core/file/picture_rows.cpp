/*
 * Averages a picture down while its pixels arrive: a source pixel is added to the sums of the
 * output pixel whose box holds it, and the sums are later divided with rounding. ReducingRows
 * needs rows in order and keeps sums for one output row; ReducingCanvas takes pixels in any order,
 * so it keeps sums for the whole output. PictureRowSink converts to luma if asked, then copies
 * rows or passes them to ReducingRows. The image is held by reference and must outlive them, and a
 * reduced one is complete only after finish.
 */
#include "core/file/picture_rows.h"

#include <algorithm>
#include <cstring>

namespace core::file::picture_readers {

ReducingRows::ReducingRows(QImage& image, QSize source, int channels)
    : image_(image), source_(source), out_(image.size()), channels_(channels), columns_(source.width(), out_.width()) {
  sums_.assign(size_t(out_.width()) * channels, 0);
  counts_.assign(size_t(out_.width()), 0);
}

void ReducingRows::flush() {
  uchar* line = image_.scanLine(outRow_);
  for (int ox = 0; ox < out_.width(); ++ox) {
    // The maximum avoids dividing by zero where a column got no pixel; adding n / 2 rounds to
    // nearest, so 10, 11 and 11 give (32 + 1) / 3 = 11.
    const quint64 n = std::max<quint32>(1, counts_[size_t(ox)]);
    for (int c = 0; c < channels_; ++c) {
      line[size_t(ox) * channels_ + c] = uchar((sums_[size_t(ox) * channels_ + c] + n / 2) / n);
    }
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  std::fill(counts_.begin(), counts_.end(), 0);
}

void ReducingRows::add(int y, const uchar* row) {
  const int target = int(qint64(y) * out_.height() / source_.height());
  // With 10 rows going to 4, rows 0 to 2 share output row 0 and row 3 flushes it, before its own
  // samples reach the sums.
  if (target != outRow_) {
    flush();
    outRow_ = target;
  }
  qint64 x = 0;
  for (int ox = 0; ox < out_.width(); ++ox) {
    const qint64 end = columns_.firstOf(ox + 1);
    quint64* sum = sums_.data() + size_t(ox) * channels_;
    counts_[size_t(ox)] += quint32(end - x);
    for (; x < end; ++x) {
      for (int c = 0; c < channels_; ++c) sum[c] += row[size_t(x) * channels_ + c];
    }
  }
}

void ReducingRows::finish() { flush(); }

ReducingCanvas::ReducingCanvas(QImage& image, QSize source, int channels)
    : image_(image),
      channels_(channels),
      columns_(source.width(), image.width()),
      rows_(source.height(), image.height()) {
  // Box 0 is as large as any, so its area, with a margin, picks the sum type: 32 bits hold
  // 16843009 samples of 255, and more could wrap.
  const qint64 box = (columns_.countOf(0) + 1) * (rows_.countOf(0) + 1);
  wide_ = box > qint64(0xFFFFFFFFu / 255u);
  const size_t pixels = size_t(image.width()) * size_t(image.height());
  if (wide_) {
    wideSums_.assign(pixels * size_t(channels), 0);
  } else {
    narrow_.assign(pixels * size_t(channels), 0);
  }
  counts_.assign(pixels, 0);
}

template <class Sum>
void ReducingCanvas::addTo(std::vector<Sum>& sums, int y, qint64 x, int step, const uchar* pixels, qint64 count) {
  const size_t row = size_t(rows_.of(y)) * size_t(image_.width());
  int ox = columns_.of(x);
  qint64 next = columns_.firstOf(ox + 1);
  // The output column only moves forward, so step must be positive; one step may cross several
  // boxes, hence the inner loop.
  for (qint64 k = 0; k < count; ++k, x += step) {
    while (x >= next) next = columns_.firstOf(++ox + 1);
    const size_t at = row + size_t(ox);
    Sum* sum = sums.data() + at * size_t(channels_);
    for (int c = 0; c < channels_; ++c) sum[c] += pixels[size_t(k) * channels_ + c];
    ++counts_[at];
  }
}

void ReducingCanvas::add(int y, qint64 x, int step, const uchar* pixels, qint64 count) {
  if (wide_) {
    addTo(wideSums_, y, x, step, pixels, count);
  } else {
    addTo(narrow_, y, x, step, pixels, count);
  }
}

template <class Sum>
void ReducingCanvas::finishFrom(const std::vector<Sum>& sums, const uchar* background) {
  for (int oy = 0; oy < image_.height(); ++oy) {
    uchar* line = image_.scanLine(oy);
    const quint64 high = quint64(rows_.countOf(oy));
    for (int ox = 0; ox < image_.width(); ++ox) {
      const size_t at = size_t(oy) * size_t(image_.width()) + size_t(ox);
      const quint64 box = std::max<quint64>(1, high * quint64(columns_.countOf(ox)));
      // If 4 pixels of a 6-pixel box came as 200 and the background is 255, the result is (800 + 2
      // × 255 + 3) / 6 = 218.
      const quint64 missing = box > counts_[at] ? box - counts_[at] : 0;
      for (int c = 0; c < channels_; ++c) {
        const quint64 total = quint64(sums[at * size_t(channels_) + c]) + missing * background[c];
        line[size_t(ox) * channels_ + c] = uchar((total + box / 2) / box);
      }
    }
  }
}

void ReducingCanvas::finish(const uchar* background) {
  if (wide_) {
    finishFrom(wideSums_, background);
  } else {
    finishFrom(narrow_, background);
  }
}

PictureRowSink::PictureRowSink(QImage& image, QSize source, bool luma) : image_(image), luma_(luma) {
  if (luma) grey_.resize(size_t(source.width()));
  if (image.size() != source) reducing_.emplace(image, source, luma ? 1 : 4);
}

void PictureRowSink::add(int y, const QRgb* row) {
  const auto* bytes = reinterpret_cast<const uchar*>(row);
  if (luma_) {
    for (size_t x = 0; x < grey_.size(); ++x) grey_[x] = lumaOf(row[x]);
    bytes = grey_.data();
  }
  if (reducing_) {
    reducing_->add(y, bytes);
  } else {
    std::memcpy(image_.scanLine(y), bytes, size_t(image_.width()) * (luma_ ? 1 : 4));
  }
}

void PictureRowSink::finish() {
  if (reducing_) reducing_->finish();
}

QSize reducedSize(QSize canvas, QSize fitInside, Qt::AspectRatioMode fit) {
  // A very flat canvas can scale to no height: 10000 × 10 into 100 × 100 gives 100 × 0, raised
  // here to 100 × 1.
  return fitInside.isEmpty() ? canvas : canvas.scaled(fitInside, fit).expandedTo(QSize(1, 1)).boundedTo(canvas);
}

}  // namespace core::file::picture_readers
