#pragma once

// A GIF without its metadata blocks: comments and application blocks other than the loop count
// (XMP, colour profiles, editors' notes) are left out; every frame, its timing and palette are
// copied byte for byte. Pure; safe on a worker thread.

#include <QByteArray>
#include <QString>

namespace features::image_tools {

// Raises ImageUnreadableError (naming path) when the bytes are not a whole GIF.
[[nodiscard]] QByteArray gifWithoutMetadata(const QByteArray& gif, const QString& path);

}  // namespace features::image_tools
