#pragma once

// The file work of the compress page: gathering inputs (pickers, folder scans, drops), the list
// entries, one compression with its output path, and the size texts.

#include "features/tools/image/presentation/pages/image_compress/compress_models.h"
#include "features/tools/image/services/image_compress_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace features::image_tools {

struct CompressActions final {
  // "jpg", "jpeg", "png", "webp", "gif".
  [[nodiscard]] static const QStringList& extensions();
  [[nodiscard]] static std::optional<QStringList> pickFiles(const QString& title);
  [[nodiscard]] static std::optional<QString> pickFolder(const QString& title);
  // Recursive, links followed, in listing order; raises the listing's failure.
  [[nodiscard]] static QCoro::Task<QStringList> scanFolder(QString folder);
  [[nodiscard]] static QCoro::Task<QStringList> resolveDroppedPaths(QStringList paths);
  // Pending entries of the paths not listed yet and existing; repeats within one call stay.
  [[nodiscard]] static QList<CompressFile> buildFileList(const QStringList& paths, const QStringList& listedPaths);
  [[nodiscard]] static QCoro::Task<ImageCompressResult> compress(QString suffix, QString inputPath,
                                                                std::optional<int> maxWidth,
                                                                std::optional<int> maxHeight,
                                                                std::optional<QString> outputDir, int quality);
  // None without a folder; else the folder + input stem + suffix + the input's extension in lower
  // case (".webp" and none become ".jpg").
  [[nodiscard]] static std::optional<QString> buildOutputPath(const QString& inputPath, const QString& suffix,
                                                              const std::optional<QString>& outputDir);
  // "1023 B", "1024.0 KB", "1.00 MB".
  [[nodiscard]] static QString formatBytes(qint64 bytes);
};

}  // namespace features::image_tools
