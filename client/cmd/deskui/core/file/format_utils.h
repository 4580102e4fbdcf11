#pragma once

// Sizes and speeds in units of 1,024, the same on every page that uses them.

#include <QString>

#include <utility>

namespace core::file {

// "1023 B", "1.5 KB", "1.0 MB", "1.0 GB".
[[nodiscard]] QString formatFileSize(qint64 bytes);
// As formatFileSize, with two decimals for gigabytes ("1.00 GB").
[[nodiscard]] QString formatBytes(qint64 bytes);
// A size and the limit it is past, as texts that differ whenever the sizes do: a file one byte past
// 256 MB reads "268435457 B" beside "268435456 B", not "256.0 MB" beside "256.0 MB".
[[nodiscard]] std::pair<QString, QString> formatFileSizesApart(qint64 size, qint64 limit);
// Empty below 1; "512 B/s", "1.5 KB/s", "1.0 MB/s", "1.00 GB/s".
[[nodiscard]] QString formatSpeed(qint64 bytesPerSecond);

}  // namespace core::file
