#pragma once

// What App and the image codes module share. The module (libcorvane_image_codes.so beside App)
// holds the EXIF reading over exiv2, QR encoding over qrencode and QR reading over ZXing, so that
// App's start loads none of them; App loads it on the first use, on the worker that runs it. Both
// are built from the same sources in one build: the table hands over C++ objects, and its version
// only keeps a module of another build out.

#include "features/tools/image/services/analysis/exif_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace features::image_tools::image_codes_module {

inline constexpr unsigned kImageCodesModuleAbiVersion = 3;
inline constexpr char kImageCodesModuleFileName[] = "libcorvane_image_codes.so";
inline constexpr char kImageCodesModuleEntryName[] = "corvane_image_codes_module";

// One EXIF tag under exiv2's key ("Exif.Photo.ExposureTime").
struct RawExifTag final {
  QString key;
  ExifTag tag;
};

// A QR symbol: width × width modules row by row, one byte each, bit 0 set for a dark module.
struct QrSymbol final {
  int width = 0;
  QByteArray modules;
};

enum class QrEncodeOutcome { encoded, tooLong, failed };

struct ImageCodesModuleTable {
  unsigned abiVersion = 0;
  // Every tag of the file in the file's order; exiv2's errors pass on.
  QList<RawExifTag> (*readExif)(const QString& path) = nullptr;
  // The same of a file's bytes in memory (a classic TIFF made of a BigTIFF's directories).
  QList<RawExifTag> (*readExifBytes)(const QByteArray& bytes) = nullptr;
  // The Orientation (274) of the first image directory of encoded bytes; none on any error.
  std::optional<int> (*exifOrientation)(const QByteArray& bytes) = nullptr;
  // Byte mode, level 'L', 'M', 'Q' or 'H'; the symbol is set when the outcome is encoded.
  QrEncodeOutcome (*encodeQr)(const QByteArray& utf8, char level, QrSymbol& symbol) = nullptr;
  // The text of the QR code; none when none is found. Grey: one byte a pixel; else 4 bytes B, G, R,
  // X a pixel (a QImage of Format_RGB32 or ARGB32), read where they lie.
  std::optional<QString> (*readQr)(const unsigned char* pixels, int width, int height, int bytesPerLine, bool grey) = nullptr;

  [[nodiscard]] bool complete() const {
    return readExif != nullptr && readExifBytes != nullptr && exifOrientation != nullptr && encodeQr != nullptr && readQr != nullptr;
  }
};

}  // namespace features::image_tools::image_codes_module
