#include "core/file/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace core::file {

std::optional<QString> homeFolder() {
  for (const char* name : {"HOME", "USERPROFILE", "UserProfile"}) {
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty()) {
      return value;
    }
  }
  return std::nullopt;
}

std::optional<QString> dataFolder() {
  const auto home = homeFolder();
  if (!home) {
    return std::nullopt;
  }
  const QString normal = QDir::cleanPath(*home);
  const QStringList container = {QStringLiteral("Library"), QStringLiteral("Containers"),
                                 QString::fromUtf8(kBundleIdentifier), QStringLiteral("Data")};
  const QStringList parts = normal.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.size() >= container.size() && parts.mid(parts.size() - container.size()) == container) {
    return normal;
  }
  QString path = normal;
  for (const QString& part : container) {
    path = QDir(path).filePath(part);
  }
  return path;
}

std::optional<QString> userFilesFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
    return documents;
  }
  const auto home = homeFolder();
  if (home && QFileInfo(*home).isDir()) {
    return QDir::cleanPath(*home);
  }
  return std::nullopt;
}

}  // namespace core::file
