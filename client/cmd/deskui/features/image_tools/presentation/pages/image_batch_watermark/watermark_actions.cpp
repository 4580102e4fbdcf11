/*
 * Supplies the batch watermark page with its file dialogs, folder scan, drop resolving and image
 * loading, all as coroutines. Dialogs go through the replaceable pickers without leaving the
 * caller's thread, while scanning and decoding are handed to a worker. An image that cannot be
 * read is logged and comes back as no value, so one bad file does not stop the others.
 */
#include "features/image_tools/presentation/pages/image_batch_watermark/watermark_actions.h"

#include "core/async/worker.h"
#include "features/image_tools/presentation/pages/common/image_tool_file_sources.h"

#include <QDebug>
#include <QFile>
#include <QImage>

namespace features::image_tools {

const QStringList& WatermarkActions::acceptedExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp")};
  return extensions;
}

QCoro::Task<std::optional<QStringList>> WatermarkActions::pickFiles(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  // An unset picker gives the same empty result as a dialog that returned nothing.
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
  // The file picker can return several paths; the first one is taken.
  if (!picked || picked->isEmpty()) {
    co_return std::nullopt;
  }
  co_return picked->first();
}

QCoro::Task<QStringList> WatermarkActions::resolveDroppedPaths(QStringList dropped) {
  // Duplicates are kept here; the page's addFiles skips a path that is already listed.
  co_return co_await core::async::runOnWorker(
      [dropped] { return resolveDroppedImagePathsNow(dropped, acceptedExtensions(), false, true); });
}

QCoro::Task<QStringList> WatermarkActions::scanDirectoryForImages(QString folder) {
  co_return co_await core::async::runOnWorker(
      [folder] { return scanImageFolderQuietlyNow(folder, acceptedExtensions()); });
}

namespace {

void logBatchWatermarkSkip(const QString& path, const QString& error) {
  qDebug().noquote() << QStringLiteral("无法解析图片: ") + path + QStringLiteral(", 错误: ") + error;  // visible-text-ok: debug log line
}

}  // namespace

std::optional<BatchWatermarkFile> WatermarkActions::loadImageFileNow(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    logBatchWatermarkSkip(path, file.errorString());
    return std::nullopt;
  }
  // The content decides, not the extension: a text file named a.png opens but decodes to a null
  // image and is skipped. The pixels are dropped again; only the path, name and size are kept.
  const QImage image = QImage::fromData(file.readAll());
  if (image.isNull()) {
    logBatchWatermarkSkip(path, QStringLiteral("not an image"));
    return std::nullopt;
  }
  return BatchWatermarkFile{.path = path, .name = imageToolFileName(path), .width = image.width(), .height = image.height()};
}

QCoro::Task<std::optional<BatchWatermarkFile>> WatermarkActions::loadImageFile(QString path) {
  co_return co_await core::async::runOnWorker([path] { return loadImageFileNow(path); });
}

}  // namespace features::image_tools
