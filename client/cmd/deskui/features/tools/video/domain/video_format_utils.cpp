/*
 * Turns durations and byte counts into display text. Both duration forms share one split into
 * hours, minutes and seconds, so they drop fractions alike and switch to hours at the same point.
 */
#include "features/tools/video/domain/video_format_utils.h"

namespace features::video_tools {

namespace {

struct VideoClockParts {
  std::int64_t hours, minutes, seconds;
};

VideoClockParts clockPartsOf(VideoDuration duration) {
  // The cast truncates toward zero: 59.9 seconds count as 59.
  const std::int64_t total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  // Hours are not wrapped at 24, so 360000 seconds give 100 hours.
  return {total / 3600, (total / 60) % 60, total % 60};
}

QString twoDigits(std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString formatDuration(VideoDuration duration) {
  const auto p = clockPartsOf(duration);
  if (p.hours == 0) return twoDigits(p.minutes) + QLatin1Char(':') + twoDigits(p.seconds);
  return twoDigits(p.hours) + QLatin1Char(':') + twoDigits(p.minutes) + QLatin1Char(':') + twoDigits(p.seconds);
}

QString formatDurationCompact(VideoDuration duration) {
  const auto p = clockPartsOf(duration);
  if (p.hours == 0) return QStringLiteral("%1m %2s").arg(p.minutes).arg(p.seconds);
  return QStringLiteral("%1h %2m %3s").arg(p.hours).arg(p.minutes).arg(p.seconds);
}

QString formatFileSize(std::int64_t bytes) {
  constexpr std::int64_t kKib = 1024;
  constexpr std::int64_t kMib = kKib * 1024;
  constexpr std::int64_t kGib = kMib * 1024;
  if (bytes < kKib) return QString::number(bytes) + QStringLiteral(" B");
  const auto d = static_cast<double>(bytes);
  // The unit is chosen from the exact byte count before rounding, so 1048575 bytes read "1024.0
  // KB" and one byte more reads "1.0 MB".
  if (bytes < kMib) return QString::number(d / kKib, 'f', 1) + QStringLiteral(" KB");
  if (bytes < kGib) return QString::number(d / kMib, 'f', 1) + QStringLiteral(" MB");
  return QString::number(d / kGib, 'f', 2) + QStringLiteral(" GB");
}

}  // namespace features::video_tools
