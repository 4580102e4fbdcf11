#include "features/tools/image/services/image_service_support.h"

#include "core/file/local_failure.h"
#include "core/file/picture_data.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cerrno>

namespace features::image_tools {

namespace {

using core::file::LocalFailureCause;
using core::file::LocalFileError;

ImageHeader supportHeaderOf(QIODevice* device, const QString& path) {
  const QByteArray head = device->peek(16);
  const QByteArray format = QImageReader::imageFormat(device).toLower();
  static const QList<QByteArray> supported{"jpeg", "png", "gif", "bmp", "webp"};
  if (!supported.contains(format)) {
    throw ImageUnreadableError(path);
  }
  QImageReader reader(device, format);
  reader.setAutoTransform(false);
  ImageHeader header;
  header.format = format;
  header.size = decodedSizeOf(reader, head);
  if (!header.size.isValid() || header.size.isEmpty()) {
    throw ImageUnreadableError(path);
  }
  if (reader.supportsAnimation()) {
    header.frameCount = std::max(1, reader.imageCount());
  }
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

ImageHeader readImageHeader(const QString& path) {
  QFile file(path);
  try {
    return supportHeaderOf(supportOpenForReading(file, path), path);
  } catch (const ImageUnreadableError&) {
    // A header cut off (a TIFF's directory often comes last) is a picture cut short, not damage.
    if (!file.seek(0) || core::file::pictureFormatOf(file.peek(16)).isEmpty()) throw;
    if (!core::file::pictureDataIsWhole(file.readAll())) throw ImageIncompleteError(path);
    throw;
  }
}

ImageHeader readImageHeader(const QByteArray& bytes, const QString& path) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  ImageHeader header;
  try {
    header = supportHeaderOf(&buffer, path);
  } catch (const ImageUnreadableError&) {
    if (!core::file::pictureDataIsWhole(bytes)) throw ImageIncompleteError(path);
    throw;
  }
  if (!core::file::pictureDataIsWhole(bytes, header.format)) {
    throw ImageIncompleteError(path);
  }
  header.canvas = core::file::pictureCanvasSize(bytes, header.format).value_or(header.size).expandedTo(header.size);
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
