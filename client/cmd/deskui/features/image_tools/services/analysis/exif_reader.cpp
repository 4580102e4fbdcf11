/*
 * Reads Exif metadata through exiv2 into a flat list of named tags, each with a printable text
 * and, for numeric types, its numbers. ExifReader::read names each entry with displayName and
 * fills it with exifTagOf; findExifTag then looks entries up by those names. orientation works on
 * bytes in memory and turns failures into an empty result, whereas read lets exiv2's exceptions
 * reach its caller.
 */
#include "features/image_tools/services/analysis/exif_reader.h"

#include <QHash>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <mutex>

namespace features::image_tools {

namespace {

// The log level is global to exiv2, so this mutes it for the whole process. call_once lets several
// threads start reading at once.
void quietExiv2() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

QString exifGroupAlias(const QString& group) {
  static const QHash<QString, QString> groups{
      {QStringLiteral("Image"), QStringLiteral("Image")},   {QStringLiteral("Photo"), QStringLiteral("EXIF")},
      {QStringLiteral("GPSInfo"), QStringLiteral("GPS")},   {QStringLiteral("Iop"), QStringLiteral("Interoperability")},
      {QStringLiteral("Thumbnail"), QStringLiteral("Thumbnail")},
  };
  if (const auto found = groups.constFind(group); found != groups.constEnd()) {
    return *found;
  }
  // Numbered groups such as "Image2" or "SubImage1" are not in the table and are caught by prefix;
  // any other group ends up under MakerNote.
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

// Limits the numbers copied per tag, so a tag of 10000 shorts keeps its first 256. The printable
// text is not cut by this.
constexpr long kExifValuesKept = 256;

ExifTag exifTagOf(const Exiv2::Exifdatum& datum, const Exiv2::ExifData& data) {
  ExifTag tag;
  const auto type = datum.typeId();
  try {
    // Text tags as written ("S", not exiv2's "South": the GPS sign reads the letter); the others
    // in exiv2's interpreted form ("1/100 s", "F2.8").
    const std::string text = type == Exiv2::asciiString ? datum.toString() : datum.print(&data);
    // Exif text ends in a NUL and may be padded, which would defeat comparisons: "S" plus a NUL
    // becomes "S".
    tag.printable = QString::fromStdString(text).remove(QChar(0)).trimmed();
  } catch (...) {
    // When interpreting the value throws, the raw text is used, so a failing print alone does not
    // end the whole read.
    tag.printable = QString::fromStdString(datum.toString()).trimmed();
  }
  const long count = std::min(datum.count(), kExifValuesKept);
  if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
    for (long i = 0; i < count; ++i) {
      // Numerator and denominator are kept undivided, so a zero denominator reaches the user of
      // the tag.
      const Exiv2::Rational r = datum.toRational(i);
      tag.rationals.append({r.first, r.second});
    }
  } else if (type == Exiv2::unsignedByte || type == Exiv2::unsignedShort || type == Exiv2::unsignedLong ||
             type == Exiv2::signedByte || type == Exiv2::signedShort || type == Exiv2::signedLong) {
    for (long i = 0; i < count; ++i) {
      tag.values.append(static_cast<qint64>(datum.toLong(i)));
    }
  }
  return tag;
}

}  // namespace

// Matches the full name exactly, case included, in displayName's form, such as "GPS
// GPSLatitudeRef". The pointer refers into the given list and lasts only as long as that list is
// alive and unchanged; null means not found.
const ExifTag* findExifTag(const ExifTagMap& tags, const QString& name) {
  for (const auto& entry : tags) {
    if (entry.name == name) {
      return &entry.tag;
    }
  }
  return nullptr;
}

// Drops the first part and aliases the other two: "Exif.Photo.PixelXDimension" becomes "EXIF
// ExifImageWidth". A key with fewer than three parts comes back unchanged.
QString ExifReader::displayName(const QString& exiv2Key) {
  const QStringList parts = exiv2Key.split(QLatin1Char('.'));
  if (parts.size() < 3) {
    return exiv2Key;
  }
  return exifGroupAlias(parts[1]) + QLatin1Char(' ') + exifTagAlias(parts.mid(2).join(QLatin1Char('.')));
}

ExifTagMap ExifReader::read(const QString& path) {
  quietExiv2();
  auto image = Exiv2::ImageFactory::open(path.toStdString());
  image->readMetadata();
  const Exiv2::ExifData& data = image->exifData();
  ExifTagMap out;
  QHash<QString, bool> seen;
  for (const auto& datum : data) {
    const QString name = displayName(QString::fromStdString(datum.key()));
    // Aliasing can give two keys one name, as with the same tag in "Image" and "Image2". The first
    // one in exiv2's order wins.
    if (seen.contains(name)) {
      continue;
    }
    seen.insert(name, true);
    out.append({name, exifTagOf(datum, data)});
  }
  return out;
}

// Empty for unreadable bytes, a missing tag or a tag without values. The number is returned as
// stored, with no range check.
std::optional<int> ExifReader::orientation(const QByteArray& bytes) {
  quietExiv2();
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                           static_cast<long>(bytes.size()));
    image->readMetadata();
    const Exiv2::ExifData& data = image->exifData();
    const auto found = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (found == data.end() || found->count() < 1) {
      return std::nullopt;
    }
    return static_cast<int>(found->toLong(0));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace features::image_tools

#pragma clang diagnostic pop
