/*
 * Gathers image paths through the shared pickers, dropped items and folder scans, and turns one
 * path into a list record. The pickers are called directly inside the coroutine, while resolving
 * drops, scanning folders and loading an image are handed to a worker and awaited. Except for the
 * watermark image picker, which spells out its own list, these steps share one extension list.
 */
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_actions.h"

#include "core/async/worker.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"

#include <QDebug>

namespace features::image_tools {

const QStringList& WatermarkActions::acceptedExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp")};
  return extensions;
}

QCoro::Task<std::optional<QStringList>> WatermarkActions::pickFiles(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  // A picker that is not set gives the same nullopt as a picker without a result, so callers
  // handle one case.
  co_return pickers.pickFiles ? pickers.pickFiles(dialogTitle, acceptedExtensions()) : std::nullopt;
}

QCoro::Task<std::optional<QString>> WatermarkActions::pickFolder(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  co_return pickers.pickFolder ? pickers.pickFolder(dialogTitle) : std::nullopt;
}

QCoro::Task<std::optional<QString>> WatermarkActions::pickWatermarkImage(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFiles) {
    co_return std::nullopt;
  }
  const auto picked = pickers.pickFiles(dialogTitle, {QStringLiteral("png"), QStringLiteral("jpg"),
                                                      QStringLiteral("jpeg"), QStringLiteral("webp")});
  // An empty selection counts as no selection, which also keeps first() from running on an empty
  // list.
  if (!picked || picked->isEmpty()) {
    co_return std::nullopt;
  }
  co_return picked->first();
}

QCoro::Task<QStringList> WatermarkActions::resolveDroppedPaths(QStringList dropped) {
  // The path list is copied into the lambda, so the worker does not depend on the coroutine's own
  // copy.
  co_return co_await core::async::runOnWorker(
      [dropped] { return resolveDroppedImagePathsNow(dropped, acceptedExtensions(), false, true); });
}

QCoro::Task<QStringList> WatermarkActions::scanDirectoryForImages(QString folder) {
  co_return co_await core::async::runOnWorker(
      [folder] { return scanImageFolderQuietlyNow(folder, acceptedExtensions()); });
}

ImageToolItemLoad<BatchWatermarkFile> WatermarkActions::loadImageFileNow(const QString& path) {
  // Fields not named in the initializer, such as the id, keep their default values.
  return listedImageLoad<BatchWatermarkFile>(path, [&](QSize size) {
    return BatchWatermarkFile{.path = path, .name = imageToolFileName(path), .width = size.width(), .height = size.height()};
  });
}

QCoro::Task<ImageToolItemLoad<BatchWatermarkFile>> WatermarkActions::loadImageFile(QString path) {
  // The path is taken by value because the log line below still needs it after the wait, when the
  // caller's string may be gone. A failed load is logged and still returned, error included.
  auto load = co_await core::async::runOnWorker([path] { return loadImageFileNow(path); });
  if (!load.error.isEmpty()) {
    qDebug().noquote() << QStringLiteral("无法读取图片: ") + path + QStringLiteral(", 错误: ") + load.error;  // visible-text-ok: debug log line
  }
  co_return load;
}

}  // namespace features::image_tools
