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
  // The bytes encoded since the last call, handed over so that the encoder holds no more of the file
  // than a few rows' worth (for a writer that writes as it goes).
  [[nodiscard]] QByteArray takeWritten();
  // After the last row: the whole file, or what takeWritten has not handed over yet.
  [[nodiscard]] QByteArray finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace features::image_tools
