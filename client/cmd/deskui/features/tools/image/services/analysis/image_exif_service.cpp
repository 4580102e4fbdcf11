/*
 * Reads the EXIF tags of a picture file, sorts them into categories and turns GPS values into
 * decimal degrees. Reading runs on a worker: the file is opened once, handed to the EXIF library
 * (a BigTIFF first becomes a classic TIFF in memory) and checked for changes before the tags are
 * returned. The static helpers work on tags already read and touch no file; filtering asks the
 * category rule about each tag's name.
 */
#include "features/tools/image/services/analysis/image_exif_service.h"

#include "core/async/worker.h"
#include "core/file/outside_file.h"
#include "core/file/picture_data.h"
#include "features/tools/image/services/analysis/bigtiff_metadata.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFileInfo>

#include <stdexcept>

namespace features::image_tools {

const ImageExifService& ImageExifService::instance() {
  static const ImageExifService service;
  return service;
}

QCoro::Task<ExifTagMap> ImageExifService::read(QString path) const {
  co_return co_await core::async::runOnWorker([path] { return instance().readNow(path); });
}

ExifTagMap ImageExifService::readNow(const QString& path) const {
  if (!imageInputExists(path)) {
    throw imageFileMissingError(path);
  }
  // Judged by the one opener; the EXIF library reads the file it opened, never the path again.
  const auto file = core::file::OutsideFile::open(path, core::file::kMaxPictureFileBytes);
  // An empty file is reported as unreadable here, before any reader sees it.
  if (file->size() == 0) {
    throw ImageUnreadableError(path);
  }
  ExifTagMap tags;
  try {
    if (isBigTiff(*file)) {
      // The EXIF library reads no BigTIFF: its directories are handed over as a classic TIFF.
      const std::optional<QByteArray> classic = classicTiffOfBigTiff(*file);
      // Caught by the catch-all below, so the user gets the picture error and not this text.
      if (!classic) throw std::runtime_error("unreadable BigTIFF directories");
      tags = ExifReader::readBytes(*classic);
    } else {
      tags = ExifReader::read(file->descriptorPath());
    }
  } catch (const ImageToolError&) {
    // These errors already have their own kind and text; without this handler the catch-all would
    // replace them.
    throw;
  } catch (...) {
    // Comes first, so that a file altered during the read is not judged as cut short or damaged.
    file->requireUnchanged();
    // The reader's own text is English and may name the path: the plain cause instead. A file cut
    // short (a TIFF's directory often comes last) is named so, not as damaged.
    if (core::file::cutPictureFile(path)) throw ImageIncompleteError(path);
    throw ImageUnreadableError(path);
  }
  // The library read the file after it was opened, so the tags are handed out only once this check
  // has passed.
  file->requireUnchanged();
  return tags;
}

bool ImageExifService::containsAny(const QString& text, const QStringList& words) {
  for (const QString& word : words) {
    if (text.contains(word)) {
      return true;
    }
  }
  return false;
}

QString ImageExifService::categoryForTag(const QString& tagName) {
  // Words are matched anywhere in the lower-cased name, so they must be lower case themselves. The
  // order of the tests settles overlaps: FocalPlaneXResolution holds both "focal" and "resolution"
  // and becomes shooting, while MakerNote becomes camera through "make".
  static const QStringList camera{"make", "model", "software", "lens", "cameraowner", "serialnumber"};
  static const QStringList shooting{"exposure", "fnumber", "iso",     "focal",   "shutter",
                                    "aperture", "flash",   "whitebalance", "metering"};
  static const QStringList image{"width", "height", "resolution", "orientation", "colorspace", "pixel",
                                 "dimension", "imagelength"};
  const QString name = tagName.toLower();
  if (name.startsWith(QLatin1String("gps"))) {
    return QStringLiteral("gps");
  }
  if (containsAny(name, camera)) {
    return QStringLiteral("camera");
  }
  if (containsAny(name, shooting)) {
    return QStringLiteral("shooting");
  }
  if (containsAny(name, image)) {
    return QStringLiteral("image");
  }
  return QStringLiteral("other");
}

ExifTagMap ImageExifService::filter(const ExifTagMap& tags, const QString& category) {
  if (category == QLatin1String("all")) {
    return tags;
  }
  ExifTagMap out;
  // A category id that categoryForTag does not return gives an empty map, not an error.
  for (const auto& entry : tags) {
    if (categoryForTag(entry.name) == category) {
      out.append(entry);
    }
  }
  return out;
}

std::optional<double> ImageExifService::parseGpsCoordinate(const ExifTag* value, const ExifTag* reference) {
  // A missing value tag may be passed as null; values beyond the third are ignored.
  if (value == nullptr || value->rationals.size() < 3) {
    return std::nullopt;
  }
  const auto real = [](const ExifRational& r) {
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
  };
  // 31, 14 and 15 give 31 + 0.2333 + 0.0042 = 31.2375, and −31.2375 with reference "S". Without a
  // reference the result stays positive.
  double degrees = real(value->rationals[0]) + real(value->rationals[1]) / 60 + real(value->rationals[2]) / 3600;
  if (reference != nullptr) {
    const QString ref = reference->printable.trimmed().toUpper();
    if (ref == QLatin1String("S") || ref == QLatin1String("W")) {
      degrees = -degrees;
    }
  }
  return degrees;
}

}  // namespace features::image_tools
