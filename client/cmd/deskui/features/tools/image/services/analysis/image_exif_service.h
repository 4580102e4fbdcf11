#pragma once

// All EXIF tags of a file in five categories, and GPS coordinates as signed decimal degrees.
// read raises ImageToolError (file system) "图片文件不存在: " + path for a missing file; the EXIF
// reader's own errors pass on (show them through imageToolErrorMessage).

#include "features/tools/image/services/analysis/exif_reader.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::image_tools {

class ImageExifService final {
 public:
  [[nodiscard]] static const ImageExifService& instance();

  [[nodiscard]] QCoro::Task<ExifTagMap> read(QString path) const;
  [[nodiscard]] ExifTagMap readNow(const QString& path) const;

  // "all" keeps every entry; another id the entries of that category, in order.
  [[nodiscard]] static ExifTagMap filter(const ExifTagMap& tags, const QString& category);
  // "gps", "camera", "shooting", "image" or "other", by the first rule the lower-cased name meets.
  [[nodiscard]] static QString categoryForTag(const QString& tagName);
  // Degrees + minutes ÷ 60 + seconds ÷ 3600, negative for the reference "S" or "W"; none without
  // three rational values.
  [[nodiscard]] static std::optional<double> parseGpsCoordinate(const ExifTag* value, const ExifTag* reference);

 private:
  [[nodiscard]] static bool containsAny(const QString& text, const QStringList& words);
};

}  // namespace features::image_tools
