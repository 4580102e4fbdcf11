#include "features/video_tools/domain/video_output_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <variant>

namespace features::video_tools {

namespace {

// The extension from the last point of the name, with its point; a point at the start begins none.
QString videoNameExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot <= 0 ? QString() : name.sliced(dot);
}

}  // namespace

QString videoOutputPath(const QString& inputPath, const QString& suffix, const std::optional<QString>& folder,
                        const std::optional<QString>& extension) {
  const QFileInfo input(inputPath);
  const QString name = input.fileName();
  const QString own = videoNameExtension(name);
  const QString stem = own.isEmpty() ? name : name.chopped(own.size());
  QString ext = own;
  if (extension) {
    ext = extension->trimmed();
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
  }
  const QString dir = folder && !folder->isEmpty() ? *folder : input.path();
  return QDir(dir).filePath(stem + suffix + ext);
}

QString freeVideoOutputPath(const QString& path) {
  if (!QFileInfo::exists(path)) return path;
  const QFileInfo info(path);
  const QString name = info.fileName();
  const QString ext = info.isDir() ? QString() : videoNameExtension(name);
  const QString stem = name.chopped(ext.size());
  const QDir dir = info.dir();
  for (int n = 1; n <= 9999; ++n) {
    const QString candidate = dir.filePath(stem + QLatin1Char('_') + QString::number(n) + ext);
    if (!QFileInfo::exists(candidate)) return candidate;
  }
  // Every candidate is taken: a name no file can have yet.
  return dir.filePath(stem + QStringLiteral("_10000") + ext);
}

std::optional<core::file::LocalFileError> localFolderProblem(const QString& folder) {
  using core::file::LocalFailureCause;
  using core::file::LocalFileError;
  QString at = QDir::cleanPath(QDir(folder).absolutePath());
  // The nearest place that exists: the folder, or the one it would be made in.
  while (!QFileInfo::exists(at)) {
    const QString up = QFileInfo(at).path();
    if (up == at) break;
    at = up;
  }
  const QFileInfo place(at);
  if (!place.isDir()) {
    return LocalFileError(LocalFailureCause::folderNotWritable, at, QStringLiteral("not a folder: ") + at);
  }
  if (!place.isWritable()) {
    return LocalFileError(LocalFailureCause::folderNotWritable, at, QStringLiteral("folder not writable: ") + at);
  }
  const QStorageInfo storage(at);
  if (storage.isValid() && storage.isReady() && (storage.isReadOnly() || storage.bytesAvailable() == 0)) {
    return storage.isReadOnly()
               ? LocalFileError(LocalFailureCause::folderNotWritable, at, QStringLiteral("read-only file system: ") + at)
               : LocalFileError(LocalFailureCause::diskFull, at, QStringLiteral("no space left: ") + at);
  }
  return std::nullopt;
}

std::optional<core::file::LocalFileError> localOutputProblem(const QString& path) {
  if (core::file::fileNameTooLong(path)) {
    return core::file::LocalFileError(core::file::LocalFailureCause::nameTooLong, path, QStringLiteral("name too long: ") + path);
  }
  return localFolderProblem(QFileInfo(path).path());
}

std::optional<core::file::LocalFileError> localJobOutputProblem(const VideoJob& job) {
  return std::visit(
      [](const auto& j) -> std::optional<core::file::LocalFileError> {
        if constexpr (requires { j.outputDir; }) {
          return localFolderProblem(j.outputDir);
        } else {
          return localOutputProblem(j.outputFile);
        }
      },
      job);
}

}  // namespace features::video_tools
