#include "features/tools/image/services/image_qrcode_service.h"

#include "core/async/worker.h"
#include "features/tools/image/services/image_codes.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFileInfo>

namespace features::image_tools {

namespace {

// Read where it lies: grey as one byte a pixel, anything else in the 32-bit working format
// (converted in place where the caller handed the picture over and its depth allows it).
std::optional<QString> qrReadOnce(QImage image) {
  const bool grey = image.format() == QImage::Format_Grayscale8;
  const QImage pixels = grey ? std::move(image) : workingImageOf(std::move(image));
  return imageCodesModule().readQr(pixels.constBits(), pixels.width(), pixels.height(),
                                   static_cast<int>(pixels.bytesPerLine()), grey);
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

namespace {

// The fixed Chinese text, with the failure that names the cause in the page's language.
ImageQRCodeDecodeResult qrFailure(const QString& message, const std::exception_ptr& error) {
  ImageQRCodeDecodeResult result = ImageQRCodeDecodeResult::failure(message);
  result.error = error;
  return result;
}

}  // namespace

ImageQRCodeDecodeResult ImageQRCodeService::decodeFileNow(const QString& path) const {
  const QString damaged = QStringLiteral("图片格式不支持或文件已损坏");
  try {
    if (!imageInputExists(path)) {
      return qrFailure(QStringLiteral("图片文件不存在"), std::make_exception_ptr(imageFileMissingError(path)));
    }
    // Refused by its header over the cap, before any decode; read as the luma the code reader
    // weighs, one byte a pixel, with the file read as it is decoded.
    QImage image = decodeLumaImageBytes(openImageFile(path), path);
    // A picture too large for the doubled retry is handed over whole, so it is never held twice.
    const bool retries = static_cast<qint64>(image.width()) * image.height() * 4 <= kMaxRetryPixels;
    const std::optional<QString> text = retries ? decodeImage(image) : qrReadOnce(std::move(image));
    const QString trimmed = text ? text->trimmed() : QString();
    if (trimmed.isEmpty()) {
      return qrFailure(QStringLiteral("未识别到二维码内容"),
                       std::make_exception_ptr(ImageToolError(
                           ImageToolErrorKind::state, QStringLiteral("image_tools.qrcode.feedback.decode_empty"),
                           QString::fromUtf8("未识别到二维码内容"), {}, path)));
    }
    return ImageQRCodeDecodeResult::ok(trimmed);
  } catch (const ImageUnreadableError&) {
    return qrFailure(damaged, std::current_exception());
  } catch (...) {
    return imageToolFailedResult<ImageQRCodeDecodeResult>(std::current_exception());
  }
}

QCoro::Task<ImageQRCodeDecodeResult> ImageQRCodeService::decodeFile(QString path) const {
  co_return co_await core::async::runOnWorker([path = std::move(path)] { return instance().decodeFileNow(path); });
}

}  // namespace features::image_tools
