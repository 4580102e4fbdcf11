#pragma once

// Mutations that know a file format, for FuzzOptions::structure: they change what a reader
// branches on (a chunk's type, a header's width, a record's count, an object's offset) while the
// checksums and lengths that would otherwise stop the reader at its first check stay right.
// Plain C++ (and zlib), like the harness.

#include "testing/fuzz_harness.h"

#include <string>

namespace corvane_testing {

// PNG (chunks with their CRCs, image data inflated and deflated again), JPEG (marker segments
// with their lengths, an EXIF block's TIFF directory), GIF (screen, frames, extension blocks), WebP
// (RIFF chunks, canvas and frame sizes), BMP (header fields) and TIFF (directory entries),
// chosen by the input's signature; anything else gets a field at its bounds.
[[nodiscard]] std::string mutateImageStructure(const std::string& input, FuzzRandom& random);

// The TIFF structure EXIF uses: the byte order, the directory chain, entries' tags, types, counts
// and offsets. Also reached through mutateImageStructure for a JPEG's EXIF block.
[[nodiscard]] std::string mutateTiffStructure(const std::string& input, FuzzRandom& random);

// A PDF's objects, dictionary keys, numbers, streams and their lengths; the cross-reference table
// and the trailer's offset are written again to match, most of the time, so that the reader takes
// the file as it is instead of repairing it.
[[nodiscard]] std::string mutatePdfStructure(const std::string& input, FuzzRandom& random);

// The same text in another encoding (UTF-16 with or without its mark, UTF-8 with a mark,
// GB18030-like double bytes), cut inside a character, or with invalid or overlong sequences.
[[nodiscard]] std::string mutateTextEncoding(const std::string& input, FuzzRandom& random);

}  // namespace corvane_testing
