/*
 * Reads the text of a QR code from a picture in memory or from a file. The file route checks the
 * content's format and the pixel count before decoding, then hands the picture to the in-memory
 * route, which tries it as it is and once more enlarged. Text is trimmed before it is returned,
 * and thrown errors become failed results.
 */
#include "features/image_tools/services/image_qrcode_service.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "features/image_tools/services/image_codes.h"
#include "features/image_tools/services/image_pixels.h"
#include "features/image_tools/services/image_tool_errors.h"

#include <QFile>

#include <cerrno>

#include <QFileInfo>
#include <QImageReader>

namespace features::image_tools {

namespace {

std::optional<QString> qrReadOnce(const QImage& image) {
  // RGBA8888 fixes the byte order in memory on any platform. Rows may be padded, so the stride is
  // passed along with the width.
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
  // Doubling both sides makes four times the pixels: 300 × 200 becomes 240,000. Counted in 64 bits
  // so that large sides cannot overflow before the limit is checked.
  const qint64 doubled = static_cast<qint64>(image.width()) * image.height() * 4;
  if (doubled > kMaxRetryPixels) return std::nullopt;
  return qrReadOnce(resizeNearest(ensureWorkingImage(image), image.width() * 2, image.height() * 2));
}

ImageQRCodeDecodeResult ImageQRCodeService::decodeFileNow(const QString& path) const {
  try {
    if (!QFileInfo(path).isFile()) return ImageQRCodeDecodeResult::failure(QStringLiteral("图片文件不存在"));
    QFile file(path);
    // Cleared first, so that a failed open is not blamed on an error left by an earlier call.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
      throw core::file::LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), path,
                                       QStringLiteral("cannot open ") + path);
    }
    // peek leaves the read position at the start, where the reader needs it. The format comes from
    // the content, not from the file's extension.
    const QByteArray format = detectImageFormat(file.peek(64));
    if (format.isEmpty()) return ImageQRCodeDecodeResult::failure(QStringLiteral("图片格式不支持或文件已损坏"));
    QImageReader reader(&file, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // Checked before any pixels are decoded, so an oversized picture costs no large allocation. A
    // format that cannot tell its size in advance passes here and meets the allocation limit
    // below.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxDecodePixels) {
      throw ImageTooLargeError(path, size, kMaxDecodePixels);
    }
    // Room for the largest picture taken (the toolkit's own limit is a quarter of it).
    reader.setAllocationLimit(static_cast<int>(kMaxDecodePixels * 4 / (1024 * 1024)) + 64);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
      return ImageQRCodeDecodeResult::failure(QStringLiteral("图片格式不支持或文件已损坏"));
    }
    const std::optional<QString> text = decodeImage(image);
    const QString trimmed = text ? text->trimmed() : QString();
    // A code holding nothing but white space counts as not found.
    if (trimmed.isEmpty()) return ImageQRCodeDecodeResult::failure(QStringLiteral("未识别到二维码内容"));
    return ImageQRCodeDecodeResult::ok(trimmed);
  } catch (...) {
    return imageToolFailedResult<ImageQRCodeDecodeResult>(std::current_exception());
  }
}

QCoro::Task<ImageQRCodeDecodeResult> ImageQRCodeService::decodeFile(QString path) const {
  co_return co_await core::async::runOnWorker([path = std::move(path)] { return instance().decodeFileNow(path); });
}

}  // namespace features::image_tools
