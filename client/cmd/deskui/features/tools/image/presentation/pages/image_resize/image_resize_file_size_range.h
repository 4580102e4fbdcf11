#pragma once

// The output file-size range of the resize page, typed in KiB.

#include <QString>

#include <optional>

namespace features::image_tools {

struct ImageResizeFileSizeRange final {
  std::optional<qint64> minimumBytes;
  std::optional<qint64> maximumBytes;

  // The texts of the two fields, trimmed; empty is no bound, else a whole number of at least 1
  // (times 1024). Answers the range, or in `error` the format error (the minimum's first).
  [[nodiscard]] static std::optional<ImageResizeFileSizeRange> fromKiB(const QString& minimumText,
                                                                      const QString& maximumText, QString* error);
  bool operator==(const ImageResizeFileSizeRange&) const = default;
};

}  // namespace features::image_tools
