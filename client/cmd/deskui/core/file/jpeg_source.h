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
