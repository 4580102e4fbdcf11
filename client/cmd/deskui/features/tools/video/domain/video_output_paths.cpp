/*
 * Builds output names and checks where a job will write. The first function works on the path text
 * alone and may name an existing file; the second looks at the disk and numbers the name until it
 * is free.
 */
#include "features/tools/video/domain/video_output_paths.h"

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
    // A given extension that is empty or blank removes the extension, unlike an absent one, which
    // keeps the input's own.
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
  // Points in a folder's name are part of the name: an existing folder "parts.v1" leads to
  // "parts.v1_1", not "parts_1.v1".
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

std::optional<core::file::LocalFileError> localJobOutputProblem(const VideoJob& job) {
  return std::visit(
      [](const auto& j) -> std::optional<core::file::LocalFileError> {
        // The choice is made at compile time for each job type. Split and ExtractFrames have an
        // outputDir; a new job type must have that field or an outputFile, or this does not
        // compile.
        if constexpr (requires { j.outputDir; }) {
          return core::file::localFolderProblem(j.outputDir);
        } else {
          return core::file::localOutputProblem(j.outputFile);
        }
      },
      job);
}

}  // namespace features::video_tools
