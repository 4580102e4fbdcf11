#pragma once

// Writes EXIF tags into a test file through exiv2 (the reader under test reads them back).

#include <QString>

#include <utility>
#include <vector>

namespace itt {

struct ExifWrite {
  const char* key;    // exiv2 key, "Exif.Image.Orientation"
  QString value;      // exiv2 text form: "6", "Canon", "40/1 26/1 4612/100"
};

// True when the tags were written.
bool writeExifTags(const QString& path, const std::vector<ExifWrite>& tags);

}  // namespace itt
