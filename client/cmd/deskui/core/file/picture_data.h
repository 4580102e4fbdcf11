#pragma once

// Whether encoded bytes hold their whole picture. A file cut short (a copy or download that
// stopped) ends before its format's end mark, or its JPEG data runs out before the last row; a
// decoder would paint what it never read in grey as if nothing were wrong, and a PDF would embed
// it unchanged. Every picture App takes in passes this one check, also those embedded without
// decoding. Safe on any thread, but meant for a worker: a JPEG is decoded at an eighth of its size
// to hear the decoder's own word on missing data.

#include "core/file/local_failure.h"
#include "core/file/picture_source.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace core::file {

// "jpeg", "png", "gif", "bmp", "webp" or "tiff" by the bytes' signature; empty for anything else.
[[nodiscard]] QByteArray pictureFormatOf(const QByteArray& bytes);
[[nodiscard]] QByteArray pictureFormatOf(const PictureSource& source);

// format as pictureFormatOf names it (any other is taken as whole).
// JPEG: the end-of-image marker follows the last scan, and the decoder runs out of data in no scan
// (libjpeg's "premature end" warnings; a file cut and given an end marker still lacks its rows).
// A picture over the pixel cap is not decoded here: no decode of App takes it in; nor is one of
// many scans whose whole-image coefficients would pass a small bound (its markers alone decide).
// PNG: the image data's zlib stream runs to its end across the IDAT chunks without a damaged byte
// (inflated into a small buffer, never held), then the IEND chunk is there whole. GIF: the data does not end inside a
// block. BMP: the pixel rows the header names are all there (uncompressed rows; other codings only
// reach their data). WebP: the RIFF size is all there and so is every chunk inside it. TIFF: each
// directory, its values and the strips or tiles it names lie inside the data. A file is walked
// through a small window, never held.
[[nodiscard]] bool pictureDataIsWhole(const PictureSource& source, const QByteArray& format);
// With the format read from the bytes.
[[nodiscard]] bool pictureDataIsWhole(const PictureSource& source);

// The canvas a decode allocates, as the format's own library reads it from the header
// (core/file/picture_reader.h): a GIF's logical screen grown to every frame, a WebP's canvas, the
// picture's size otherwise. Empty when the library reads no size or the format is none of
// pictureFormatOf's.
[[nodiscard]] std::optional<QSize> pictureCanvasSize(const PictureSource& source, const QByteArray& format);
[[nodiscard]] std::optional<QSize> pictureCanvasSize(const PictureSource& source);

// Raises LocalFileError (pictureIncomplete, naming path) when the bytes end before their picture.
void requireWholePicture(const QByteArray& bytes, const QString& path);
// The whole file, checked so; raises LocalFileError also when it is missing or cannot be read.
[[nodiscard]] QByteArray readWholePicture(const QString& path);
// For a file handed on by its path (to the node agent): read whole only when its first bytes name
// a checked picture format; the failure when that picture is cut short, else none (a file that
// cannot be read is for the caller's own checks).
[[nodiscard]] std::optional<LocalFileError> cutPictureFile(const QString& path);

}  // namespace core::file
