/*
 * Decodes pictures for the image tools and does their basic pixel work: scaling, greyscale and
 * alpha blending. Decoding goes through one reader with a size cap. Most operations first bring
 * their input to the working format, RGB32 or ARGB32 with four bytes a pixel, which is what lets
 * them treat a row as an array of QRgb. Larger loops are cut into bands of rows that run in
 * parallel. Sizes or allocations that can't be served raise ImageToolError instead of passing on a
 * null image.
 */
#include "features/tools/image/services/image_pixels.h"

#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <cstring>
#include <optional>
#include <vector>

namespace features::image_tools {

namespace {

// Below this many pixels a loop runs on the calling thread alone; bigger loops are cut into
// bands of about this size for the pixel threads.
constexpr qint64 kPixelsPerBand = 1 << 17;

}  // namespace

// An image already in a working format comes back as a shared reference, with its text and
// resolution still attached. Others, premultiplied ARGB included, are converted. A null image
// stays null.
QImage ensureWorkingImage(const QImage& image) {
  const auto format = image.format();
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ? image : workingImage(image);
}

// Empty means either not recognized or not in the list; callers can't tell the two apart.
QByteArray detectImageFormat(const core::file::PictureSource& source, const QByteArrayList& formats) {
  const QByteArray format = core::file::pictureFormatOf(source);
  return formats.contains(format) ? format : QByteArray();
}

namespace {

// The pixels of a picture only this call holds, under a fresh image that carries no text, colour
// space or resolution: the buffer itself, not a copy of it.
QImage bareImageOf(QImage image) {
  // The QImage moves to the heap because the new image only borrows its pixels. The cleanup
  // function deletes it when the last image sharing the buffer goes.
  auto* holder = new QImage(std::move(image));
  // bits() copies the pixels if another QImage still shares them, so the caller must hand over its
  // only reference to avoid a second buffer.
  uchar* bits = holder->bits();
  return QImage(bits, holder->width(), holder->height(), holder->bytesPerLine(), holder->format(),
                [](void* held) { delete static_cast<QImage*>(held); }, holder);
}

// The one reader, within the cap, of the formats the tools take. A picture refused for the memory
// its decode would hold raises ImageTooLargeError without a path, one whose reader ended first
// PictureReadInterrupted (its callers name the file).
QImage toolDecode(const core::file::PictureSource& source, bool keepGrey, QSize fitInside = {}, bool luma = false,
                  const QByteArrayList& formats = kImageToolFormats) {
  const QByteArray format = detectImageFormat(source, formats);
  // A null image, not an exception, reports a format the tools don't take.
  if (format.isEmpty()) return {};
  const core::file::PictureLimits limits{.formats = formats};
  // The canvas size is put to the cap through admit. The lambda refers to limits, which lives
  // until this function ends.
  core::file::PictureRead read =
      core::file::readPicture(source, format,
                              {.admit = [&limits](QSize canvas) { return core::file::pictureFits(canvas, limits); },
                               .fitInside = fitInside,
                               .keepGrey = keepGrey,
                               .luma = luma});
  // Within the cap, but its library would need more than the bound: said so, not "unreadable".
  if (read.memory.refused()) throw ImageTooLargeError(QString(), read.canvas, read.memory);
  // The reader ended first: neither damaged nor too large (its callers name the file).
  if (read.interrupted) throw core::file::PictureReadInterrupted();
  // A member of a local isn't moved by a plain return; the move leaves no second reference to the
  // pixels behind.
  return std::move(read.image);
}

}  // namespace

// Grey pictures stay grey here, so the result may not be in a working format and can need
// ensureWorkingImage before its rows are read as QRgb.
QImage decodeImageAsStored(const core::file::PictureSource& source) { return toolDecode(source, true); }

QImage decodeImage(const core::file::PictureSource& source) {
  // Straight into the working format (RGB32 or ARGB32): no second copy of a large picture.
  return toolDecode(source, false);
}

QImage decodeImageLuma(const core::file::PictureSource& source) { return toolDecode(source, true, {}, true); }

QImage decodeImageThumbnail(const core::file::PictureSource& source, int maxSide, const QByteArrayList& formats) {
  // The square is a box to fit inside, so maxSide bounds both width and height.
  return toolDecode(source, true, QSize(maxSide, maxSide), false, formats);
}

QImage newWorkingImage(int width, int height, bool withAlpha) {
  if (width < 1 || height < 1) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片尺寸无效"));
  }
  QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // QImage reports a failed allocation as a null image, which later scanLine calls could not
  // survive.
  if (image.isNull()) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片过大，无法处理"));
  }
  // A new QImage holds undefined memory, so it is cleared: transparent with alpha, opaque black
  // without.
  image.fill(withAlpha ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
  return image;
}

// For callers that give up their image. It avoids the second full buffer that workingImage needs,
// which counts for large pictures.
QImage workingImageOf(QImage&& image) {
  if (image.isNull()) {
    return {};
  }
  const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  // Converted in place where the depth allows it; else the source goes as soon as the copy is made.
  QImage converted = std::move(image).convertToFormat(format);
  if (converted.isNull()) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片过大，无法处理"));
  }
  return bareImageOf(std::move(converted));
}

// The caller keeps its image, so the pixels are copied into a new one instead of being taken over.
QImage workingImage(const QImage& image) {
  if (image.isNull()) {
    return {};
  }
  const bool alpha = image.hasAlphaChannel();
  // This may return the very buffer of the source when the format already fits, which is why it
  // isn't handed out directly.
  QImage converted = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (converted.isNull()) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片过大，无法处理"));
  }
  // A fresh buffer: nothing of the source's text, colour space or resolution travels on.
  QImage clean(converted.width(), converted.height(), converted.format());
  if (clean.isNull()) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片过大，无法处理"));
  }
  // Only the visible pixels are copied, four bytes each; the row stride isn't assumed to be the
  // same in both images.
  const qsizetype rowBytes = static_cast<qsizetype>(converted.width()) * 4;
  for (int y = 0; y < converted.height(); ++y) {
    std::memcpy(clean.scanLine(y), converted.constScanLine(y), static_cast<size_t>(rowBytes));
  }
  return clean;
}

QImage withAlphaChannel(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32) {
    return image;
  }
  // RGB32 pixels become fully opaque ones; their colours don't change.
  QImage out = ensureWorkingImage(image).convertToFormat(QImage::Format_ARGB32);
  if (out.isNull()) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片过大，无法处理"));
  }
  return out;
}

// For each output position, finds the two input positions to mix and the weight of the second.
// Positions are absolute in the full output, so a window gets the same taps as the whole picture
// would.
std::vector<LinearRowResampler::Tap> LinearRowResampler::tapsFor(int inSize, int outSize, int first, int count) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(0, count)));
  const double scale = static_cast<double>(inSize) / outSize;
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    // Pixel centres are matched, hence the halves. From 4 to 2 pixels, output 0 lies at 0.5 * 2 -
    // 0.5 = 0.5, midway between inputs 0 and 1. From 2 to 4, output 0 would lie at -0.25 and is
    // clamped to 0.
    const double at = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(inSize - 1));
    const int low = static_cast<int>(std::floor(at));
    // At the last input pixel both taps name that pixel, so nothing is read past the end.
    taps[static_cast<size_t>(k)] = {low, std::min(low + 1, inSize - 1), at - low};
  }
  return taps;
}

LinearRowResampler::LinearRowResampler(int inWidth, int inHeight, int outWidth, int outHeight, int firstColumn,
                                       int columns, int firstRow, int rows)
    : xs_(tapsFor(inWidth, outWidth, firstColumn, columns)),
      ys_(tapsFor(inHeight, outHeight, firstRow, rows < 0 ? outHeight - firstRow : rows)),
      firstRow_(firstRow) {}

// y counts rows of the full output and must lie in the range given to the constructor; the table
// itself starts at firstRow_.
int LinearRowResampler::topRow(int y) const { return ys_[static_cast<size_t>(y - firstRow_)].first; }
int LinearRowResampler::bottomRow(int y) const { return ys_[static_cast<size_t>(y - firstRow_)].second; }

// Mixes along x in both source rows, then between the two along y. top and bottom must be the full
// source rows that topRow and bottomRow name for this y, while out is filled from its index 0 even
// when the window starts further right.
void LinearRowResampler::resampleRow(const QRgb* top, const QRgb* bottom, int y, QRgb* out) const {
  const double wy = ys_[static_cast<size_t>(y - firstRow_)].weight;
  const auto mix = [wy](double wx, int pa, int pb, int pc, int pd) {
    const double upper = pa + (pb - pa) * wx;
    const double lower = pc + (pd - pc) * wx;
    return roundChannel(upper + (lower - upper) * wy);
  };
  const size_t columns = xs_.size();
  for (size_t x = 0; x < columns; ++x) {
    const Tap& tx = xs_[x];
    const QRgb a = top[tx.first];
    const QRgb b = top[tx.second];
    const QRgb c = bottom[tx.first];
    const QRgb d = bottom[tx.second];
    const double wx = tx.weight;
    out[x] = qRgba(mix(wx, qRed(a), qRed(b), qRed(c), qRed(d)), mix(wx, qGreen(a), qGreen(b), qGreen(c), qGreen(d)),
                   mix(wx, qBlue(a), qBlue(b), qBlue(c), qBlue(d)), mix(wx, qAlpha(a), qAlpha(b), qAlpha(c), qAlpha(d)));
  }
}

QImage resizeLinear(const QImage& image, int width, int height) {
  return resizeLinearWindow(image, width, height, QRect(0, 0, width, height));
}

// Gives the part of the width by height result that window covers, without computing the rest.
// window is measured in the scaled picture, not in the source.
QImage resizeLinearWindow(const QImage& image, int width, int height, QRect window) {
  const QImage src = ensureWorkingImage(image);
  // At the source's own size nothing is resampled, so the pixels stay exact.
  if (width == src.width() && height == src.height()) {
    return window == src.rect() ? src : src.copy(window);
  }
  QImage out = newWorkingImage(window.width(), window.height(), src.hasAlphaChannel());
  const LinearRowResampler resampler(src.width(), src.height(), width, height, window.x(), window.width(), window.y(),
                                     window.height());
  const WritableRows rows(out);
  // Bands can run at the same time because they only read src and each writes its own rows of out.
  forEachRowBand(window.height(), window.width(), [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      // k is the row in the output image, y the same row in the full scaled picture, which the
      // resampler expects.
      const int y = window.y() + k;
      resampler.resampleRow(reinterpret_cast<const QRgb*>(src.constScanLine(resampler.topRow(y))),
                            reinterpret_cast<const QRgb*>(src.constScanLine(resampler.bottomRow(y))), y, rows.row(k));
    }
  });
  return out;
}

QImage resizeNearest(const QImage& image, int width, int height) {
  const QImage src = ensureWorkingImage(image);
  if (width == src.width() && height == src.height()) {
    return src;
  }
  QImage out = newWorkingImage(width, height, src.hasAlphaChannel());
  std::vector<int> xs(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    // Multiplying before dividing, in 64 bits, keeps the fraction and can't overflow. From 5
    // columns to 3 this picks 0, 1 and 3; the result stays below the source width.
    xs[static_cast<size_t>(x)] = static_cast<int>(static_cast<qint64>(x) * src.width() / width);
  }
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(
        src.constScanLine(static_cast<int>(static_cast<qint64>(y) * src.height() / height)));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      row[x] = in[xs[static_cast<size_t>(x)]];
    }
  }
  return out;
}

QImage greyscaleRec601(const QImage& image) {
  // ensureWorkingImage may return the caller's own shared pixels; copy() gives a separate buffer
  // to overwrite.
  QImage out = ensureWorkingImage(image).copy();
  const WritableRows rows(out);
  const int width = out.width();
  forEachRowBand(out.height(), width, [&rows, width](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      QRgb* row = rows.row(y);
      for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        // The weights add up to 1, so white stays 255, while pure red gives 0.299 * 255 = 76.245
        // before rounding. Alpha is carried over as it was.
        const int luma = roundChannel(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
        row[x] = qRgba(luma, luma, luma, qAlpha(p));
      }
    }
  });
  return out;
}

// Source-over blending for colours that aren't premultiplied. The two early returns skip the
// arithmetic for fully transparent and fully opaque sources.
QRgb blendOver(QRgb destination, int red, int green, int blue, int alpha) {
  if (alpha <= 0) {
    return destination;
  }
  if (alpha >= 255) {
    return qRgba(red, green, blue, 255);
  }
  const double sa = alpha / 255.0;
  const double da = qAlpha(destination) / 255.0;
  // The destination counts only for the share the source leaves open. Red 255 with alpha 128 over
  // opaque black gives an alpha sum of 1 and red 128.
  const double oa = sa + da * (1 - sa);
  if (oa <= 0) {
    return qRgba(0, 0, 0, 0);
  }
  // Dividing by the resulting alpha takes the weighting out again. Over a fully transparent
  // destination the source colour therefore comes through unchanged.
  const auto channel = [sa, da, oa](int s, int d) { return roundChannel((s * sa + d * da * (1 - sa)) / oa); };
  return qRgba(channel(red, qRed(destination)), channel(green, qGreen(destination)),
               channel(blue, qBlue(destination)), roundChannel(oa * 255));
}

// Draws src with its top left corner at x, y, which may be negative. Both images must have 32-bit
// pixels, as the rows are read as QRgb.
void drawImageOver(QImage& dst, const QImage& src, int x, int y) {
  const int left = std::max(0, x);
  const int top = std::max(0, y);
  // Clips to the overlap. A source 30 wide at x = -10 on a target 100 wide covers columns 0 to 19
  // and is read from its column 10 on.
  const int right = std::min(dst.width(), x + src.width());
  const int bottom = std::min(dst.height(), y + src.height());
  if (left >= right || top >= bottom) {
    return;
  }
  const bool opaqueTarget = !dst.hasAlphaChannel();
  for (int row = top; row < bottom; ++row) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(row - y));
    auto* out = reinterpret_cast<QRgb*>(dst.scanLine(row));
    for (int col = left; col < right; ++col) {
      const QRgb s = in[col - x];
      QRgb blended = blendOver(out[col], qRed(s), qGreen(s), qBlue(s), qAlpha(s));
      if (opaqueTarget) {
        // A target without alpha must keep its top byte at 255, whatever the blend returned.
        blended |= 0xff000000u;
      }
      out[col] = blended;
    }
  }
}

// Calls body with half-open row ranges that together cover every row once. With several bands the
// calls may overlap in time, so body must write only to its own rows.
void forEachRowBand(int rows, qint64 pixelsPerRow, const std::function<void(int, int)>& body) {
  const qint64 pixels = static_cast<qint64>(rows) * std::max<qint64>(1, pixelsPerRow);
  // A picture of 1000 by 1000 gives 1000000 / 131072, so 7 bands. There are never more bands than
  // rows, and with no rows body still runs once, with the empty range 0 to 0.
  const int bands = static_cast<int>(std::clamp<qint64>(pixels / kPixelsPerBand, 1, std::max(1, rows)));
  if (bands <= 1) {
    body(0, rows);
    return;
  }
  // Each band ends where the next begins, so rounding leaves no gap: 1000 rows in 7 bands start at
  // 0, 142, 285 and so on, and the last ends at 1000.
  const auto bandStart = [rows, bands](int band) { return static_cast<int>(static_cast<qint64>(rows) * band / bands); };
  parallelFor(bands, [&](int band) { body(bandStart(band), bandStart(band + 1)); });
}

}  // namespace features::image_tools
