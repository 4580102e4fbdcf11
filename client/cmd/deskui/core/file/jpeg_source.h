#pragma once

// libjpeg's input from a picture source: the bytes themselves from memory, a buffer refilled from a
// file otherwise. Past the end both give libjpeg's own "premature end" warning and a fake end
// marker, as its memory source does, so a file and the same bytes in memory read alike.

struct jpeg_decompress_struct;

namespace core::file {

class PictureSource;

// After jpeg_create_decompress; the source must outlive the decompressor's reading.
void readJpegFrom(jpeg_decompress_struct* info, const PictureSource& source);

}  // namespace core::file

#include <QtGlobal>

namespace core::file {

// After jpeg_read_header: the bytes of libjpeg's whole-image coefficient arrays, which it makes for
// a picture read in more than one scan (progressive, or its components in scans of their own,
// arithmetic-coded or not) at full size whatever the output's scale; 0 for a picture it decodes a
// few rows at a time.
[[nodiscard]] qint64 jpegCoefficientBytes(const jpeg_decompress_struct* info);
// libjpeg's own limit on its working memory (max_memory_to_use): arrays past it fail inside
// libjpeg, which has no backing store to fall back on.
void limitJpegMemory(jpeg_decompress_struct* info, qint64 bytes);
// Whether libjpeg's last fatal error was its memory: the limit above, or an allocation it could
// not make.
[[nodiscard]] bool jpegMemoryFailed(const jpeg_decompress_struct* info);

}  // namespace core::file
