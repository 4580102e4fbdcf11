/*
 * Turns the keys and tags that the image codes module reads into the ordered, uniquely named list
 * the pages use. Both read functions pass the module's raw tags through namedTags, which renames
 * each key with displayName and its two alias tables. The orientation is passed on from the module
 * without building that list.
 */
#include "features/tools/image/services/analysis/exif_reader.h"

#include "features/tools/image/services/image_codes.h"

#include <QHash>

namespace features::image_tools {

namespace {

QString exifGroupAlias(const QString& group) {
  static const QHash<QString, QString> groups{
      {QStringLiteral("Image"), QStringLiteral("Image")},   {QStringLiteral("Photo"), QStringLiteral("EXIF")},
      {QStringLiteral("GPSInfo"), QStringLiteral("GPS")},   {QStringLiteral("Iop"), QStringLiteral("Interoperability")},
      {QStringLiteral("Thumbnail"), QStringLiteral("Thumbnail")},
  };
  if (const auto found = groups.constFind(group); found != groups.constEnd()) {
    return *found;
  }
  // Numbered groups such as "Image2" or "SubImage1" count as the image; a group not matched by now
  // is taken for a maker's own.
  if (group.startsWith(QLatin1String("Image")) || group.startsWith(QLatin1String("SubImage"))) {
    return QStringLiteral("Image");
  }
  return QStringLiteral("MakerNote");
}

QString exifTagAlias(const QString& tag) {
  static const QHash<QString, QString> tags{
      {QStringLiteral("PixelXDimension"), QStringLiteral("ExifImageWidth")},
      {QStringLiteral("PixelYDimension"), QStringLiteral("ExifImageLength")},
      {QStringLiteral("FlashpixVersion"), QStringLiteral("FlashPixVersion")},
      {QStringLiteral("ExifTag"), QStringLiteral("ExifOffset")},
      {QStringLiteral("GPSTag"), QStringLiteral("GPSInfo")},
      {QStringLiteral("InteroperabilityTag"), QStringLiteral("InteroperabilityOffset")},
  };
  return tags.value(tag, tag);
}

}  // namespace

// The pointer leads into the list passed in, so it holds only while that list lives unchanged;
// null when the name is absent.
const ExifTag* findExifTag(const ExifTagMap& tags, const QString& name) {
  for (const auto& entry : tags) {
    if (entry.name == name) {
      return &entry.tag;
    }
  }
  return nullptr;
}

QString ExifReader::displayName(const QString& exiv2Key) {
  const QStringList parts = exiv2Key.split(QLatin1Char('.'));
  if (parts.size() < 3) {
    return exiv2Key;
  }
  // Parts after the second are joined again, so a tag name that contains dots stays whole.
  return exifGroupAlias(parts[1]) + QLatin1Char(' ') + exifTagAlias(parts.mid(2).join(QLatin1Char('.')));
}

namespace {

ExifTagMap namedTags(QList<image_codes_module::RawExifTag> raws) {
  ExifTagMap out;
  QHash<QString, bool> seen;
  for (auto& raw : raws) {
    const QString name = ExifReader::displayName(raw.key);
    // Compared after renaming, since different keys can meet in one name: Exif.Image.ImageWidth
    // and Exif.SubImage1.ImageWidth both become "Image ImageWidth".
    if (seen.contains(name)) {
      continue;
    }
    seen.insert(name, true);
    out.append({name, std::move(raw.tag)});
  }
  return out;
}

}  // namespace

ExifTagMap ExifReader::read(const QString& path) { return namedTags(imageCodesModule().readExif(path)); }

ExifTagMap ExifReader::readBytes(const QByteArray& bytes) { return namedTags(imageCodesModule().readExifBytes(bytes)); }

std::optional<int> ExifReader::orientation(const QByteArray& bytes) { return imageCodesModule().exifOrientation(bytes); }

}  // namespace features::image_tools
