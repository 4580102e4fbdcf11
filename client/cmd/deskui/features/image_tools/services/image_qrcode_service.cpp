#include "features/image_tools/services/image_qrcode_service.h"

#include "core/async/worker.h"
#include "core/services/public_failure.h"
#include "features/image_tools/services/image_codes.h"
#include "features/image_tools/services/image_pixels.h"
#include "features/image_tools/services/image_tool_errors.h"

#include <QFile>
#include <QFileInfo>

namespace features::image_tools {

namespace {

std::optional<QString> qrReadOnce(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  return imageCodesModule().readQr(rgba.constBits(), rgba.width(), rgba.height(), static_cast<int>(rgba.bytesPerLine()));
}

}  // namespace

ImageQRCodeService& ImageQRCodeService::instance() {
  static ImageQRCodeService service;
  return service;
}

std::optional<QString> ImageQRCodeService::decodeImage(const QImage& image) const {
  if (auto text = qrReadOnce(image)) return text;
  const qint64 doubled = static_cast<qint64>(image.width()) * image.height() * 4;
  if (doubled > kMaxRetryPixels) return std::nullopt;
  return qrReadOnce(resizeNearest(ensureWorkingImage(image), image.width() * 2, image.height() * 2));
}

ImageQRCodeDecodeResult ImageQRCodeService::decodeFileNow(const QString& path) const {
  try {
    if (!QFileInfo(path).isFile()) return ImageQRCodeDecodeResult::failure(QStringLiteral("图片文件不存在"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      return ImageQRCodeDecodeResult::failure(QStringLiteral("图片格式不支持或文件已损坏"));
    }
    const QImage image = features::image_tools::decodeImage(file.readAll());
    if (image.isNull()) return ImageQRCodeDecodeResult::failure(QStringLiteral("图片格式不支持或文件已损坏"));
    const std::optional<QString> text = decodeImage(image);
    const QString trimmed = text ? text->trimmed() : QString();
    if (trimmed.isEmpty()) return ImageQRCodeDecodeResult::failure(QStringLiteral("未识别到二维码内容"));
    return ImageQRCodeDecodeResult::ok(trimmed);
  } catch (const ImageToolError& e) {
    return ImageQRCodeDecodeResult::failure(e.message());
  } catch (...) {
    return ImageQRCodeDecodeResult::failure(core::services::publicErrorMessage(std::current_exception()));
  }
}

QCoro::Task<ImageQRCodeDecodeResult> ImageQRCodeService::decodeFile(QString path) const {
  co_return co_await core::async::runOnWorker([path = std::move(path)] { return instance().decodeFileNow(path); });
}

}  // namespace features::image_tools
