/*
 * Checks for, reads and reports on input files for the editing services.
 */
#include "features/image_tools/services/image_service_support.h"

#include "core/file/file_error.h"

#include <QFile>
#include <QFileInfo>

namespace features::image_tools {

bool imageInputExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QByteArray readImageFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw core::file::FileError(QStringLiteral("cannot read ") + path);
  }
  QByteArray bytes = file.readAll();
  // readAll has no error result of its own and may return partial data, so the file's error state
  // decides whether the bytes count as complete.
  if (file.error() != QFileDevice::NoError) {
    throw core::file::FileError(QStringLiteral("cannot read ") + path);
  }
  return bytes;
}

QString inputMissingMessage(const QString& path) { return QString::fromUtf8(kInputMissingPrefix) + path; }

}  // namespace features::image_tools
