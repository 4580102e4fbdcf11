/*
 * Gathers the size, date, pixel and format facts of one picture and formats them as display texts.
 * The work runs on a worker in stages: file check, header read, size limit, a small trial decode,
 * and only then the result is filled in. The header supplies the pixel facts, while the trial
 * decode only proves that the pixel data can be read and is then dropped. The formatting helpers
 * are static and depend on nothing but their arguments.
 */
#include "features/tools/image/services/analysis/image_info_service.h"

#include "core/async/worker.h"
#include "core/file/picture_reader.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFileInfo>

namespace features::image_tools {

namespace {

// The side of the decode that checks the pixel data.
constexpr int kInfoCheckSide = 64;

}  // namespace

const ImageInfoService& ImageInfoService::instance() {
  static const ImageInfoService service;
  return service;
}

QString ImageInfoService::formatFileSize(qint64 bytes) {
  // The unit is chosen before rounding, so 1048575 bytes read "1024.00 KB". There is no unit above
  // MB: 5 GB read "5120.00 MB".
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes < 1048576) {
    return QString::number(bytes / 1024.0, 'f', 2) + QStringLiteral(" KB");
  }
  return QString::number(bytes / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

QString ImageInfoService::formatNumber(qint64 value) {
  // The sign is taken off so that only digits are counted for the commas, and is put back at the
  // end.
  const QString digits = QString::number(value < 0 ? -value : value);
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 gets one at i = 1 (6
    // left) and at i = 4 (3 left). The test i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      out += QLatin1Char(',');
    }
    out += digits[i];
  }
  return value < 0 ? QLatin1Char('-') + out : out;
}

QString ImageInfoService::formatPixelCount(qint64 pixels) {
  if (pixels > 999999) {
    return QString::number(pixels / 1000000.0, 'f', 2) + QStringLiteral(" MP (") + formatNumber(pixels) +
           QLatin1Char(')');
  }
  return formatNumber(pixels);
}

QString ImageInfoService::formatDateTime(const QDateTime& localTime) {
  // Pads to two digits, so month and day are padded too: 5 March 2024 reads 2024-03-05. The year
  // is left as it is.
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  const QDate d = localTime.date();
  const QTime t = localTime.time();
  return QString::number(d.year()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day()) +
         QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
}

// Euclid's algorithm: (1920, 1080) runs through (1080, 840), (840, 240) and (240, 120) to (120,
// 0), so 120. gcd(0, 0) is 0.
qint64 ImageInfoService::gcd(qint64 a, qint64 b) { return b == 0 ? a : gcd(b, a % b); }

QCoro::Task<ImageFileInfo> ImageInfoService::inspect(QString path) const {
  co_return co_await core::async::runOnWorker([path] { return instance().inspectNow(path); });
}

ImageFileInfo ImageInfoService::inspectNow(const QString& path) const {
  if (!imageInputExists(path)) {
    throw imageFileMissingError(path);
  }
  const QFileInfo file(path);
  // Facts of the stored picture as its format's library reads them from the header: a decode in
  // the working format would say 8 bits of a 16-bit PNG. A small decode tells whether it decodes.
  const core::file::PictureSource source = openImageFile(path);
  const ImageHeader header = readImageHeader(source, path, kImageToolFormatsWithTiff);
  // Tested on the header alone, before any pixels are decoded.
  if (header.tooLarge()) {
    throw ImageTooLargeError(path, header.canvas, kMaxImagePixels);
  }
  QImage check;
  // Errors from the decode are rethrown with the path, which the decode is not given here.
  try {
    check = decodeImageThumbnail(source, kInfoCheckSide, kImageToolFormatsWithTiff);
  } catch (const ImageTooLargeError& e) {
    throw e.naming(path);
  } catch (const core::file::PictureReadInterrupted&) {
    throw ImageReadInterruptedError(path);
  }
  if (check.isNull()) {
    throw ImageUnreadableError(path);
  }
  ImageFileInfo info;
  info.fileName = pathFileName(path);
  info.filePath = path;
  info.fileSize = formatFileSize(file.size());
  info.modifiedTime = formatDateTime(file.lastModified().toLocalTime());
  // Taken from the file name, not from the content: a PNG stored as a.jpg shows JPG. mid(1) drops
  // the dot.
  info.format = pathExtension(path).mid(1).toUpper();
  info.width = header.size.width();
  info.height = header.size.height();
  info.dimensions = QString::number(info.width) + QStringLiteral(" \u00D7 ") + QString::number(info.height);
  // At least 1, since two zero sides would make the divisions below divide by zero.
  const qint64 g = std::max<qint64>(1, gcd(info.width, info.height));
  info.aspectRatio = QString::number(info.width / g) + QLatin1Char(':') + QString::number(info.height / g);
  // Widened before multiplying, because the product of two int sides can exceed 32 bits.
  info.totalPixels = formatPixelCount(static_cast<qint64>(info.width) * info.height);
  info.bitsPerChannel = header.bitsPerChannel;
  info.numChannels = header.channels;
  info.hasAlpha = header.alpha;
  return info;
}

}  // namespace features::image_tools
