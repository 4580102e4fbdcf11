#pragma once

// The EXIF reader of the image tools, over exiv2. Tag names follow the "<group> <tag>" form the
// pages show ("Image Make", "EXIF ExposureTime", "GPS GPSLatitude"): exiv2's groups and the few
// tag names that differ are renamed through a small alias table. Safe on a worker thread. exiv2
// lives in the image codes module, which read() and orientation() load on their first call (a
// module that cannot be had raises ImageToolError).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace features::image_tools {

struct ExifRational final {
  qint64 numerator = 0;
  qint64 denominator = 1;
  bool operator==(const ExifRational&) const = default;
};

struct ExifTag final {
  QString printable;
  QList<ExifRational> rationals;  // set for rational tags
  QList<qint64> values;           // set for integer tags
};

struct ExifEntry final {
  QString name;
  ExifTag tag;
};

// An ordered map from tag name to tag.
using ExifTagMap = QList<ExifEntry>;

[[nodiscard]] const ExifTag* findExifTag(const ExifTagMap& tags, const QString& name);

struct ExifReader final {
  // Every tag of the file in the file's order (a name seen twice keeps its first tag); empty
  // without EXIF. The reader's own errors pass on (an exception that is not ImageToolError).
  [[nodiscard]] static ExifTagMap read(const QString& path);
  // The same of encoded bytes in memory.
  [[nodiscard]] static ExifTagMap readBytes(const QByteArray& bytes);
  // The Orientation (274) of the first image directory of encoded bytes, if any; none on any error
  // of the bytes.
  [[nodiscard]] static std::optional<int> orientation(const QByteArray& bytes);
  // "<group> <tag>" of an exiv2 key ("Exif.Photo.PixelXDimension" → "EXIF ExifImageWidth").
  [[nodiscard]] static QString displayName(const QString& exiv2Key);
};

}  // namespace features::image_tools
