/*
 * Turns the raw figures of the machine models into display text and builds the models that carry
 * nothing but an error message. The formatters share a few private helpers that choose a unit,
 * scale the figure and hand the rounding to formatFixed. Words pass through environmentText, so
 * the same code prints the language of a given table or the built-in fallback. No state is kept:
 * each result depends only on the model's fields and the table passed in.
 */
#include "features/environment/domain/environment_models.h"

#include "core/utils/number_text.h"

#include <algorithm>
#include <cstdlib>

namespace features::environment {

namespace {

// Units are steps of 1024, although the printed labels read KB, MB and GB. The formatters cast the
// byte count to double before dividing by them; integer division would lose the decimals, and
// 1572864 bytes would print as "1.0 MB" instead of "1.5 MB".
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1048576;
constexpr qint64 kGiB = 1073741824;

QString fixed(double value, int decimals) { return core::utils::formatFixed(value, decimals); }

QString unknown(const EnvironmentTexts& texts) { return environmentText(texts, "environment.unknown", "未知"); }

// Frequencies scale by 1000, not 1024: 3200 MHz gives "3.20 GHz". The test for above 0 sends zero,
// negative values and NaN alike to the unknown text.
QString frequency(double mhz, const EnvironmentTexts& texts) {
  return mhz > 0 ? fixed(mhz / 1000, 2) + QStringLiteral(" GHz") : unknown(texts);
}

QString cacheSize(qint64 bytes, const EnvironmentTexts& texts) {
  if (bytes < 1) {
    return unknown(texts);
  }
  if (bytes < kMiB) {
    return fixed(static_cast<double>(bytes) / kKiB, 0) + QStringLiteral(" KB");
  }
  return fixed(static_cast<double>(bytes) / kMiB, 1) + QStringLiteral(" MB");
}

// Pads to a minimum width of two, so 8 becomes "08"; a longer number is not cut. Callers pass a
// magnitude, since a minus sign would take up one of the two places.
QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString environmentText(const EnvironmentTexts& texts, const char* key, const char* fallback,
                        const core::i18n::I18nArgs& args) {
  // Fallbacks hold Chinese text and need UTF-8 decoding; the keys are plain ASCII, so Latin-1 is
  // enough for them.
  const QString fallbackText = QString::fromUtf8(fallback);
  if (texts) {
    return texts->tr(QString::fromLatin1(key), fallbackText, args);
  }
  // Without a table the placeholders must still be filled here: "{count} 天" with count 2 gives "2
  // 天".
  return core::i18n::fillPlaceholders(fallbackText, args);
}

// Only the message is set and the member defaults supply the rest, so changing a default in the
// header also changes the model shown after a failed fetch.
OsInfo OsInfo::empty(const QString& errorMessage) {
  OsInfo info;
  info.errorMessage = errorMessage;
  return info;
}

QString OsInfo::uptimeFormatted(const EnvironmentTexts& texts) const {
  if (uptimeSeconds < 1) {
    return unknown(texts);
  }
  // For 90061 seconds this gives 1 day, then 3661 / 3600 = 1 hour, then 61 / 60 = 1 minute, and
  // the last second is dropped. Minutes can be taken from the whole uptime because a day is a
  // whole number of hours.
  const qint64 days = uptimeSeconds / 86400;
  const qint64 hours = (uptimeSeconds % 86400) / 3600;
  const qint64 minutes = (uptimeSeconds % 3600) / 60;
  QStringList parts;
  if (days > 0) {
    parts << environmentText(texts, "environment.os.uptime_days", "{count} 天", {{QStringLiteral("count"), days}});
  }
  if (hours > 0) {
    parts << environmentText(texts, "environment.os.uptime_hours", "{count} 小时", {{QStringLiteral("count"), hours}});
  }
  // Keeps the text from being empty: 59 seconds give "0 分钟", while exactly one hour gives just "1
  // 小时".
  if (minutes > 0 || parts.isEmpty()) {
    parts << environmentText(texts, "environment.os.uptime_minutes", "{count} 分钟",
                             {{QStringLiteral("count"), minutes}});
  }
  return parts.join(QLatin1Char(' '));
}

QString OsInfo::timezoneOffsetFormatted() const {
  // The sign is split off first because division and remainder of a negative offset would put a
  // minus into both parts. For -12600 the magnitude gives 3 hours and 1800 / 60 = 30 minutes,
  // hence "-03:30".
  const qint64 magnitude = std::llabs(timezoneOffsetSeconds);
  return (timezoneOffsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) + twoDigits(magnitude / 3600) +
         QLatin1Char(':') + twoDigits((magnitude % 3600) / 60);
}

CpuInfo CpuInfo::empty(const QString& errorMessage) {
  CpuInfo info;
  info.errorMessage = errorMessage;
  return info;
}

QString CpuInfo::baseFreqFormatted(const EnvironmentTexts& texts) const { return frequency(baseFreqMhz, texts); }
QString CpuInfo::maxFreqFormatted(const EnvironmentTexts& texts) const { return frequency(maxFreqMhz, texts); }
QString CpuInfo::l1dFormatted(const EnvironmentTexts& texts) const { return cacheSize(l1dCacheBytes, texts); }
QString CpuInfo::l1iFormatted(const EnvironmentTexts& texts) const { return cacheSize(l1iCacheBytes, texts); }
QString CpuInfo::l2Formatted(const EnvironmentTexts& texts) const { return cacheSize(l2CacheBytes, texts); }
QString CpuInfo::l3Formatted(const EnvironmentTexts& texts) const { return cacheSize(l3CacheBytes, texts); }

// A module without a size reads as unknown, unlike formatEnvironmentBytes, which prints "0 B" for
// the same figure.
QString MemorySlotInfo::sizeFormatted(const EnvironmentTexts& texts) const {
  if (sizeBytes < 1) {
    return unknown(texts);
  }
  if (sizeBytes >= kGiB) {
    return fixed(static_cast<double>(sizeBytes) / kGiB, 0) + QStringLiteral(" GB");
  }
  return fixed(static_cast<double>(sizeBytes) / kMiB, 0) + QStringLiteral(" MB");
}

MemoryInfo MemoryInfo::empty(const QString& errorMessage) {
  MemoryInfo info;
  info.errorMessage = errorMessage;
  return info;
}

// No text table is needed here, since formatEnvironmentBytes prints only numbers and units. A
// machine without swap therefore shows "0 B", not the unknown word.
QString MemoryInfo::totalFormatted() const { return formatEnvironmentBytes(totalBytes); }
QString MemoryInfo::usedFormatted() const { return formatEnvironmentBytes(usedBytes); }
QString MemoryInfo::availableFormatted() const { return formatEnvironmentBytes(availableBytes); }
QString MemoryInfo::swapTotalFormatted() const { return formatEnvironmentBytes(swapTotalBytes); }
QString MemoryInfo::swapUsedFormatted() const { return formatEnvironmentBytes(swapUsedBytes); }

QString DiskPartition::totalFormatted() const { return formatEnvironmentBytes(totalBytes); }
QString DiskPartition::usedFormatted() const { return formatEnvironmentBytes(usedBytes); }
QString DiskPartition::freeFormatted() const { return formatEnvironmentBytes(freeBytes); }

QString DiskDevice::sizeFormatted(const EnvironmentTexts& texts) const {
  if (sizeBytes < 1) {
    return unknown(texts);
  }
  // The switch to TB comes at 1000 GiB but the divisor is 1024, so 1000 GiB prints as "1.0 TB"
  // (0.98 rounded) and 1863 GiB as "1.8 TB".
  const double gib = static_cast<double>(sizeBytes) / kGiB;
  if (gib >= 1000) {
    return fixed(gib / 1024, 1) + QStringLiteral(" TB");
  }
  return fixed(gib, 0) + QStringLiteral(" GB");
}

DiskInfo DiskInfo::empty(const QString& errorMessage) {
  DiskInfo info;
  info.errorMessage = errorMessage;
  return info;
}

// Starting from 0 covers the empty list and keeps a negative figure from winning. The readOnly
// flag plays no part.
qint64 DiskInfo::largestFreeBytes() const {
  qint64 largest = 0;
  for (const auto& p : partitions) {
    largest = std::max(largest, p.freeBytes);
  }
  return largest;
}

QString formatEnvironmentBytes(qint64 bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  if (bytes >= kGiB) {
    return fixed(static_cast<double>(bytes) / kGiB, 1) + QStringLiteral(" GB");
  }
  return fixed(static_cast<double>(bytes) / kMiB, 0) + QStringLiteral(" MB");
}

}  // namespace features::environment
