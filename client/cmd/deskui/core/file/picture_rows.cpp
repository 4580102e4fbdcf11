#include "core/file/picture_rows.h"

#include <algorithm>
#include <cstring>

namespace core::file::picture_readers {

ReducingRows::ReducingRows(QImage& image, QSize source, int channels)
    : image_(image), source_(source), out_(image.size()), channels_(channels) {
  column_.resize(size_t(source.width()));
  for (int x = 0; x < source.width(); ++x) column_[size_t(x)] = int(qint64(x) * out_.width() / source.width());
  sums_.assign(size_t(out_.width()) * channels, 0);
  counts_.assign(size_t(out_.width()), 0);
}

void ReducingRows::flush() {
  uchar* line = image_.scanLine(outRow_);
  for (int ox = 0; ox < out_.width(); ++ox) {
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
  if (target != outRow_) {
    flush();
    outRow_ = target;
  }
  for (int x = 0; x < source_.width(); ++x) {
    const size_t ox = size_t(column_[size_t(x)]);
    for (int c = 0; c < channels_; ++c) sums_[ox * channels_ + c] += row[size_t(x) * channels_ + c];
    ++counts_[ox];
  }
}

void ReducingRows::finish() { flush(); }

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
  return fitInside.isEmpty() ? canvas : canvas.scaled(fitInside, fit).expandedTo(QSize(1, 1)).boundedTo(canvas);
}

}  // namespace core::file::picture_readers
