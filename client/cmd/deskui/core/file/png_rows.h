#pragma once

// PNG pictures decoded with libpng straight into 8-bit rows, never at the toolkit's 8 bytes a
// pixel for 16-bit samples and never copied whole again: 16-bit samples are scaled to 8 bits with
// rounding (as the toolkit's own 16 → 8 conversion does), palettes and low depths are expanded,
// transparency becomes an alpha channel. A picture that is not interlaced is read a row at a time;
// an interlaced one needs its rows held while its passes fill them. Every size and layout is the
// one libpng read and will hand over, never a second reading of the header. Any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

namespace core::file {

enum class PngRowLayout {
  qrgb,    // 4 bytes a pixel as QRgb in memory (Format_ARGB32 straight alpha, or RGB32 with 0xFF)
  rgb,     // 3 bytes R, G, B (alpha handed apart, see PngRowSink)
  luma,    // 1 byte a pixel: Rec. 601 luma of any picture, alpha dropped
};

// The rows as libpng will hand them, after the transformations were set.
struct PngRowsHeader final {
  QSize size;
  bool grey = false;   // the rows come as 1 byte a pixel (a grey picture without alpha, kept grey)
  bool alpha = false;  // an alpha channel or a transparency chunk libpng took
  int depth = 8;       // of the stored samples
};

// The size libpng read from the header chunk, also when it refuses what follows (a header alone).
[[nodiscard]] std::optional<QSize> pngSize(const QByteArray& bytes);

// Called with the size libpng read from the header, before libpng or the caller makes any buffer
// for its rows: false stops the read (the picture is not wanted at that size).
using PngRowsAdmit = std::function<bool(QSize size)>;
// Called once the admitted picture's rows are set up, before the first is read (the caller makes
// its buffer for them here): false stops the read.
using PngRowsStart = std::function<bool(const PngRowsHeader& header)>;
// One row, top to bottom: `samples` in the layout asked for (1 byte a pixel when header.grey),
// `alpha` one byte a pixel when header.alpha and the layout is rgb, else null.
using PngRowSink = std::function<void(int y, const uchar* samples, const uchar* alpha)>;

enum class PngRowsRead { read, stopped, refused };

// Refused when libpng refuses the data. keepGrey: a grey picture without alpha comes as 1 byte a pixel.
[[nodiscard]] PngRowsRead readPngRows(const QByteArray& bytes, PngRowLayout layout, bool keepGrey,
                                      const PngRowsAdmit& admit, const PngRowsStart& start, const PngRowSink& sink);

// The picture as Format_RGB32 or Format_ARGB32 (Format_Grayscale8 for a grey picture without alpha
// when keepGrey), with no text, colour space or resolution; fitInside: reduced by averaging each
// output pixel's box of input pixels as the rows arrive, to fit inside it (kept in proportion;
// KeepAspectRatioByExpanding: to cover it), never larger than the picture. `admit` sees the size
// libpng read before the image is allocated; a null image when it says no (stopped) or when libpng
// refuses the data.
struct PngDecode final {
  QImage image;
  QSize size;  // as libpng read it, once it did
  bool stopped = false;
};
// luma: any picture as Format_Grayscale8 (Rec. 601, alpha dropped).
[[nodiscard]] PngDecode decodePng(const QByteArray& bytes, bool keepGrey, const std::function<bool(QSize)>& admit,
                                  QSize fitInside = {}, Qt::AspectRatioMode fit = Qt::KeepAspectRatio, bool luma = false);

}  // namespace core::file
