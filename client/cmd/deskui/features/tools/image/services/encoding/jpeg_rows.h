#pragma once

// JPEG decoding and encoding a few rows at a time with libjpeg-turbo, with the settings the
// toolkit's own codec uses (accurate integer IDCT, smooth chroma upsampling; baseline encoding
// with the standard tables and the default resolution), so pixels and bytes match the toolkit's
// while no whole picture has to be held. Rows are 32-bit QRgb, opaque.

#include "core/file/picture_source.h"

#include <QByteArray>
#include <QImage>

#include <memory>

namespace features::image_tools {

class JpegRowDecoder final {
 public:
  // A decoder positioned before the first row, or null when the bytes are no JPEG that decodes to
  // RGB or grey here (CMYK files and broken headers are left to the toolkit). The caller checks the
  // pixel cap first. The decoder keeps the source (a file is read as the rows are decoded).
  [[nodiscard]] static std::unique_ptr<JpegRowDecoder> open(const core::file::PictureSource& source);
  ~JpegRowDecoder();
  JpegRowDecoder(const JpegRowDecoder&) = delete;
  JpegRowDecoder& operator=(const JpegRowDecoder&) = delete;

  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;
  [[nodiscard]] int nextRow() const;
  // Whether the picture is within the pixel cap every decode of the tools keeps to.
  [[nodiscard]] bool withinPixelCap() const;
  // libjpeg's whole-image coefficients for a picture of many scans, made when its rows start.
  [[nodiscard]] qint64 heldBytes() const;
  // Decodes the next count rows into first, first + stride, …; raises ImageToolError (state) when
  // the data is unreadable. Damaged or cut data decodes as the toolkit's reader shows it.
  void readRows(uchar* first, qsizetype stride, int count);
  // Decodes the next count rows and drops them.
  void skipRows(int count);

  struct State;

 private:
  explicit JpegRowDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class JpegRowEncoder final {
 public:
  // Quality clamped to 1..100. Raises ImageToolError (state) when the size cannot be encoded.
  JpegRowEncoder(int width, int height, int quality);
  ~JpegRowEncoder();
  JpegRowEncoder(const JpegRowEncoder&) = delete;
  JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;

  // The next count rows of QRgb (alpha ignored).
  void writeRows(const uchar* first, qsizetype stride, int count);
  // After the last row: the whole file.
  [[nodiscard]] QByteArray finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The whole picture decoded as Format_RGB32, or a null image where open() gives no decoder, the
// picture is over the pixel cap, or the data is unreadable.
[[nodiscard]] QImage decodeJpegImage(const core::file::PictureSource& source);

}  // namespace features::image_tools
