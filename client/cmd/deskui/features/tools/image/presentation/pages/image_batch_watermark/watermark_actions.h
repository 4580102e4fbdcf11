#pragma once

// The batch watermark page's file gathering: pickers, dropped paths, folder scans and loading
// one listed image. Listing and decoding run on a worker thread.

#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::image_tools {

class WatermarkActions final {
 public:
  WatermarkActions() = delete;

  // "jpg", "jpeg", "png", "webp": no GIF or BMP on this page.
  [[nodiscard]] static const QStringList& acceptedExtensions();

  [[nodiscard]] static QCoro::Task<std::optional<QStringList>> pickFiles(QString dialogTitle);
  [[nodiscard]] static QCoro::Task<std::optional<QString>> pickFolder(QString dialogTitle);
  // One PNG, JPEG or WebP file: the first picked.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> pickWatermarkImage(QString dialogTitle);
  // Accepted files and folder scans in the dropped order; a folder that fails part-way gives
  // what was found.
  [[nodiscard]] static QCoro::Task<QStringList> resolveDroppedPaths(QStringList dropped);
  [[nodiscard]] static QCoro::Task<QStringList> scanDirectoryForImages(QString folder);
  // A pending record (id 0 until listed) from the file's header; none with the reason when the
  // file is missing, empty, unreadable, no picture or too large (a read error goes to the debug log).
  [[nodiscard]] static QCoro::Task<ImageToolItemLoad<BatchWatermarkFile>> loadImageFile(QString path);
  [[nodiscard]] static ImageToolItemLoad<BatchWatermarkFile> loadImageFileNow(const QString& path);
};

}  // namespace features::image_tools
