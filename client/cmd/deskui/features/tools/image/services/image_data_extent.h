#pragma once

// Whether encoded bytes hold their whole picture, from the file's own structure: a file cut short
// ends before its format's end mark, and a decoder would paint the part it never read in grey or
// black as if nothing were wrong. Pure and cheap (one pass over the bytes, no decoding).

#include <QByteArray>

namespace features::image_tools {

// format: "jpeg", "png", "gif", "bmp" or "webp" (any other is taken as whole).
// JPEG: the end-of-image marker follows the last scan. PNG: the IEND chunk is there whole. GIF:
// the data does not end inside a block. BMP: the pixel rows the header names are all there
// (uncompressed rows; other codings only reach their data). WebP: the RIFF size is all there.
[[nodiscard]] bool imageDataIsWhole(const QByteArray& bytes, const QByteArray& format);

}  // namespace features::image_tools
