#pragma once

// The metadata of a BigTIFF, which the EXIF library does not read, as a classic TIFF it does: the
// image directories and their EXIF, GPS and interoperability directories copied entry for entry,
// in the file's byte order, 64-bit counts and offsets narrowed where they fit (an entry whose
// values do not is left out). No pixel data is copied. Read by position through the opener's file;
// any thread.

#include <QByteArray>

#include <optional>

namespace core::file {
class OutsideFile;
}  // namespace core::file

namespace features::image_tools {

// Whether the file starts as a BigTIFF ("II+\0" or "MM\0+").
[[nodiscard]] bool isBigTiff(const core::file::OutsideFile& file);

// The classic TIFF of the BigTIFF's directories; none when they cannot be read (cut short or
// damaged: a directory past the file's end, counts past their bounds).
[[nodiscard]] std::optional<QByteArray> classicTiffOfBigTiff(const core::file::OutsideFile& file);

}  // namespace features::image_tools
