#pragma once

// Outputs written as their rows come, in every format the tools write: the rows are handed over in
// bands, top to bottom, and the file holds them as they are encoded, so that no tool holds the
// whole picture it writes (nor its encoded file). A GIF reads its rows twice (palette, then
// indices): the rows are asked for again. Pure; may run on a worker thread. A failure of an encoder
// raises ImageToolError (state); what the rows or the file raise ends the write and reaches the
// caller.
//
//   writeImageRows(file, rowOutputOf(choice), size, alpha, [&](const ImageRowsSink& sink) {
//     for (int y = 0; y < size.height(); y += band) sink(rows(y), stride, count(y));
//   });

#include "features/tools/image/services/encoding/image_codecs.h"

#include <QByteArray>
#include <QIODevice>
#include <QSize>

#include <functional>

namespace features::image_tools {

struct ImageEncodingChoice;

// Rows of QRgb: count rows at first, first + stride, …, in order down the picture.
using ImageRowsSink = std::function<void(const uchar* first, qsizetype stride, int count)>;
// Every row of the picture once, top to bottom, to the sink; called again where a format reads the
// rows twice.
using ImageRowsPass = std::function<void(const ImageRowsSink& sink)>;

enum class ImageRowFormat { jpeg, png, gif, bmp, tiff };

struct ImageRowOutput final {
  ImageRowFormat format = ImageRowFormat::jpeg;
  int quality = 90;  // JPEG, clamped to 1..100
  int pngLevel = 6;  // zlib level of a PNG
  PngRowFilter pngFilter = PngRowFilter::adaptive;
};

[[nodiscard]] ImageRowOutput rowOutputOf(const ImageEncodingChoice& choice);

// The picture's rows into the open file as the output's format: the same bytes its whole-picture
// encoder gives (encodeJpeg, encodePng, encodeGif, encodeBmp, the plain TIFF). Answers the bytes
// written. The file must be seekable for a BMP, whose rows lie bottom to top.
qint64 writeImageRows(QIODevice& file, const ImageRowOutput& output, QSize size, bool alpha, const ImageRowsPass& pass);

// A Windows bitmap as the toolkit's writer lays it out: 24 bits a pixel (alpha dropped, the stored
// colour kept), rows bottom to top, each padded to four bytes, the resolution of a fresh picture.
// Each row goes to its own place in the file as it comes.
class BmpRowWriter final {
 public:
  // Writes the header. Raises ImageToolError (state) for a size a bitmap cannot hold.
  BmpRowWriter(QIODevice& file, int width, int height);
  // The next count rows of QRgb.
  void writeRows(const uchar* first, qsizetype stride, int count);
  // After the last row: the file's length.
  qint64 finish();
  [[nodiscard]] static qint64 fileBytes(int width, int height);

 private:
  QIODevice& file_;
  int width_;
  int height_;
  qint64 rowBytes_;
  int written_ = 0;
  QByteArray row_;
};

// One uncompressed, chunky, 8-bit RGB strip, little-endian: exactly W × H × 3 + 140 bytes, the
// header first and the rows in order after it.
class TiffRowWriter final {
 public:
  // Writes the header. Raises ImageToolError (state) for a size one strip cannot hold.
  TiffRowWriter(QIODevice& file, int width, int height);
  void writeRows(const uchar* first, qsizetype stride, int count);
  qint64 finish();
  [[nodiscard]] static QByteArray header(int width, int height);

 private:
  QIODevice& file_;
  int width_;
  int height_;
  int written_ = 0;
  QByteArray row_;
};

}  // namespace features::image_tools
