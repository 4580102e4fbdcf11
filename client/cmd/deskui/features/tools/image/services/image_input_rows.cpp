/*
 * Reads a picture as bands of rows and builds the passes that hand those rows, turned or edited,
 * to an output writer's sink. Both pass builders return a function that runs input.pass each time
 * it is called, so a writer may ask for the rows repeatedly. That function holds the input by
 * reference, so the ImageInputRows must outlive it. Band memory is reused, so a sink has to finish
 * with its rows before it returns.
 */
#include "features/tools/image/services/image_input_rows.h"

#include "core/file/picture_memory.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <algorithm>
#include <cstring>

namespace features::image_tools {

namespace {

// Rows read or handed on at a time.
constexpr int kInputBandRows = 32;

}  // namespace

// Members are initialised in the order they are declared, so the header is read through source_
// and path_ after the parameters were moved into them.
ImageInputRows::ImageInputRows(core::file::PictureSource source, QString path, const QByteArrayList& formats)
    : source_(std::move(source)), path_(std::move(path)), header_(readImageHeader(source_, path_, formats)) {
  // Checked on the header alone, before a row reader is opened for an oversized picture.
  if (header_.tooLarge()) {
    throw ImageTooLargeError(path_, header_.canvas, kMaxImagePixels);
  }
  stream_ = ImageRowStream::openChecked(source_, header_.format, header_.size, path_);
  alpha_ = stream_->hasAlpha();
}

// Defined here because the header only declares ImageRowStream, and unique_ptr needs the complete
// type to delete it.
ImageInputRows::~ImageInputRows() = default;

void ImageInputRows::pass(int bandRows, const Band& band) {
  if (!fresh_) {
    // One reader at a time: a picture decoded whole there is never held twice.
    stream_.reset();
    stream_ = ImageRowStream::openChecked(source_, header_.format, header_.size, path_);
  }
  // Cleared before the first read, so a pass that stops early or throws also makes the next one
  // start again from the top.
  fresh_ = false;
  const int width = header_.size.width();
  const int height = header_.size.height();
  // The inner max keeps the upper limit at 1 or more, as std::clamp needs its limits in order.
  const int rows = std::clamp(bandRows, 1, std::max(1, height));
  rows_.resize(static_cast<size_t>(width) * static_cast<size_t>(rows));
  const qsizetype stride = qsizetype(width) * 4;
  auto* first = reinterpret_cast<uchar*>(rows_.data());
  for (int top = 0; top < height; top += rows) {
    // The last band may be shorter: 100 rows in bands of 32 come as 32, 32, 32 and 4.
    const int count = std::min(rows, height - top);
    // Handlers are tried in order, so the two specific errors leave unchanged before the general
    // one is replaced by an error naming the file. The band runs outside the try, so what it
    // raises is not reported as a read error.
    try {
      stream_->readRows(first, stride, count);
    } catch (const ImageReadInterruptedError&) {
      throw;
    } catch (const ImageUnreadableError&) {
      throw;
    } catch (const ImageToolError&) {
      throw ImageUnreadableError(path_);
    }
    if (!band(top, count, first, stride)) return;
  }
}

// Cases 5 and 7 are the two diagonal mirrors, made of a quarter turn and a left-to-right mirror:
// for 5, (x, y) ends at (y, x). Orientation 1 and values outside 1 to 8 leave the picture alone.
ImageTurn ImageTurn::ofOrientation(int orientation) {
  switch (orientation) {
    case 2:
      return {0, true, false};
    case 3:
      return {180, false, false};
    case 4:
      return {0, false, true};
    case 5:
      return {90, true, false};
    case 6:
      return {90, false, false};
    case 7:
      return {270, true, false};
    case 8:
      return {270, false, false};
    default:
      return {};
  }
}

qint64 turnedRowsBudget() { return core::file::pictureMemoryBound() / 6; }

ImageRowsPass turnedRowsPass(ImageInputRows& input, ImageTurn turn, qint64 budget) {
  if (budget <= 0) budget = turnedRowsBudget();
  return [&input, turn, budget](const ImageRowsSink& sink) {
    const QSize in = input.size();
    const QSize out = turn.turnedSize(in);
    const bool quarter = turn.quarter();
    const int a = turn.angle;
    // Each output row is one line of the input (a row, or a column for a quarter turn): taken from
    // the last line up (descending) and read from its end (reversed) where the turn says so.
    const bool descending = (a == 0 && turn.flipVertical) || (a == 180 && !turn.flipVertical) ||
                            (a == 90 && turn.flipVertical) || (a == 270 && !turn.flipVertical);
    // At 90 degrees output row 0 is input column 0 read from the bottom up, so that turn is
    // reversed unless a left-to-right mirror undoes it.
    const bool reversed = (a == 0 || a == 270) ? turn.flipHorizontal : !turn.flipHorizontal;
    const int lines = out.height();
    const int length = out.width();
    // Rows already in output order need no held lines: they are reversed in place if asked and
    // passed straight on.
    if (!quarter && !descending) {
      input.pass(kInputBandRows, [&](int, int count, uchar* first, qsizetype stride) {
        if (reversed) {
          for (int i = 0; i < count; ++i) {
            auto* row = reinterpret_cast<QRgb*>(first + stride * i);
            std::reverse(row, row + length);
          }
        }
        sink(first, stride, count);
        return true;
      });
      return;
    }
    // At least one line is held however small the budget. A 7x5 picture turned by 90 has 7 lines
    // of 20 bytes: a budget of 84 holds 4 and takes two passes, a budget of 1 takes seven.
    const int perBand = static_cast<int>(std::clamp<qint64>(budget / (qint64(length) * 4), 1, lines));
    std::vector<QRgb> held(static_cast<size_t>(perBand) * static_cast<size_t>(length));
    std::vector<QRgb> band(static_cast<size_t>(kInputBandRows) * static_cast<size_t>(length));
    for (int f0 = 0; f0 < lines; f0 += perBand) {
      const int f1 = std::min(lines, f0 + perBand);
      const int lo = descending ? lines - f1 : f0;
      const int hi = descending ? lines - f0 : f1;
      if (!quarter) {
        input.pass(kInputBandRows, [&](int top, int count, uchar* first, qsizetype stride) {
          for (int i = 0; i < count; ++i) {
            const int y = top + i;
            if (y >= lo && y < hi) {
              std::memcpy(held.data() + size_t(y - lo) * size_t(length), first + stride * i, size_t(length) * 4);
            }
          }
          return top + count < hi;  // the rows below its band are not read
        });
      } else {
        input.pass(kInputBandRows, [&](int top, int count, uchar* first, qsizetype stride) {
          for (int i = 0; i < count; ++i) {
            const auto* row = reinterpret_cast<const QRgb*>(first + stride * i);
            QRgb* column = held.data() + (top + i);
            // Transposes while reading: input row top + i fills position top + i of each held
            // line. Each held column needs all the input rows, so this pass cannot stop early.
            for (int c = lo; c < hi; ++c) column[size_t(c - lo) * size_t(length)] = row[c];
          }
          return true;
        });
      }
      for (int f = f0; f < f1; f += kInputBandRows) {
        const int count = std::min(kInputBandRows, f1 - f);
        for (int r = 0; r < count; ++r) {
          // Counts down from hi - 1 to lo when descending, so line - lo stays within the held
          // lines.
          const int line = descending ? lines - 1 - (f + r) : f + r;
          const QRgb* from = held.data() + size_t(line - lo) * size_t(length);
          QRgb* to = band.data() + size_t(r) * size_t(length);
          if (reversed) {
            std::reverse_copy(from, from + length, to);
          } else {
            std::memcpy(to, from, size_t(length) * 4);
          }
        }
        sink(reinterpret_cast<const uchar*>(band.data()), qsizetype(length) * 4, count);
      }
    }
  };
}

ImageRowsPass editedRowsPass(ImageInputRows& input, ImageBandEdit edit) {
  return [&input, edit = std::move(edit)](const ImageRowsSink& sink) {
    // Each pass reads the rows anew, so an edit made in place is not applied twice when a writer
    // asks for a second pass.
    input.pass(kInputBandRows, [&](int top, int count, uchar* first, qsizetype stride) {
      edit(top, count, first, stride);
      sink(first, stride, count);
      return true;
    });
  };
}

}  // namespace features::image_tools
