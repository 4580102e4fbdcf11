#pragma once

// JPEG encoding a few rows at a time with libjpeg-turbo, with the settings the toolkit's own codec
// uses (baseline encoding with the standard tables and the default resolution), so bytes match the
// toolkit's while no whole picture has to be held. Rows are 32-bit QRgb, alpha ignored. (Decoding
// runs in the reader: core/file/jpeg_rows.h.)

#include <QByteArray>
#include <QImage>

#include <memory>

namespace features::image_tools {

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

}  // namespace features::image_tools
