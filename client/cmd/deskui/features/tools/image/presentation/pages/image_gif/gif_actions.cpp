#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_gif/gif_encoder.h"
#include "features/tools/image/services/analysis/exif_reader.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/optimization/image_metadata_remove_service.h"

#include <QDir>
#include <QImage>

#include <algorithm>

namespace features::image_tools {

const QStringList& GifActions::acceptedExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("bmp")};
  return extensions;
}

QCoro::Task<std::optional<QStringList>> GifActions::pickFiles(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  co_return pickers.pickFiles ? pickers.pickFiles(dialogTitle, acceptedExtensions()) : std::nullopt;
}

QCoro::Task<QStringList> GifActions::resolveDroppedPaths(QStringList dropped) {
  co_return co_await core::async::runOnWorker(
      [dropped] { return resolveDroppedImagePathsNow(dropped, acceptedExtensions(), false); });
}

QCoro::Task<QStringList> GifActions::scanFolder(QString folder) {
  co_return co_await core::async::runOnWorker([folder] { return scanImageFolderNow(folder, acceptedExtensions()); });
}

ImageToolItemLoad<GifFrame> GifActions::loadFrameNow(const QString& path, int delayMilliseconds) {
  return listedImageLoad<GifFrame>(path, [&](QSize size) {
    return GifFrame{.path = path,
                    .name = imageToolFileName(path),
                    .width = size.width(),
                    .height = size.height(),
                    .delay = delayMilliseconds};
  });
}

QCoro::Task<ImageToolItemLoad<GifFrame>> GifActions::loadFrame(QString path, int delayMilliseconds) {
  co_return co_await core::async::runOnWorker([path, delayMilliseconds] { return loadFrameNow(path, delayMilliseconds); });
}

QString GifActions::outputFileName(const QString& baseName) {
  // A blank name (or one ending in a separator) would give the hidden file ".gif.gif".
  const QString last = baseName.mid(baseName.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
  return core::file::LiteOutputFileTarget::normalizeFileName(QStringLiteral("gif"), QStringLiteral("animation"),
                                                             last.isEmpty() ? QString() : baseName + ".gif");
}

QString GifActions::createGifNow(const GifCreateRequest& request) {
  AnimatedGifEncoder encoder(loopCountToWrite(request.loop, request.loopCount));
  for (const GifFrame& frame : request.frames) {
    const QByteArray bytes = readImageFile(frame.path);
    QImage image;
    try {
      image = decodeImageBytes(bytes, frame.path);
    } catch (const ImageUnreadableError&) {
      continue;  // a damaged frame is left out; one over the cap ends the run
    }
    if (request.resize) {
      if (const auto orientation = ExifReader::orientation(bytes)) {
        image = ImageMetadataRemoveService::applyOrientation(image, *orientation);
      }
      image = resizeNearest(image, std::max(1, request.targetWidth), std::max(1, request.targetHeight));
    }
    encoder.addFrame(image, delayHundredths(frame.delay));
  }
  const QByteArray gif = encoder.finish();
  if (encoder.frameCount() == 0) {
    throw ImageToolError(ImageToolErrorKind::state, request.encodingFailedMessage);
  }
  return core::file::SafeOutputFile::writeBytes(QDir(request.outputFolder).filePath(outputFileName(request.outputBaseName)),
                                                gif);
}

QCoro::Task<QString> GifActions::createGif(GifCreateRequest request) {
  co_return co_await core::async::runOnWorker([request = std::move(request)] { return createGifNow(request); });
}

}  // namespace features::image_tools
