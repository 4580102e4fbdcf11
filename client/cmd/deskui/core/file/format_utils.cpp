/*
 * Turns byte counts and rates into short texts in the largest unit of 1,024 that fits. The public
 * functions share one private formatter and differ in the decimals given to gigabytes and in the
 * suffix; the paired form calls the size formatter twice and falls back to exact bytes when
 * rounding hides a difference.
 */
#include "core/file/format_utils.h"

#include "core/utils/number_text.h"

namespace core::file {
namespace {

constexpr qint64 kKb = 1024;
constexpr qint64 kMb = 1024 * kKb;
constexpr qint64 kGb = 1024 * kMb;

QString scaled(qint64 value, qint64 unit, int decimals, const char* name) {
  return utils::formatFixed(double(value) / double(unit), decimals) + QLatin1Char(' ') + QLatin1String(name);
}

QString format(qint64 value, int gigabyteDecimals, const char* suffix) {
  const QString s = QString::fromLatin1(suffix);
  // Negative counts land here too, so -5 reads "-5 B".
  if (value < kKb) {
    return QString::number(value) + QStringLiteral(" B") + s;
  }
  // The unit is picked before rounding: 1048575 is still below kMb, so it reads "1024.0 KB".
  if (value < kMb) {
    return scaled(value, kKb, 1, "KB") + s;
  }
  if (value < kGb) {
    return scaled(value, kMb, 1, "MB") + s;
  }
  return scaled(value, kGb, gigabyteDecimals, "GB") + s;
}

}  // namespace

QString formatFileSize(qint64 bytes) { return format(bytes, 1, ""); }
QString formatBytes(qint64 bytes) { return format(bytes, 2, ""); }
std::pair<QString, QString> formatFileSizesApart(qint64 size, qint64 limit) {
  QString sizeText = formatFileSize(size);
  QString limitText = formatFileSize(limit);
  if (size != limit && sizeText == limitText) {
    sizeText = QString::number(size) + QStringLiteral(" B");
    limitText = QString::number(limit) + QStringLiteral(" B");
  }
  return {sizeText, limitText};
}

QString formatSpeed(qint64 bytesPerSecond) {
  if (bytesPerSecond < 1) {
    return {};
  }
  return format(bytesPerSecond, 2, "/s");
}

}  // namespace core::file
