#pragma once

// The pixel rules every local image service shares. Images are 32-bit QRgb rows that are not
// premultiplied: Format_RGB32 for opaque pictures (alpha always 255) and Format_ARGB32 for
// pictures with an alpha channel, so a loop reads and writes exact 8-bit channels. Resampling is
// written out here because the toolkit's smooth scaling works on premultiplied values and its own
// filter, not the bilinear formula the tools promise.
//
// Everything here is pure and may run on a worker thread.

#include "core/file/picture_source.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace features::image_tools {

// Nearest integer, halves away from zero (2.5 → 3, -2.5 → -3).
[[nodiscard]] inline long long roundHalfAway(double value) { return std::llround(value); }
// Clamped to 0..255, then rounded halves away from zero. Written without a library call so that
// pixel loops vectorise; the same result as llround (the fraction is exact for such values).
[[nodiscard]] inline int roundChannel(double value) {
  const double v = value > 0.0 ? (value < 255.0 ? value : 255.0) : 0.0;
  const int whole = static_cast<int>(v);
  return whole + (v - whole >= 0.5 ? 1 : 0);
}
// Rounded halves away from zero, then clamped to 0..255.
[[nodiscard]] inline int channelOfRounded(double value) {
  return static_cast<int>(std::clamp<long long>(std::llround(value), 0, 255));
}

// The formats the tools decode, by their signatures.
inline const QByteArrayList kImageToolFormats{"jpeg", "png", "gif", "bmp", "webp"};
// Those and TIFF, for the tools whose pickers offer it (information, colour analysis, EXIF, OCR).
inline const QByteArrayList kImageToolFormatsWithTiff{"jpeg", "png", "gif", "bmp", "webp", "tiff"};

// The format of `formats` the content is in; empty for anything else (an SVG, which can name
// files, or any other format the toolkit would read, is never decoded from input).
[[nodiscard]] QByteArray detectImageFormat(const core::file::PictureSource& source,
                                           const QByteArrayList& formats = kImageToolFormats);

// Decoded by content through the one reader (core/file/picture_reader.h) within the pixel cap,
// orientation not applied; the first frame of an animation, as Format_RGB32 or Format_ARGB32. A
// null image when the bytes are not a picture of a supported format, pass the cap or do not decode;
// ImageTooLargeError (naming no file) when its decode would hold more memory than the bound
// (core/file/picture_memory.h). A file source is read as the picture is decoded.
[[nodiscard]] QImage decodeImage(const core::file::PictureSource& source);
// The same decode with a grey picture kept as Format_Grayscale8.
[[nodiscard]] QImage decodeImageAsStored(const core::file::PictureSource& source);

// The same decode as Format_Grayscale8 luma (Rec. 601, alpha dropped), one byte a pixel where the
// format's library decodes so: for a reader of luminance alone.
[[nodiscard]] QImage decodeImageLuma(const core::file::PictureSource& source);

// A small picture for previews: decoded at about maxSide on its longer side (reduced while it is
// read where the format allows); a null image when the bytes are no picture of `formats`.
[[nodiscard]] QImage decodeImageThumbnail(const core::file::PictureSource& source, int maxSide,
                                          const QByteArrayList& formats = kImageToolFormats);

// The image as Format_RGB32 or Format_ARGB32 (by whether it has an alpha channel), with no text,
// colour space or resolution carried along.
[[nodiscard]] QImage workingImage(const QImage& image);
// The same for an image the caller hands over: converted in place where the toolkit can, and
// never held twice over (a picture at the cap takes gigabytes a copy).
[[nodiscard]] QImage workingImageOf(QImage&& image);
// The image itself when it is in a working format already, else workingImage of it.
[[nodiscard]] QImage ensureWorkingImage(const QImage& image);
// A new image of the working format, filled with transparent black (opaque black without alpha).
// Raises a state error when the size is empty or too large to allocate.
[[nodiscard]] QImage newWorkingImage(int width, int height, bool withAlpha);
// The same image with an alpha channel (Format_ARGB32); opaque pixels stay opaque.
[[nodiscard]] QImage withAlphaChannel(const QImage& image);

// Bilinear resampling of every channel (alpha too, not premultiplied): the output pixel x samples
// the input at (x + 0.5) × inW / outW − 0.5, clamped to the edge pixels, likewise y; each channel
// is rounded halves away from zero. Same size gives a copy.
[[nodiscard]] QImage resizeLinear(const QImage& image, int width, int height);
// Only the window of the picture resizeLinear would make at width × height (the crop of a fill):
// nothing outside it is computed or held, so what is made is the window's size whatever the
// resized picture's.
[[nodiscard]] QImage resizeLinearWindow(const QImage& image, int width, int height, QRect window);
// The bilinear arithmetic of resizeLinear for rows that arrive one after another (a picture that
// is decoded in bands and never held whole). Output row y mixes input rows topRow(y) and
// topRow(y) + 1 (the last row pairs with itself); the columns are the window firstColumn ..
// firstColumn + columns − 1 of the full outWidth, the rows y those of the window's rows (all of
// outHeight when none are given). The taps are made for the window alone.
class LinearRowResampler final {
 public:
  LinearRowResampler(int inWidth, int inHeight, int outWidth, int outHeight, int firstColumn, int columns,
                     int firstRow = 0, int rows = -1);
  [[nodiscard]] int topRow(int y) const;
  [[nodiscard]] int bottomRow(int y) const;
  void resampleRow(const QRgb* top, const QRgb* bottom, int y, QRgb* out) const;

 private:
  struct Tap {
    int first = 0;
    int second = 0;
    double weight = 0;  // of the second sample
  };
  static std::vector<Tap> tapsFor(int inSize, int outSize, int first, int count);
  std::vector<Tap> xs_;
  std::vector<Tap> ys_;
  int firstRow_ = 0;
};

// Nearest-neighbour resampling: output x takes input floor(x × inW / outW), likewise y.
[[nodiscard]] QImage resizeNearest(const QImage& image, int width, int height);

// Rec. 601 luma 0.299 R + 0.587 G + 0.114 B into red, green and blue, rounded; alpha kept.
[[nodiscard]] QImage greyscaleRec601(const QImage& image);

// Draws src onto dst with its top-left corner at (x, y), source over destination with straight
// (not premultiplied) alpha; parts outside dst are cut off. An opaque dst stays opaque.
void drawImageOver(QImage& dst, const QImage& src, int x, int y);
// One straight-alpha source-over step of a colour onto a pixel.
[[nodiscard]] QRgb blendOver(QRgb destination, int red, int green, int blue, int alpha);

// Row access for loops that write from several threads: taken once, before the threads start,
// so that no thread detaches or touches the image's bookkeeping.
struct WritableRows final {
  explicit WritableRows(QImage& image) : base(image.bits()), stride(image.bytesPerLine()) {}
  // Rows firstRow, firstRow + 1, … of a picture kept in a buffer of a few rows starting at first.
  WritableRows(uchar* first, qsizetype rowStride, int firstRow) : base(first), stride(rowStride), origin(firstRow) {}
  [[nodiscard]] QRgb* row(int y) const { return reinterpret_cast<QRgb*>(base + stride * (y - origin)); }
  uchar* base;
  qsizetype stride;
  int origin = 0;
};

// Runs body(firstRow, endRow) over 0..rows, split across a few threads when the picture is big.
// Each row must be written by one call only.
void forEachRowBand(int rows, qint64 pixelsPerRow, const std::function<void(int, int)>& body);

}  // namespace features::image_tools
