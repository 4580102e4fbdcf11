#pragma once

// Draws one-dimensional barcodes into PNG or JPEG bytes. Synchronous, stateless, touches no file:
// the pages write the bytes themselves. Invalid content raises the symbology's BarcodeException.
// Call it on the Qt thread when the text is shown: the raster font makes its glyphs there.
//
//   const QByteArray png = ImageBarcodeService::instance().renderBarcode(
//       {.data = "5901234123457", .type = "EAN13", .width = 300, .height = 100});

#include "features/tools/image/services/barcode/barcode_symbology.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRgb>
#include <QString>

#include <array>

namespace features::image_tools {

// The band under the bars that carries the content when the text is shown.
inline constexpr int kBarcodeTextBandHeight = 26;
inline constexpr int kBarcodeTextTop = 6;
inline constexpr int kBarcodeJpegQuality = 95;

// The pixels a bar from `start` to `start + length` fills along one axis of a bar area of `extent`
// pixels, both ends inclusive. Across the bars both edges round to the nearest pixel, so a bar
// keeps its width and the space beside it survives even at one pixel per module (filling from the
// floor of the start to the ceil of the end, both inclusive, widens each bar by up to two pixels
// and leaves the pages' default EAN-13 unreadable). Along the bars (`along`) the span runs from
// the floor of the start to the ceil of the end, clamped to one past the area, so the bars also
// cover the first row of the text band.
struct BarcodePixelSpan final {
  int first = 0;
  int last = 0;
};
[[nodiscard]] BarcodePixelSpan barcodePixelSpan(double start, double length, int extent, bool along = false);

struct BarcodeRenderRequest final {
  QString data;
  QString type = QStringLiteral("Code128");
  int width = 300;
  int height = 100;
  QColor foregroundColor = Qt::black;
  QColor backgroundColor = Qt::white;
  bool showText = true;
  // "jpg" or "jpeg" (exactly) give JPEG; anything else PNG.
  QString format = QStringLiteral("png");
};

class ImageBarcodeService final {
 public:
  static ImageBarcodeService& instance();

  // The encoder of a type value ("Code128", "Code39", "EAN13", "EAN8", "UPCA", "UPCE", "ITF",
  // "Code93"); Code 128 for any other value.
  [[nodiscard]] const BarcodeSymbology& barcodeForType(const QString& type) const;
  // The picture itself, before encoding (width × height, plus the text band when shown).
  [[nodiscard]] QImage renderImage(const BarcodeRenderRequest& request) const;
  [[nodiscard]] QByteArray renderBarcode(const BarcodeRenderRequest& request) const;

  // Each channel × 255, rounded halves away from zero, clamped: red, green, blue, alpha.
  [[nodiscard]] static std::array<int, 4> toImageColor(const QColor& color);

 private:
  ImageBarcodeService() = default;
};

// The eight type values in the order the pages offer them, with their chip labels.
struct BarcodeTypeOption final {
  const char* value;
  const char* label;
};
inline constexpr std::array<BarcodeTypeOption, 8> kBarcodeTypeOptions = {{{"Code128", "Code 128"},
                                                                          {"Code39", "Code 39"},
                                                                          {"EAN13", "EAN-13"},
                                                                          {"EAN8", "EAN-8"},
                                                                          {"UPCA", "UPC-A"},
                                                                          {"UPCE", "UPC-E"},
                                                                          {"ITF", "ITF"},
                                                                          {"Code93", "Code 93"}}};

}  // namespace features::image_tools
