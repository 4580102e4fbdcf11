#include "features/tools/image/services/image_row_stream.h"

#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_pixels.h"

#include <cstring>

namespace features::image_tools {

ImageRowStream::ImageRowStream() = default;
ImageRowStream::~ImageRowStream() = default;

std::unique_ptr<ImageRowStream> ImageRowStream::openJpeg(const QByteArray& bytes) {
  auto decoder = JpegRowDecoder::open(bytes);
  if (!decoder) {
    return nullptr;
  }
  std::unique_ptr<ImageRowStream> stream(new ImageRowStream());
  stream->bytes_ = bytes;
  stream->size_ = QSize(decoder->width(), decoder->height());
  stream->window_ = QRect(QPoint(0, 0), stream->size_);
  stream->decoder_ = std::move(decoder);
  return stream;
}

std::unique_ptr<ImageRowStream> ImageRowStream::ofImage(const QImage& image) {
  std::unique_ptr<ImageRowStream> stream(new ImageRowStream());
  stream->image_ = ensureWorkingImage(image);
  stream->size_ = stream->image_.size();
  stream->window_ = QRect(QPoint(0, 0), stream->size_);
  return stream;
}

QSize ImageRowStream::sourceSize() const { return decoder_ ? QSize(decoder_->width(), decoder_->height()) : image_.size(); }

bool ImageRowStream::hasAlpha() const { return !decoder_ && image_.hasAlphaChannel(); }

void ImageRowStream::setOutput(QSize size, QRect window) {
  size_ = size;
  window_ = window;
  const QSize source = sourceSize();
  if (size != source) {
    resampler_ = std::make_unique<LinearRowResampler>(source.width(), source.height(), size.width(), size.height(),
                                                      window.x(), window.width());
    for (auto& row : held_) {
      row.resize(static_cast<size_t>(source.width()));
    }
  }
}

QSize ImageRowStream::outputSize() const { return window_.size(); }

void ImageRowStream::readSourceRows(uchar* first, qsizetype stride, int count) {
  if (decoder_) {
    decoder_->readRows(first, stride, count);
  } else {
    const qsizetype bytes = static_cast<qsizetype>(image_.width()) * 4;
    for (int i = 0; i < count; ++i) {
      std::memcpy(first + stride * i, image_.constScanLine(sourceNext_ + i), static_cast<size_t>(bytes));
    }
  }
  sourceNext_ += count;
}

// Rows are asked for in order that never goes back by more than the two held.
const QRgb* ImageRowStream::sourceRow(int y) {
  if (!decoder_) {
    return reinterpret_cast<const QRgb*>(image_.constScanLine(y));
  }
  for (int i = 0; i < 2; ++i) {
    if (heldRow_[i] == y) {
      return held_[i].data();
    }
  }
  if (sourceNext_ < y) {
    decoder_->skipRows(y - sourceNext_);
    sourceNext_ = y;
  }
  // Replace the older of the two.
  const int slot = heldRow_[0] < heldRow_[1] ? 0 : 1;
  readSourceRows(reinterpret_cast<uchar*>(held_[slot].data()), 0, 1);
  heldRow_[slot] = y;
  return held_[slot].data();
}

void ImageRowStream::readRows(uchar* first, qsizetype stride, int count) {
  for (int i = 0; i < count; ++i, ++next_) {
    const int y = window_.y() + next_;
    auto* out = reinterpret_cast<QRgb*>(first + stride * i);
    if (!resampler_) {
      if (decoder_) {
        if (sourceNext_ < y) {
          decoder_->skipRows(y - sourceNext_);
          sourceNext_ = y;
        }
        if (window_.x() == 0 && window_.width() == size_.width()) {
          readSourceRows(reinterpret_cast<uchar*>(out), 0, 1);
          continue;
        }
        held_[0].resize(static_cast<size_t>(size_.width()));
        readSourceRows(reinterpret_cast<uchar*>(held_[0].data()), 0, 1);
        std::memcpy(out, held_[0].data() + window_.x(), static_cast<size_t>(window_.width()) * 4);
      } else {
        std::memcpy(out, reinterpret_cast<const QRgb*>(image_.constScanLine(y)) + window_.x(),
                    static_cast<size_t>(window_.width()) * 4);
      }
      continue;
    }
    const QRgb* top = sourceRow(resampler_->topRow(y));
    const QRgb* bottom = sourceRow(resampler_->bottomRow(y));
    resampler_->resampleRow(top, bottom, y, out);
  }
}

QImage ImageRowStream::readAll() {
  QImage out = newWorkingImage(window_.width(), window_.height(), hasAlpha());
  readRows(out.bits(), out.bytesPerLine(), window_.height() - next_);
  return out;
}

}  // namespace features::image_tools
