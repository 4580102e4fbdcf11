/*
 * Adds the given tags to the EXIF data read from a file and writes the metadata back through
 * exiv2, turning an exception at any step into false.
 */
#include "features/tools/image/testing/exif_writer.h"

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace itt {

bool writeExifTags(const QString& path, const std::vector<ExifWrite>& tags) {
  try {
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData data = image->exifData();
    for (const auto& tag : tags) {
      Exiv2::ExifKey key(tag.key);
      auto value = Exiv2::Value::create(key.defaultTypeId());
      value->read(tag.value.toStdString());
      // add() clones the key and the value, so both can be dropped after each round.
      data.add(key, value.get());
    }
    image->setExifData(data);
    image->writeMetadata();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace itt

#pragma clang diagnostic pop
