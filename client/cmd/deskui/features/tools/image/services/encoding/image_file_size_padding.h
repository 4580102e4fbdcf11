#pragma once

// Makes an encoded JPEG, PNG, GIF or BMP file larger, up to a minimum size, with one block the
// format allows a reader to skip (for JPEG a run of APP15 segments) that starts with the marker
// "vantrel:size-padding:v1" and a zero byte. The picture data is not touched. Pure.

#include <QByteArray>
#include <QString>

namespace features::image_tools {

struct ImageFileSizePadding final {
  // "vantrel:size-padding:v1" followed by one zero byte.
  [[nodiscard]] static const QByteArray& marker();

  // The least one padding adds for the extension (any letter case): JPEG L + 4, PNG L + 12,
  // GIF L + ceil(L / 255) + 3, BMP L, with L the marker's length. Raises ImageToolError
  // (unsupported) "当前图片格式不支持最小体积填充: " + the extension as given for any other.
  [[nodiscard]] static qint64 minimumAddedBytes(const QString& extension);

  // The bytes themselves when they reach minimumSize already; else a new buffer of at least
  // minimumSize bytes (exactly, when the shortfall is at least the format's minimum; a GIF may
  // be one byte longer). Raises ImageToolError: unsupported as above, format "无效的 JPEG 文件",
  // "无效的 PNG 文件", "PNG 文件缺少 IEND 块", "无效的 GIF 文件", "无效的 BMP 文件", or state
  // "无法构造 JPEG 填充段".
  [[nodiscard]] static QByteArray pad(const QByteArray& bytes, const QString& extension, qint64 minimumSize);

  // The sizes of the APP15 segments (each counting its two marker bytes) for a shortfall.
  [[nodiscard]] static QList<qint64> jpegSegmentSizes(qint64 missing);
  // The GIF comment payload length for a shortfall: the least P ≥ L with P + ceil(P/255) + 3 ≥ it.
  [[nodiscard]] static qint64 gifPayloadLength(qint64 missing);
  // CRC-32 of the PNG standard over a chunk type followed by its data.
  [[nodiscard]] static quint32 pngCrc(const QByteArray& type, const QByteArray& data);
};

}  // namespace features::image_tools
