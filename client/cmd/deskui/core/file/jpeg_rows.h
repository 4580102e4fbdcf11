#pragma once

// JPEG pictures decoded a few rows at a time with libjpeg-turbo, with the settings the toolkit's
// own codec uses (accurate integer IDCT, smooth chroma upsampling), so pixels match the toolkit's
// while no whole picture is held. Rows are 32-bit QRgb, opaque. Runs where pictures are read (the
// reader process); App takes rows through picture_row_reader.h. Any one thread at a time.

#include "core/file/picture_memory.h"
#include "core/file/picture_source.h"

#include <QtGlobal>

#include <memory>

namespace core::file {

// read: a reader; declined: no JPEG that decodes to RGB or grey here (a CMYK file, a broken header),
// left to the whole-picture decode; overMemory: what its decode would hold passes the memory bound,
// in any colour model.
enum class JpegRowsRead { read, declined, overMemory };

class JpegRowReader final {
 public:
  // A reader positioned before the first row, or null when the bytes are no JPEG that decodes to
  // RGB or grey here (CMYK files and broken headers are left to the whole-picture decode), or when
  // libjpeg's coefficients beside the picture would pass the memory bound (as they would beside the
  // whole picture's decode: need says how much). The caller checks the pixel cap. The reader keeps
  // the source (a file is read as the rows are decoded).
  [[nodiscard]] static std::unique_ptr<JpegRowReader> open(const PictureSource& source, JpegRowsRead* why = nullptr,
                                                           PictureMemoryNeed* need = nullptr);
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;
  [[nodiscard]] int nextRow() const;
  // libjpeg's whole-image coefficients for a picture of many scans, made when its rows start.
  [[nodiscard]] qint64 heldBytes() const;
  // Decodes the next count rows into first, first + stride, …; false when the data is unreadable
  // or the rows pass the end. Damaged or cut data decodes as the toolkit's reader shows it.
  [[nodiscard]] bool readRows(uchar* first, qsizetype stride, int count);
  // Decodes the next count rows and drops them.
  [[nodiscard]] bool skipRows(int count);

  struct State;

 private:
  explicit JpegRowReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace core::file
