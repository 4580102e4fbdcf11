#pragma once

// The encoders behind every image output. Each writes the pixels and nothing else: no text, no
// EXIF, no colour profile of the source travels into a file. Pure; may run on a worker thread.
// A failure of an encoder raises ImageToolError (state).

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>

namespace features::image_tools {

// Baseline JPEG at the quality (clamped to 1..100). Alpha is dropped (the stored colour stays).
[[nodiscard]] QByteArray encodeJpeg(const QImage& image, int quality);

// The row filter choice of a PNG: the library's adaptive choice, or Paeth on every row.
enum class PngRowFilter { adaptive, paeth };

// 8-bit RGB (or RGBA when the image has an alpha channel) at the zlib level (clamped to 0..9).
[[nodiscard]] QByteArray encodePng(const QImage& image, int compressionLevel,
                                   PngRowFilter filter = PngRowFilter::adaptive);

// A PNG written a few rows at a time, with the same bytes encodePng gives for the whole picture.
class PngRowEncoder final {
 public:
  PngRowEncoder(int width, int height, bool alpha, int compressionLevel,
                PngRowFilter filter = PngRowFilter::adaptive);
  ~PngRowEncoder();
  PngRowEncoder(const PngRowEncoder&) = delete;
  PngRowEncoder& operator=(const PngRowEncoder&) = delete;
  // The next count rows of QRgb (alpha written only for an encoder with alpha).
  void writeRows(const uchar* first, qsizetype stride, int count);
  // The bytes encoded since the last call (for a writer that writes as it goes).
  [[nodiscard]] QByteArray takeWritten();
  // The whole file, or what takeWritten has not handed over yet.
  [[nodiscard]] QByteArray finish();

 private:
  struct State;
  State* state_;
};

// One-frame GIF89a: the exact palette when the picture has at most 256 colours, else a median-cut
// palette of 256 (giflib's GifQuantizeBuffer, from the picture's colour histogram); pixels with
// alpha below 128 become the transparent entry.
[[nodiscard]] QByteArray encodeGif(const QImage& image);

// Every row of a picture in turn, top to bottom, to eachRow; a pass may be asked for again.
using GifRowPass = std::function<void(const std::function<void(const QRgb* row)>& eachRow)>;
// The same file from rows read twice (once for the palette, once for the indices), never the whole
// picture: handed to `out` a piece at a time. `alpha`: the rows may hold alpha. What `out` raises
// ends the encode and reaches the caller.
void encodeGifRows(int width, int height, bool alpha, const GifRowPass& pass, const std::function<void(const QByteArray&)>& out);

// Windows bitmap as the toolkit's writer lays it out (BmpRowWriter, image_row_output.h).
[[nodiscard]] QByteArray encodeBmp(const QImage& image);

// round((100 − quality) ÷ 100 × 9), halves away from zero, clamped to 0..9: 100 → 0, 90 → 1,
// 50 → 5, 10 → 8, 1 → 9.
[[nodiscard]] int pngLevelForQuality(int quality);

}  // namespace features::image_tools
