#pragma once

#include <QtGlobal>

namespace core::file {

// The most pixels a picture may have to be decoded anywhere in the app (300 million: a
// 16000 × 16000 photo fits; larger ones would need gigabytes per copy). Compared with the size
// its header claims, before any pixel is read.
inline constexpr qint64 kMaxPicturePixels = 300'000'000;

// The toolkit's decoders refuse a picture whose pixels pass its allocation limit (128 MB by default
// in Qt 6.4, counted at 4 bytes a pixel or more whatever the picture's depth: a 6000 × 6000 grey
// PNG), which a valid picture within the cap can need many times over;
// a refusal there reads as a file that is no picture. Raises the toolkit's process-wide limit
// (never lowers it) to what the cap needs at 8 bytes a pixel, so that the cap, checked from the
// header first, is what refuses. Safe on any thread.
void allowDecodingUpToPictureCap();

}  // namespace core::file
