/*
 * Turns a barcode request into pixels and then into file bytes. The symbology chosen by type lays
 * the content out as fractional bar rectangles, barcodePixelSpan snaps these to whole pixels, and
 * the bars are blended onto an opaque background. Text, when wanted, is drawn afterwards into a
 * band below the bar area, from the content as given. renderBarcode only adds the choice of
 * encoder, and nothing is kept between calls.
 */
#include "features/tools/image/services/image_barcode_service.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/watermark_bitmap_font.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace features::image_tools {

namespace {

constexpr int kBarcodeFontSize = 14;
constexpr int kBarcodePngLevel = 6;

// Fills the rectangle between two inclusive corners, clipped to the picture, blended by alpha.
void fillBarcodeRect(QImage& image, int x1, int y1, int x2, int y2, const std::array<int, 4>& color) {
  // Both corners are inclusive and may come in either order. A rectangle wholly outside the
  // picture ends up with its low bound above its high one, so the loops do nothing.
  const int left = std::max(0, std::min(x1, x2));
  const int right = std::min(image.width() - 1, std::max(x1, x2));
  const int top = std::max(0, std::min(y1, y2));
  const int bottom = std::min(image.height() - 1, std::max(y1, y2));
  if (color[3] <= 0) return;
  for (int y = top; y <= bottom; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The result is forced opaque whatever the alpha of the colour, which only sets how much of
    // the background shows through.
    for (int x = left; x <= right; ++x)
      row[x] = blendOver(row[x], color[0], color[1], color[2], color[3]) | 0xff000000u;
  }
}

}  // namespace

BarcodePixelSpan barcodePixelSpan(double start, double length, int extent, bool along) {
  if (along) {
    // For start 0, length 100 and extent 100 the last row is 100, one below the area. Without a
    // text band that row does not exist and fillBarcodeRect clips it.
    return {.first = std::clamp(static_cast<int>(std::floor(start)), 0, extent - 1),
            .last = std::clamp(static_cast<int>(std::ceil(start + length)), 0, extent)};
  }
  const int first = std::clamp(static_cast<int>(roundHalfAway(start)), 0, extent - 1);
  // The end edge is rounded and then stepped back by one to become inclusive: 10.2 + 2.5 = 12.7
  // rounds to 13 and gives 12. The lower bound of first keeps a very thin bar at one pixel. The
  // extent must be at least 1 for the clamps to have a valid range.
  const int last = std::clamp(static_cast<int>(roundHalfAway(start + length)) - 1, first, extent - 1);
  return {.first = first, .last = last};
}

ImageBarcodeService& ImageBarcodeService::instance() {
  static ImageBarcodeService service;
  return service;
}

const BarcodeSymbology& ImageBarcodeService::barcodeForType(const QString& type) const {
  // Matching is exact, so a chip label such as "EAN-13" is not recognised and falls through to
  // Code 128.
  if (type == u"Code39") return code39Symbology();
  if (type == u"Code93") return code93Symbology();
  if (type == u"EAN13") return ean13Symbology();
  if (type == u"EAN8") return ean8Symbology();
  if (type == u"UPCA") return upcASymbology();
  if (type == u"UPCE") return upcESymbology();
  if (type == u"ITF") return itfSymbology();
  return code128Symbology();
}

std::array<int, 4> ImageBarcodeService::toImageColor(const QColor& color) {
  // The colour may be held in another model such as HSV, so it is converted before its channels
  // are read.
  const QColor rgb = color.toRgb();
  return {channelOfRounded(rgb.redF() * 255.0), channelOfRounded(rgb.greenF() * 255.0),
          channelOfRounded(rgb.blueF() * 255.0), channelOfRounded(rgb.alphaF() * 255.0)};
}

QImage ImageBarcodeService::renderImage(const BarcodeRenderRequest& request) const {
  const BarcodeSymbology& symbology = barcodeForType(request.type);
  // Validates before any pixel is allocated, so a rejected content costs nothing.
  const std::vector<BarcodeElement> elements =
      symbology.layout(request.data, static_cast<double>(request.width), static_cast<double>(request.height));
  const int width = request.width;
  const int height = request.height;
  QImage image = newWorkingImage(width, request.showText ? height + kBarcodeTextBandHeight : height, false);
  const auto background = toImageColor(request.backgroundColor);
  const auto foreground = toImageColor(request.foregroundColor);
  // The canvas has no alpha: the background's alpha plays no part, only the bars' and text's.
  image.fill(qRgb(background[0], background[1], background[2]));

  for (const BarcodeElement& bar : elements) {
    if (!bar.dark) continue;
    const BarcodePixelSpan columns = barcodePixelSpan(bar.left, bar.width, width);
    // Rows are measured against the height of the bar area, not of the image, which may include
    // the text band.
    const BarcodePixelSpan rows = barcodePixelSpan(bar.top, bar.height, height, true);
    fillBarcodeRect(image, columns.first, rows.first, columns.last, rows.last, foreground);
  }

  if (request.showText) {
    const WatermarkBitmapFont& font = WatermarkBitmapFont::forRequestedSize(kBarcodeFontSize);
    font.prepare(request.data);
    int advance = 0;
    for (const QChar unit : request.data)
      if (font.hasGlyph(unit.unicode())) advance += font.measure(QString(unit));
    // Centres the line: an image 300 wide and an advance of 80 give 150 - 40 = column 110.
    int x = static_cast<int>(roundHalfAway(image.width() / 2.0) - roundHalfAway(advance / 2.0));
    const int y = height + kBarcodeTextTop;
    const quint32 argb = qRgba(foreground[0], foreground[1], foreground[2], foreground[3]);
    for (const QChar unit : request.data) {
      if (!font.hasGlyph(unit.unicode())) {
        // A character without a glyph leaves a gap of 14 / 2 = 7 pixels.
        x += kBarcodeFontSize / 2;
        continue;
      }
      const QString glyph(unit);
      font.draw(image, glyph, x, y, argb);
      x += font.measure(glyph);
    }
  }
  return image;
}

QByteArray ImageBarcodeService::renderBarcode(const BarcodeRenderRequest& request) const {
  const QImage image = renderImage(request);
  if (request.format == u"jpg" || request.format == u"jpeg") return encodeJpeg(image, kBarcodeJpegQuality);
  return encodePng(image, kBarcodePngLevel);
}

}  // namespace features::image_tools
