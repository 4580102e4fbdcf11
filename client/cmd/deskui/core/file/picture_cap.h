#pragma once

#include <QtGlobal>

namespace core::file {

// The most pixels a picture may have to be decoded anywhere in the app (300 million: a
// 16000 × 16000 photo fits; larger ones would need gigabytes per copy). Compared with the size
// its header claims, before any pixel is read.
inline constexpr qint64 kMaxPicturePixels = 300'000'000;

}  // namespace core::file
