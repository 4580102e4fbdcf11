/*
 * Keeps the compress page's file work free of widgets and state: every function is static and
 * works from its arguments alone. Paths come from the installed pickers, or from folder scans and
 * drops resolved on a worker thread. buildFileList() turns paths into entries for the page's list,
 * and compress() later takes one entry's path, works out the target and awaits the compress
 * service.
 */
#include "features/tools/image/presentation/pages/image_compress/compress_actions.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"

#include <QDir>
#include <QFileInfo>

namespace features::image_tools {

// Built on first use. C++ makes that initialisation thread-safe, which matters because the worker
// lambdas below call this too.
const QStringList& CompressActions::extensions() {
  static const QStringList list{"jpg", "jpeg", "png", "webp", "gif"};
  return list;
}

// With no picker installed the answer is the same as for a cancelled dialog: no value.
std::optional<QStringList> CompressActions::pickFiles(const QString& title) {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFiles) {
    return std::nullopt;
  }
  return pickers.pickFiles(title, extensions());
}

std::optional<QString> CompressActions::pickFolder(const QString& title) {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFolder) {
    return std::nullopt;
  }
  return pickers.pickFolder(title);
}

// The folder is copied into the lambda, so the worker doesn't depend on the caller's string.
QCoro::Task<QStringList> CompressActions::scanFolder(QString folder) {
  co_return co_await core::async::runOnWorker([folder] { return scanImageFolderNow(folder, extensions()); });
}

QCoro::Task<QStringList> CompressActions::resolveDroppedPaths(QStringList paths) {
  co_return co_await core::async::runOnWorker(
      [paths] { return resolveDroppedImagePathsNow(paths, extensions(), /*unique=*/false); });
}

QList<CompressFile> CompressActions::buildFileList(const QStringList& paths, const QStringList& listedPaths) {
  QList<CompressFile> out;
  for (const QString& path : paths) {
    // Skips paths the page already lists. A path given twice in one call passes twice, because
    // `listedPaths` doesn't grow here.
    if (listedPaths.contains(path)) {
      continue;
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
      continue;
    }
    CompressFile file;
    file.name = imageToolFileName(path);
    file.path = path;
    file.size = info.size();
    const qsizetype dot = file.name.lastIndexOf(QLatin1Char('.'));
    // "Photo.JPG" gives "jpg". A name without a dot gives the whole name in lower case.
    file.format = dot < 0 ? file.name.toLower() : file.name.mid(dot + 1).toLower();
    out << file;
  }
  return out;
}

std::optional<QString> CompressActions::buildOutputPath(const QString& inputPath, const QString& suffix,
                                                        const std::optional<QString>& outputDir) {
  if (!outputDir || outputDir->isEmpty()) {
    return std::nullopt;
  }
  QString extension = core::file::fileNameExtension(imageToolFileName(inputPath)).toLower();
  if (extension.isEmpty() || extension == QLatin1String(".webp")) {
    extension = QStringLiteral(".jpg");
  }
  return core::file::LiteOutputFileTarget{*outputDir,
                                          core::file::LiteOutputFileTarget::fileNameFromInput(inputPath, suffix, extension)}
      .expectedPath();
}

QCoro::Task<ImageCompressResult> CompressActions::compress(QString suffix, QString inputPath,
                                                           std::optional<int> maxWidth, std::optional<int> maxHeight,
                                                           std::optional<QString> outputDir, int quality) {
  // Without an output folder this stays empty, and the service gets just the suffix to name the
  // output.
  const auto outputPath = buildOutputPath(inputPath, suffix, outputDir);
  co_return co_await ImageCompressService::instance().compress({.inputPath = inputPath,
                                                                .quality = quality,
                                                                .maxWidth = maxWidth,
                                                                .maxHeight = maxHeight,
                                                                .outputPath = outputPath,
                                                                .suffix = suffix});
}

// Units are multiples of 1024, with one decimal for KB and two for MB: 1536 gives "1.5 KB" and
// 1572864 gives "1.50 MB".
QString CompressActions::formatBytes(qint64 bytes) {
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes >= 1024 * 1024) {
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB");
  }
  return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

}  // namespace features::image_tools
