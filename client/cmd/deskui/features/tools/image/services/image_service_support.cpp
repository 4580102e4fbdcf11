#include "features/tools/image/services/image_service_support.h"

#include "core/file/local_failure.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace features::image_tools {

namespace {

using core::file::LocalFailureCause;
using core::file::LocalFileError;

// The header as the format's own library reads it; ImageUnreadableError when it reads none or the
// bytes are of no format the tools take.
ImageHeader supportHeaderOf(const QByteArray& bytes, const QString& path) {
  const QByteArray format = detectImageFormat(bytes);
  const std::optional<core::file::PictureHeader> read =
      format.isEmpty() ? std::nullopt : core::file::readPictureHeader(bytes, format);
  if (!read) throw ImageUnreadableError(path);
  ImageHeader header;
  header.format = format;
  header.size = read->canvas;
  header.canvas = read->canvas;
  header.frameCount = std::max(1, read->frames);
  return header;
}

QFile* supportOpenForReading(QFile& file, const QString& path) {
  if (!imageInputExists(path)) {
    throw LocalFileError(LocalFailureCause::fileNotFound, path, QStringLiteral("missing ") + path);
  }
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    throw LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), path,
                         QStringLiteral("cannot read ") + path);
  }
  return &file;
}

}  // namespace

bool imageInputExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QByteArray readImageFile(const QString& path) {
  QFile file(path);
  supportOpenForReading(file, path);
  errno = 0;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), path,
                         QStringLiteral("cannot read ") + path);
  }
  return bytes;
}

QString inputMissingMessage(const QString& path) { return QString::fromUtf8(kInputMissingPrefix) + path; }

namespace {

ImageHeader supportHeaderOrCut(const QByteArray& bytes, const QString& path) {
  try {
    return supportHeaderOf(bytes, path);
  } catch (const ImageUnreadableError&) {
    // A header cut off (a TIFF's directory often comes last) is a picture cut short, not damage.
    if (!core::file::pictureFormatOf(bytes).isEmpty() && !core::file::pictureDataIsWhole(bytes)) {
      throw ImageIncompleteError(path);
    }
    throw;
  }
}

}  // namespace

ImageHeader readImageHeader(const QString& path) { return supportHeaderOrCut(readImageFile(path), path); }

ImageHeader readImageHeader(const QByteArray& bytes, const QString& path) {
  ImageHeader header = supportHeaderOrCut(bytes, path);
  if (!core::file::pictureDataIsWhole(bytes, header.format)) {
    throw ImageIncompleteError(path);
  }
  return header;
}

namespace {

QImage supportDecodeWithin(const QByteArray& bytes, const QString& path, QImage (*decode)(const QByteArray&)) {
  const ImageHeader header = readImageHeader(bytes, path);
  if (header.tooLarge()) {
    throw ImageTooLargeError(path, header.canvas, kMaxImagePixels);
  }
  QImage image = decode(bytes);
  if (image.isNull()) {
    throw ImageUnreadableError(path);
  }
  return image;
}

}  // namespace

QImage decodeStoredImageBytes(const QByteArray& bytes, const QString& path) {
  return supportDecodeWithin(bytes, path, &decodeImageAsStored);
}

QImage decodeLumaImageBytes(const QByteArray& bytes, const QString& path) {
  return supportDecodeWithin(bytes, path, &decodeImageLuma);
}

QImage decodeImageBytes(const QByteArray& bytes, const QString& path) { return supportDecodeWithin(bytes, path, &decodeImage); }

QImage decodeImageFile(const QString& path) { return decodeImageBytes(readImageFile(path), path); }

QImage decodeCheckedThumbnail(const QString& path, int maxSide) {
  const QByteArray bytes = readImageFile(path);
  const ImageHeader header = readImageHeader(bytes, path);
  if (header.tooLarge()) {
    throw ImageTooLargeError(path, header.canvas, kMaxImagePixels);
  }
  QImage image = decodeImageThumbnail(bytes, maxSide);
  if (image.isNull()) {
    throw ImageUnreadableError(path);
  }
  return image;
}

QImage loadCheckedThumbnail(const QString& path, int maxSide) {
  try {
    return decodeCheckedThumbnail(path, maxSide);
  } catch (...) {
    // A thumbnail only: the tile shows its placeholder, the run reports the file's failure.
    return {};
  }
}

CheckedPreview loadCheckedPreview(const QString& path, int maxSide) {
  CheckedPreview out;
  try {
    out.header = readImageHeader(path);
    if (out.header->tooLarge()) {
      throw ImageTooLargeError(path, out.header->size, kMaxImagePixels);
    }
    out.preview = decodeCheckedThumbnail(path, maxSide);
  } catch (...) {
    out.problem = std::current_exception();
  }
  return out;
}

}  // namespace features::image_tools
