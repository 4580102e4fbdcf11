#include "features/tools/image/presentation/pages/image_overlay/overlay_actions.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace features::image_tools {
namespace {

// Every pixel's alpha times the opacity (clamped to 0..1), rounded halves away from zero.
QImage overlayWithOpacity(const QImage& image, double opacity) {
  QImage out = withAlphaChannel(ensureWorkingImage(image));
  const double factor = std::clamp(opacity, 0.0, 1.0);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = row[x];
      row[x] = qRgba(qRed(p), qGreen(p), qBlue(p), static_cast<int>(roundHalfAway(qAlpha(p) * factor)));
    }
  }
  return out;
}

}  // namespace

const QStringList& OverlayActions::acceptedExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("bmp")};
  return extensions;
}

QCoro::Task<std::optional<QStringList>> OverlayActions::pickFiles(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  co_return pickers.pickFiles ? pickers.pickFiles(dialogTitle, acceptedExtensions()) : std::nullopt;
}

QCoro::Task<QStringList> OverlayActions::resolveDroppedPaths(QStringList dropped) {
  co_return co_await core::async::runOnWorker(
      [dropped] { return resolveDroppedImagePathsNow(dropped, acceptedExtensions(), true); });
}

QCoro::Task<QStringList> OverlayActions::scanFolder(QString folder) {
  co_return co_await core::async::runOnWorker([folder] { return scanImageFolderNow(folder, acceptedExtensions()); });
}

ImageToolItemLoad<OverlayImage> OverlayActions::loadImageNow(const QString& path) {
  return listedImageLoad<OverlayImage>(path, [&](QSize size) {
    return OverlayImage{.path = path, .name = imageToolFileName(path), .width = size.width(), .height = size.height()};
  });
}

QCoro::Task<ImageToolItemLoad<OverlayImage>> OverlayActions::loadImage(QString path) {
  co_return co_await core::async::runOnWorker([path] { return loadImageNow(path); });
}

QPointF OverlayActions::calculateOffset(QSize canvas, QSize layer, const QString& position) {
  const double right = canvas.width() - layer.width();
  const double bottom = canvas.height() - layer.height();
  const Qt::Alignment alignment = overlayDirectionToAlignment(position);
  const double x = alignment & Qt::AlignLeft ? 0.0 : alignment & Qt::AlignRight ? right : right / 2;
  const double y = alignment & Qt::AlignTop ? 0.0 : alignment & Qt::AlignBottom ? bottom : bottom / 2;
  return {x, y};
}

QImage OverlayActions::composeNow(const OverlayRequest& request) {
  if (request.layers.isEmpty()) {
    // visible-text-ok: an argument failure the page never causes (it offers no run without layers)
    throw ImageToolArgumentError(QStringLiteral("layers"), QString(), QStringLiteral("至少需要一个图片图层"));
  }
  const OverlayImage& base = request.layers.first();
  QImage decodedBase;
  try {
    decodedBase = decodeImageBytes(readImageFile(base.path), base.path);
  } catch (const ImageUnreadableError&) {
    throw ImageToolError(ImageToolErrorKind::format, request.decodeFailedMessage);
  }
  // The canvas is the base's own buffer where it can be (the decode carries no text, colour space
  // or resolution), and the base goes before a canvas of its own is made: a picture at the pixel
  // cap is not held twice.
  QImage canvas;
  if (!base.isVisible) {
    const QSize size = decodedBase.size();
    decodedBase = QImage();
    canvas = newWorkingImage(size.width(), size.height(), true);
  } else if (base.opacity < 1) {
    canvas = overlayWithOpacity(decodedBase, base.opacity);
    decodedBase = QImage();
  } else {
    canvas = std::move(decodedBase);
  }
  for (qsizetype i = 1; i < request.layers.size(); ++i) {
    const OverlayImage& layer = request.layers.at(i);
    if (!layer.isVisible || layer.opacity <= 0) {
      continue;  // not read at all
    }
    QImage image;
    try {
      image = decodeImageBytes(readImageFile(layer.path), layer.path);
    } catch (const ImageUnreadableError&) {
      continue;  // a damaged layer is left out; one over the cap ends the run
    }
    if (layer.opacity < 1) image = overlayWithOpacity(image, layer.opacity);
    const QPointF offset = calculateOffset(canvas.size(), image.size(), request.position);
    // A layer wider or taller than the canvas is squeezed to it along that axis.
    const int width = std::min(canvas.width(), image.width());
    const int height = std::min(canvas.height(), image.height());
    if (width != image.width() || height != image.height()) {
      image = resizeNearest(image, width, height);
    }
    drawImageOver(canvas, image, static_cast<int>(std::trunc(offset.x())), static_cast<int>(std::trunc(offset.y())));
  }
  return canvas;
}

QString OverlayActions::outputFileName(const QString& suffix) {
  return core::file::LiteOutputFileTarget::normalizeFileName(QStringLiteral("png"), QStringLiteral("overlay"),
                                                             QStringLiteral("overlay") + suffix + ".png");
}

QString OverlayActions::doOverlayNow(const OverlayRequest& request) {
  const QByteArray png = encodePng(composeNow(request), 6, PngRowFilter::paeth);
  return core::file::SafeOutputFile::writeBytes(QDir(request.outputFolder).filePath(outputFileName(request.fileSuffix)),
                                                png);
}

QCoro::Task<QString> OverlayActions::doOverlay(OverlayRequest request) {
  co_return co_await core::async::runOnWorker([request = std::move(request)] { return doOverlayNow(request); });
}

}  // namespace features::image_tools
