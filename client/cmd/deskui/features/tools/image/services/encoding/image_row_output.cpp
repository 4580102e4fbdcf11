/*
 * Turns bands of QRgb rows into a file on an open device. The format picks one of two paths: the
 * JPEG, PNG and GIF encoders hand back compressed pieces, which are appended and counted on the
 * way, while the BMP and TIFF writers lay out each row themselves and put it straight into the
 * device. Both writers go through the same order: the constructor checks the size and writes the
 * header, writeRows counts the rows against the height, and finish refuses a picture that is short
 * of rows. Any such breach raises ImageToolError through failRows.
 */
#include "features/tools/image/services/encoding/image_row_output.h"

#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QImage>

#include <cstring>
#include <limits>

namespace features::image_tools {

namespace {

// Being noreturn, it can end a function that has to return a value, as at the close of
// writeImageRows.
[[noreturn]] void failRows(const char* format) {
  throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片编码失败: ") + QString::fromLatin1(format));
}

// Low byte first whatever the machine's own order: 140 becomes 8C 00. Bits above the sixteenth are
// dropped.
void putLe16(char* at, quint32 value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>((value >> 8) & 0xFF);
}

void putLe32(char* at, quint32 value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Bytes handed to the file, counted.
struct CountedFile {
  QIODevice& file;
  qint64 written = 0;
  void put(const QByteArray& bytes) {
    // The count grows after the write has returned, so a write that throws is not counted.
    writeImageOutput(file, bytes);
    written += bytes.size();
  }
};

}  // namespace

// Each format copies the one setting it uses and leaves the rest at the defaults, so a PNG gets
// the adaptive filter. TIFF is not a result here; a caller who wants it fills in ImageRowOutput
// directly.
ImageRowOutput rowOutputOf(const ImageEncodingChoice& choice) {
  using Format = ImageEncodingChoice::Format;
  switch (choice.format) {
    case Format::jpeg:
      return {.format = ImageRowFormat::jpeg, .quality = choice.quality};
    case Format::png:
      return {.format = ImageRowFormat::png, .pngLevel = choice.pngLevel};
    case Format::gif:
      return {.format = ImageRowFormat::gif};
    case Format::bmp:
      return {.format = ImageRowFormat::bmp};
  }
  return {};
}

// The sinks given to pass refer to locals of this call, so pass must use them before it returns
// and not keep them. For a BMP the device has to stand at position 0 on entry, since the header
// goes to the current position and the rows to absolute ones.
qint64 writeImageRows(QIODevice& file, const ImageRowOutput& output, QSize size, bool alpha, const ImageRowsPass& pass) {
  const int width = size.width();
  const int height = size.height();
  CountedFile out{file};
  switch (output.format) {
    case ImageRowFormat::jpeg: {
      JpegRowEncoder encoder(width, height, output.quality);
      pass([&](const uchar* first, qsizetype stride, int count) {
        encoder.writeRows(first, stride, count);
        // Draining after each band keeps the encoded bytes in memory down to about what one band
        // produced.
        out.put(encoder.takeWritten());
      });
      // Yields just the tail that was not drained yet, and raises if the pass gave too few rows,
      // so it must follow the last band.
      out.put(encoder.finish());
      return out.written;
    }
    case ImageRowFormat::png: {
      PngRowEncoder encoder(width, height, alpha, output.pngLevel, output.pngFilter);
      pass([&](const uchar* first, qsizetype stride, int count) {
        encoder.writeRows(first, stride, count);
        out.put(encoder.takeWritten());
      });
      out.put(encoder.finish());
      return out.written;
    }
    case ImageRowFormat::gif:
      encodeGifRows(width, height, alpha,
                    [&](const std::function<void(const QRgb*)>& eachRow) {
                      // encodeGifRows wants single rows while pass gives bands, so each band is
                      // taken apart here. The whole pass runs again each time the encoder asks for
                      // the rows.
                      pass([&](const uchar* first, qsizetype stride, int count) {
                        for (int i = 0; i < count; ++i) eachRow(reinterpret_cast<const QRgb*>(first + stride * i));
                      });
                    },
                    [&](const QByteArray& piece) { out.put(piece); });
      return out.written;
    case ImageRowFormat::bmp: {
      BmpRowWriter writer(file, width, height);
      pass([&](const uchar* first, qsizetype stride, int count) { writer.writeRows(first, stride, count); });
      return writer.finish();
    }
    case ImageRowFormat::tiff: {
      TiffRowWriter writer(file, width, height);
      pass([&](const uchar* first, qsizetype stride, int count) { writer.writeRows(first, stride, count); });
      return writer.finish();
    }
  }
  // Reached with a value outside the enum alone, as each case above returns.
  failRows("rows");
}

// ---- BMP ----

qint64 BmpRowWriter::fileBytes(int width, int height) {
  // Rounds the row up to a multiple of four: 5 pixels are 15 bytes, (15 + 3) / 4 * 4 = 16. The
  // width is widened first so that the product does not wrap at 32 bits.
  const qint64 rowBytes = (qint64(width) * 3 + 3) / 4 * 4;
  return 54 + rowBytes * height;
}

BmpRowWriter::BmpRowWriter(QIODevice& file, int width, int height)
    : file_(file), width_(width), height_(height), rowBytes_((qint64(width) * 3 + 3) / 4 * 4) {
  // The length has to fit the header's 32-bit size field, and is held to the signed range.
  if (width < 1 || height < 1 || fileBytes(width, height) > std::numeric_limits<qint32>::max()) {
    failRows("bmp");
  }
  // The resolution the toolkit's writer gives a fresh copy of the pixels.
  const QImage fresh(1, 1, QImage::Format_RGB32);
  // Fields not set below stay zero, among them the compression field, where zero means plain
  // pixels.
  QByteArray head(54, '\0');
  char* d = head.data();
  d[0] = 'B';
  d[1] = 'M';
  putLe32(d + 2, quint32(fileBytes(width, height)));
  putLe32(d + 10, 54);
  putLe32(d + 14, 40);
  putLe32(d + 18, quint32(width));
  // A positive height declares the rows bottom to top, which is what the seeks in writeRows rely
  // on.
  putLe32(d + 22, quint32(height));
  putLe16(d + 26, 1);
  putLe16(d + 28, 24);
  putLe32(d + 34, quint32(rowBytes_ * height));
  putLe32(d + 38, quint32(fresh.dotsPerMeterX()));
  putLe32(d + 42, quint32(fresh.dotsPerMeterY()));
  writeImageOutput(file_, head);
  // The padding bytes at the row's end are zeroed here once; writeRows overwrites the colour bytes
  // alone, so they stay zero.
  row_ = QByteArray(qsizetype(rowBytes_), '\0');
}

// Takes up to the rows still missing; one more raises before anything of the band is written. For
// 5 x 7 pixels the first row goes to 54 + 16 * 6 = 150 and ends at 166, the full length, so the
// file has its final size at once and later rows fill the gap.
void BmpRowWriter::writeRows(const uchar* first, qsizetype stride, int count) {
  if (count < 0 || written_ + count > height_) failRows("bmp");
  for (int i = 0; i < count; ++i, ++written_) {
    const auto* in = reinterpret_cast<const QRgb*>(first + stride * i);
    char* at = row_.data();
    for (int x = 0; x < width_; ++x) {
      *at++ = char(qBlue(in[x]));
      *at++ = char(qGreen(in[x]));
      *at++ = char(qRed(in[x]));
    }
    // Bottom to top: the picture's first row is the file's last.
    if (!file_.seek(54 + rowBytes_ * (height_ - 1 - written_))) failRows("bmp");
    writeImageOutput(file_, row_);
  }
}

qint64 BmpRowWriter::finish() {
  const qint64 total = fileBytes(width_, height_);
  // The last row written lies right behind the header, so the device is moved to the end of the
  // file before it is given back.
  if (written_ != height_ || !file_.seek(total)) failRows("bmp");
  return total;
}

// ---- TIFF ----

QByteArray TiffRowWriter::header(int width, int height) {
  const auto w = static_cast<quint32>(width);
  const auto h = static_cast<quint32>(height);
  // The constructor's limit keeps this product within 32 bits; whoever calls header directly has
  // to bring a size that fits as well.
  const quint32 pixels = w * h * 3;
  // 140 is 8 bytes of file header, 2 of entry count, 10 entries of 12, 4 for the next directory
  // and 6 for the three bit depths.
  QByteArray out(140, '\0');
  char* d = out.data();
  d[0] = 'I';
  d[1] = 'I';
  putLe16(d + 2, 42);
  putLe32(d + 4, 8);
  putLe16(d + 8, 10);
  struct Entry {
    quint16 tag, type;
    quint32 count, value;
  };
  // Entries must stay in ascending tag order. Type 3 is a 16-bit value and 4 a 32-bit one. The
  // three bit depths of tag 258 do not fit the four value bytes, so 134 is their offset; 140 is
  // where the pixels start.
  const Entry entries[10] = {{256, 4, 1, w},   {257, 4, 1, h},   {258, 3, 3, 134}, {259, 3, 1, 1},      {262, 3, 1, 2},
                             {273, 4, 1, 140}, {277, 3, 1, 3},   {278, 4, 1, h},   {279, 4, 1, pixels}, {284, 3, 1, 1}};
  for (int i = 0; i < 10; ++i) {
    char* at = d + 10 + i * 12;
    putLe16(at, entries[i].tag);
    putLe16(at + 2, entries[i].type);
    putLe32(at + 4, entries[i].count);
    // Writing 32 bits is right for the 16-bit types too: in little-endian order the value lands in
    // the first two bytes, where a reader looks for it.
    putLe32(at + 8, entries[i].value);
  }
  putLe32(d + 130, 0);
  for (int i = 0; i < 3; ++i) putLe16(d + 134 + i * 2, 8);
  return out;
}

TiffRowWriter::TiffRowWriter(QIODevice& file, int width, int height) : file_(file), width_(width), height_(height) {
  // Offsets and lengths in the file are 32 bits wide, so header and pixels together must stay
  // below that.
  if (width < 1 || height < 1 || qint64(width) * height * 3 + 140 > std::numeric_limits<quint32>::max()) {
    failRows("tiff");
  }
  writeImageOutput(file_, header(width, height));
  row_ = QByteArray(qsizetype(width) * 3, '\0');
}

// Rows follow one another without padding or seeking, so a device that can merely append will do.
void TiffRowWriter::writeRows(const uchar* first, qsizetype stride, int count) {
  if (count < 0 || written_ + count > height_) failRows("tiff");
  for (int i = 0; i < count; ++i, ++written_) {
    const auto* in = reinterpret_cast<const QRgb*>(first + stride * i);
    char* at = row_.data();
    for (int x = 0; x < width_; ++x) {
      *at++ = char(qRed(in[x]));
      *at++ = char(qGreen(in[x]));
      *at++ = char(qBlue(in[x]));
    }
    writeImageOutput(file_, row_);
  }
}

qint64 TiffRowWriter::finish() {
  if (written_ != height_) failRows("tiff");
  return qint64(width_) * height_ * 3 + 140;
}

}  // namespace features::image_tools
