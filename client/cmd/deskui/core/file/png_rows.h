#pragma once

// PNG pictures decoded with libpng straight into 8-bit rows, never at the toolkit's 8 bytes a
// pixel for 16-bit samples and never copied whole again: 16-bit samples are scaled to 8 bits with
// rounding (as the toolkit's own 16 → 8 conversion does), palettes and low depths are expanded,
// transparency becomes an alpha channel. A picture that is not interlaced is read a row at a time;
// an interlaced one is combined in the decoded picture itself, or reduced pass by pass into a
// smaller one (a row reader holds its rows while its passes fill them). Text, profiles and the other
// ancillary chunks are passed over unread. Every size and layout is the
// one libpng read and will hand over, never a second reading of the header. The bytes are read
// from their source as libpng asks for them. Any thread.

#include "core/file/picture_memory.h"
#include "core/file/picture_source.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace core::file {

enum class PngRowLayout {
  qrgb,    // 4 bytes a pixel as QRgb in memory (Format_ARGB32 straight alpha, or RGB32 with 0xFF)
  rgb,     // 3 bytes R, G, B; with alpha 4, R, G, B, A
  luma,    // 1 byte a pixel: Rec. 601 luma of any picture, alpha dropped
};

// The rows as libpng will hand them, after the transformations were set.
struct PngRowsHeader final {
  QSize size;
  bool grey = false;   // the rows come as 1 byte a pixel (a grey picture without alpha, kept grey)
  bool alpha = false;  // an alpha channel or a transparency chunk libpng took
  int depth = 8;       // of the stored samples
};

// What libpng read of the header chunks before the image data, also when it refuses what follows
// (a header alone).
struct PngStored final {
  QSize size;
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int depth = 8;
  bool transparency = false;  // a tRNS chunk libpng took
  bool interlaced = false;    // Adam7
};
[[nodiscard]] std::optional<PngStored> readPngStored(const PictureSource& source);

// Called with the size libpng read from the header, before libpng or the caller makes any buffer
// for its rows: false stops the read (the picture is not wanted at that size).
using PngRowsAdmit = std::function<bool(QSize size)>;
// overMemory: admitted, but what libpng and the reader would hold passes the memory bound
// (core/file/picture_memory.h).
enum class PngRowsRead { read, stopped, refused, overMemory };

// The rows one at a time, as a caller asks for them. An interlaced picture's rows are held from the
// first row on, while its passes fill them; any other is read a row at a time.
class PngRowReader final {
 public:
  // Null when libpng refuses the header or admit says no (why tells which; need, how much memory
  // for overMemory). keepGrey: a grey picture without alpha comes as 1 byte a pixel. The reader
  // keeps its own copy of the source.
  [[nodiscard]] static std::unique_ptr<PngRowReader> open(const PictureSource& source, PngRowLayout layout,
                                                          bool keepGrey, const PngRowsAdmit& admit,
                                                          PngRowsRead* why = nullptr, PictureMemoryNeed* need = nullptr);
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  [[nodiscard]] const PngRowsHeader& header() const;
  // The bytes of one row as libpng hands it: the layout's, 4 a pixel for rgb with alpha (R, G, B, A).
  [[nodiscard]] size_t rowBytes() const;
  // The next row, top to bottom; false when libpng refuses the data.
  bool readRow(uchar* row);
  // The rows an interlaced picture holds while its passes fill them (from its first row on).
  [[nodiscard]] qint64 heldBytes() const;

  struct State;

 private:
  explicit PngRowReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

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
  PictureMemoryNeed memory;  // admitted, but refused for the memory its decode would hold
};
// luma: any picture as Format_Grayscale8 (Rec. 601, alpha dropped).
[[nodiscard]] PngDecode decodePng(const PictureSource& source, bool keepGrey, const std::function<bool(QSize)>& admit,
                                  QSize fitInside = {}, Qt::AspectRatioMode fit = Qt::KeepAspectRatio, bool luma = false);

}  // namespace core::file
