#pragma once

// PNG pictures decoded with libpng straight into 8-bit rows, never at the toolkit's 8 bytes a
// pixel for 16-bit samples and never copied whole again: 16-bit samples are scaled to 8 bits with
// rounding (as the toolkit's own 16 → 8 conversion does), palettes and low depths are expanded,
// transparency becomes an alpha channel. A picture that is not interlaced is read a row at a time;
// an interlaced one needs its rows held while its passes fill them. The caller checks the pixel
// cap and the completeness first (core/file/picture_cap.h). Any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

namespace core::file {

enum class PngRowLayout {
  qrgb,    // 4 bytes a pixel as QRgb in memory (Format_ARGB32 straight alpha, or RGB32 with 0xFF)
  rgb,     // 3 bytes R, G, B (alpha handed apart, see PngRowSink)
};

struct PngRowsHeader final {
  QSize size;
  bool grey = false;   // no colour: grey, or grey with alpha
  bool alpha = false;  // an alpha channel or transparency
  int depth = 8;
};

[[nodiscard]] std::optional<PngRowsHeader> pngRowsHeader(const QByteArray& bytes);

// One row, top to bottom: `samples` in the layout asked for (1 byte a pixel when grey was kept),
// `alpha` one byte a pixel when the picture has alpha and the layout is rgb, else null.
using PngRowSink = std::function<void(int y, const uchar* samples, const uchar* alpha)>;

// False when libpng refuses the data. keepGrey: a grey picture without alpha comes as 1 byte a pixel.
[[nodiscard]] bool readPngRows(const QByteArray& bytes, PngRowLayout layout, bool keepGrey, const PngRowSink& sink);

// The picture as Format_RGB32 or Format_ARGB32 (Format_Grayscale8 for a grey picture without alpha
// when keepGrey), with no text, colour space or resolution; fitInside: reduced by averaging each
// output pixel's box of input pixels as the rows arrive, to fit inside it (kept in proportion;
// KeepAspectRatioByExpanding: to cover it), never larger than the picture. A null image when
// libpng refuses the data.
[[nodiscard]] QImage decodePngImage(const QByteArray& bytes, bool keepGrey, QSize fitInside = {},
                                    Qt::AspectRatioMode fit = Qt::KeepAspectRatio);

}  // namespace core::file
