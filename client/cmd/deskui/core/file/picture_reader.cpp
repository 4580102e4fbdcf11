/*
 * Picks the decoder for a format name and readies its result for the caller. readPicture reads a
 * JPEG's orientation first when asked to apply it, has the decoder admit the size and decode, then
 * scales down what is still too large, reduces it to luma and turns it, in that order. Until that
 * last step the box is held in the stored picture's sides. PNG's header and decode are adapted to
 * the shared types here, while the other formats' functions already use them.
 */
#include "core/file/picture_reader.h"

#include "core/file/picture_local.h"
#include "core/file/picture_rows.h"
#include "core/file/png_rows.h"

#include <QTransform>

namespace core::file {

namespace picture_readers {

// The builtin reports a product that does not fit 64 bits, so a wrapped number is never compared.
// An area equal to the limit passes: 4 by 3 gives 12 under a limit of 12, none under 11.
std::optional<qint64> checkedArea(qint64 width, qint64 height, qint64 limit) {
  if (width <= 0 || height <= 0) return std::nullopt;
  qint64 area = 0;
  if (__builtin_mul_overflow(width, height, &area) || area > limit) return std::nullopt;
  return area;
}

}  // namespace picture_readers

namespace {

using namespace picture_readers;

// As the picture decodes at its stored depth: a palette's and a grey picture's of 2 or 4 bits' values
// as 8-bit colours, a transparent colour as alpha; a 1-bit picture as such.
std::optional<PictureHeader> pngHeader(const PictureSource& source) {
  const std::optional<PngStored> stored = readPngStored(source);
  if (!stored) return std::nullopt;
  PictureHeader header;
  header.canvas = stored->size;
  const int colour = stored->colourType;
  // The value 4 in a PNG colour type marks an alpha channel: types 4 (grey) and 6 (RGB).
  const bool alphaChannel = (colour & 4) != 0;
  header.alpha = alphaChannel || stored->transparency;
  if (stored->depth == 1) {
    header.bitsPerChannel = 1;
    header.channels = 1;
  } else if (colour == 0 && stored->depth >= 8 && !stored->transparency) {
    header.bitsPerChannel = stored->depth;
    header.channels = 1;
  } else {
    // Palettes, grey of 2 or 4 bits and grey with transparency count as colour: 4-bit grey is 8
    // bits by 3 channels, 16-bit grey with alpha 16 bits by 4.
    header.bitsPerChannel = stored->depth == 16 ? 16 : 8;
    header.channels = header.alpha ? 4 : 3;
  }
  return header;
}

Decode pngDecode(const PictureSource& source, const PictureReadRequest& request) {
  Decode out;
  // Stays false when decodePng never gets as far as asking, so a size that could not be read
  // counts as not admitted.
  bool admitted = false;
  PngDecode png = decodePng(
      source, request.keepGrey,
      [&](QSize size) {
        admitted = request.admit(size);
        return admitted;
      },
      request.fitInside, request.fit, request.luma);
  out.canvas = png.size;
  out.admitted = admitted;
  out.memory = png.memory;
  out.image = std::move(png.image);
  return out;
}

bool swapsSides(int orientation) { return orientation >= 5; }

// The colour picture goes as soon as it is read.
QImage lumaOf(QImage image) {
  if (image.format() == QImage::Format_Grayscale8) return image;
  QImage grey(image.size(), QImage::Format_Grayscale8);
  if (grey.isNull()) return {};
  for (int y = 0; y < image.height(); ++y) {
    // Four bytes a pixel are read here, so anything not Grayscale8 must arrive as RGB32 or ARGB32.
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = grey.scanLine(y);
    for (int x = 0; x < image.width(); ++x) out[x] = picture_readers::lumaOf(in[x]);
  }
  return grey;
}

// As the toolkit applies an EXIF orientation: mirrored, then turned a quarter where it says so.
QImage oriented(QImage image, int orientation) {
  switch (orientation) {
    case 2:
      return std::move(image).mirrored(true, false);
    case 3:
      return std::move(image).mirrored(true, true);
    case 4:
      return std::move(image).mirrored(false, true);
    case 5:
      return std::move(image).mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
      return image.transformed(QTransform().rotate(90));
    case 7:
      return std::move(image).mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

}  // namespace

namespace here {

std::optional<PictureHeader> readPictureHeader(const PictureSource& source, const QByteArray& format) {
  if (format == "png") return pngHeader(source);
  if (format == "jpeg") return jpegHeader(source);
  if (format == "gif") return gifHeader(source);
  if (format == "bmp") return bmpHeader(source);
  if (format == "webp") return webpHeader(source);
  if (format == "tiff") return tiffHeader(source);
  return std::nullopt;
}

PictureRead readPicture(const PictureSource& source, const QByteArray& format, const PictureReadRequest& request) {
  int orientation = 1;
  PictureReadRequest asked = request;
  if (request.autoTransform && format == "jpeg") {
    const std::optional<PictureHeader> header = jpegHeader(source);
    orientation = header ? header->orientation : 1;
    // The box is meant for the turned picture: 4000 x 3000 stored, for a box of 100 x 200, is
    // decoded into 200 x 100, giving 133 x 100, then turned to 100 x 133.
    if (swapsSides(orientation)) asked.fitInside = request.fitInside.transposed();
  }
  Decode decode;
  if (format == "png") decode = pngDecode(source, asked);
  else if (format == "jpeg") decode = jpegDecode(source, asked);
  else if (format == "gif") decode = gifDecode(source, asked);
  else if (format == "bmp") decode = bmpDecode(source, asked);
  else if (format == "webp") decode = webpDecode(source, asked);
  else if (format == "tiff") decode = tiffDecode(source, asked);
  PictureRead out;
  out.canvas = decode.canvas;
  out.admitted = decode.admitted;
  out.memory = decode.memory;
  // An unknown format ends here too, as it leaves decode at its defaults.
  if (!decode.admitted || decode.image.isNull()) return out;
  QImage image = std::move(decode.image);
  if (!asked.fitInside.isEmpty()) {
    // What the decoder left larger than the box is scaled down the rest of the way.
    const QSize want = reducedSize(decode.canvas, asked.fitInside, asked.fit);
    // The wanted size comes from the full canvas, not from what the decoder left, so it does not
    // depend on how far the decoder reduced.
    if (image.width() > want.width() || image.height() > want.height()) {
      const QImage::Format format = image.format();
      image = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      // The toolkit scales straight alpha as premultiplied: handed back as it was decoded.
      if (image.format() != format) image.convertTo(format);
    }
  }
  if (request.luma) image = lumaOf(std::move(image));
  out.image = oriented(std::move(image), orientation);
  return out;
}

}  // namespace here

}  // namespace core::file
