/*
 * Delivers a picture as rows of 32-bit pixels, cropped and resized on the way, without needing the
 * whole source in memory when a decoder supplies it. The source is either a row decoder in rows_
 * or a finished picture in image_, and the opening functions fill one of the two. setOutput comes
 * before the first read, as it fixes the window and creates the resampler. After that readRows
 * only moves forward: next_ counts rows delivered from the window, sourceNext_ rows taken from the
 * decoder.
 */
#include "features/tools/image/services/image_row_stream.h"

#include "core/file/picture_cap.h"
#include "core/file/picture_row_reader.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <cstring>

namespace features::image_tools {

namespace {

// Chooses the error after the decoder has refused a row. An interrupted read is kept apart from
// damaged data, and a stream opened without a path raises a general error, having no file to name.
[[noreturn]] void unreadable(const core::file::PictureRowReader& rows, const QString& path) {
  if (rows.failure() == core::file::PictureRowsRefusal::interrupted) throw ImageReadInterruptedError(path);
  // A file the stream knows is named as every unreadable picture is.
  if (!path.isEmpty()) throw ImageUnreadableError(path);
  throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("picture data unreadable"));
}

}  // namespace

ImageRowStream::ImageRowStream() = default;
ImageRowStream::~ImageRowStream() = default;

// A refusal gives null instead of an error, so the caller can decode another way. path_ stays
// empty on this road.
std::unique_ptr<ImageRowStream> ImageRowStream::openRows(const core::file::PictureSource& source, const QByteArray& format) {
  core::file::PictureRowsOpened opened = core::file::openPictureRows(source, {.format = format});
  if (!opened.rows) {
    return nullptr;
  }
  std::unique_ptr<ImageRowStream> stream(new ImageRowStream());
  // The facts are read before opened.rows is moved from; afterwards that pointer is null.
  stream->size_ = opened.rows->facts().size;
  stream->window_ = QRect(QPoint(0, 0), stream->size_);
  stream->rows_ = std::move(opened.rows);
  return stream;
}

std::unique_ptr<ImageRowStream> ImageRowStream::openJpeg(const core::file::PictureSource& source) {
  return openRows(source, QByteArrayLiteral("jpeg"));
}

std::unique_ptr<ImageRowStream> ImageRowStream::openPng(const core::file::PictureSource& source) {
  return openRows(source, QByteArrayLiteral("png"));
}

std::unique_ptr<ImageRowStream> ImageRowStream::ofImage(const QImage& image) {
  std::unique_ptr<ImageRowStream> stream(new ImageRowStream());
  // Rows are copied as 4 bytes per pixel, so the picture is first brought to the working format.
  stream->image_ = ensureWorkingImage(image);
  stream->size_ = stream->image_.size();
  stream->window_ = QRect(QPoint(0, 0), stream->size_);
  return stream;
}

// Unlike openRows, turns each refusal into an error naming the file, for callers with no other
// road.
std::unique_ptr<ImageRowStream> ImageRowStream::openPicture(const core::file::PictureSource& source,
                                                            const QByteArray& format, const QString& path, bool autoTransform) {
  core::file::PictureRowsOpened opened = core::file::openPictureRows(source, {.format = format, .autoTransform = autoTransform});
  if (!opened.rows) {
    switch (opened.refusal) {
      // Both cases raise the same error type but pass a different limit: the fixed pixel count
      // here, the memory figure of the attempt below.
      case core::file::PictureRowsRefusal::stopped:
        throw ImageTooLargeError(path, opened.canvas, kMaxImagePixels);
      case core::file::PictureRowsRefusal::overMemory:
        throw ImageTooLargeError(path, opened.canvas, opened.memory);
      case core::file::PictureRowsRefusal::interrupted:
        throw ImageReadInterruptedError(path);
      case core::file::PictureRowsRefusal::declined:
      case core::file::PictureRowsRefusal::tooLarge:
      case core::file::PictureRowsRefusal::undecodable:
        break;
    }
    throw ImageUnreadableError(path);
  }
  std::unique_ptr<ImageRowStream> stream(new ImageRowStream());
  stream->path_ = path;
  stream->size_ = opened.rows->facts().size;
  stream->window_ = QRect(QPoint(0, 0), stream->size_);
  stream->rows_ = std::move(opened.rows);
  return stream;
}

std::unique_ptr<ImageRowStream> ImageRowStream::openChecked(const core::file::PictureSource& source,
                                                            const QByteArray& format, QSize size, const QString& path) {
  std::unique_ptr<ImageRowStream> stream = openPicture(source, format, path);
  stream->path_ = path;
  // The caller has already planned with this size. A picture that now opens with another one is
  // refused before a row is read.
  if (stream->sourceSize() != size) {
    throw ImageUnreadableError(path);
  }
  return stream;
}

QSize ImageRowStream::sourceSize() const { return rows_ ? rows_->facts().size : image_.size(); }

bool ImageRowStream::hasAlpha() const { return rows_ ? rows_->facts().alpha : image_.hasAlphaChannel(); }

// size is the whole resized picture and window the part of it to deliver, in its coordinates. For
// a fill that is 1067×800 with an 800×800 window at x = 133.
void ImageRowStream::setOutput(QSize size, QRect window) {
  size_ = size;
  window_ = window;
  const QSize source = sourceSize();
  // At the source's own size no resampler is made, and readRows merely crops.
  if (size != source) {
    resampler_ = std::make_unique<LinearRowResampler>(source.width(), source.height(), size.width(), size.height(),
                                                      window.x(), window.width(), window.y(), window.height());
    for (auto& row : held_) {
      row.resize(static_cast<size_t>(source.width()));
    }
  }
}

QSize ImageRowStream::outputSize() const { return window_.size(); }

qint64 ImageRowStream::heldBytesOf(const core::file::PictureSource& source, const QByteArray& format, QSize size) {
  const core::file::PictureRowsOpened opened = core::file::openPictureRows(source, {.format = format, .probe = true});
  // When no row reader opens, the estimate is the whole picture at 4 bytes a pixel: 1000×500 gives
  // 2000000. Widening to qint64 first keeps large sizes from overflowing.
  return opened.rows ? opened.rows->facts().heldBytes : qint64(size.width()) * size.height() * 4;
}

qint64 ImageRowStream::heldBytes() const {
  return rows_ ? rows_->facts().heldBytes : image_.sizeInBytes();
}

void ImageRowStream::readSourceRows(uchar* first, qsizetype stride, int count) {
  if (rows_) {
    if (!rows_->readRows(first, stride, count)) {
      unreadable(*rows_, path_);
    }
  } else {
    const qsizetype bytes = static_cast<qsizetype>(image_.width()) * 4;
    for (int i = 0; i < count; ++i) {
      std::memcpy(first + stride * i, image_.constScanLine(sourceNext_ + i), static_cast<size_t>(bytes));
    }
  }
  // Reached only after a successful read, since unreadable throws; sourceNext_ thus stays equal to
  // the decoder's position.
  sourceNext_ += count;
}

void ImageRowStream::skipSourceRows(int count) {
  // Callers pass y − sourceNext_, which is 0 when the wanted row comes next.
  if (count <= 0) {
    return;
  }
  if (!rows_->skipRows(count)) {
    unreadable(*rows_, path_);
  }
  sourceNext_ += count;
}

// Rows are asked for in order that never goes back by more than the two held.
const QRgb* ImageRowStream::sourceRow(int y) {
  // A picture in memory can be read at any row, so its pixels are handed out without a copy.
  if (!decoding()) {
    return reinterpret_cast<const QRgb*>(image_.constScanLine(y));
  }
  // When enlarging, several output rows need the same pair of source rows, and the decoder cannot
  // go back for them.
  for (int i = 0; i < 2; ++i) {
    if (heldRow_[i] == y) {
      return held_[i].data();
    }
  }
  skipSourceRows(y - sourceNext_);
  // Replace the older of the two.
  const int slot = heldRow_[0] < heldRow_[1] ? 0 : 1;
  readSourceRows(reinterpret_cast<uchar*>(held_[slot].data()), 0, 1);
  heldRow_[slot] = y;
  return held_[slot].data();
}

// Continues where the previous call stopped, so a window can be read in bands of any height.
void ImageRowStream::readRows(uchar* first, qsizetype stride, int count) {
  for (int i = 0; i < count; ++i, ++next_) {
    const int y = window_.y() + next_;
    auto* out = reinterpret_cast<QRgb*>(first + stride * i);
    if (!resampler_) {
      if (decoding()) {
        // Rows above the window still have to pass through the decoder. A window starting at y =
        // 100 skips 100 rows here, then none.
        skipSourceRows(y - sourceNext_);
        // The decoder delivers full rows, so it may write straight to the output only when the
        // window is as wide as the picture.
        if (window_.x() == 0 && window_.width() == size_.width()) {
          readSourceRows(reinterpret_cast<uchar*>(out), 0, 1);
          continue;
        }
        // setOutput sizes the held rows only when resampling, so this road makes its own buffer.
        // held_[0] is free here because sourceRow is not used without a resampler.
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
    // Loading the bottom row replaces the held row with the lower number, so the top pointer stays
    // valid while rows are asked for in order.
    const QRgb* bottom = sourceRow(resampler_->bottomRow(y));
    resampler_->resampleRow(top, bottom, y, out);
  }
}

QImage ImageRowStream::readAll() {
  QImage out = newWorkingImage(window_.width(), window_.height(), hasAlpha());
  // Rows are stored from the top of the picture, so the whole window is filled only if none has
  // been read before.
  readRows(out.bits(), out.bytesPerLine(), window_.height() - next_);
  return out;
}

}  // namespace features::image_tools
