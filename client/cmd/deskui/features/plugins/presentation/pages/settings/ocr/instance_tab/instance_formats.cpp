/*
 * Turns raw counts, seconds and pixel widths into the texts, tile widths and tones shown on the
 * cards, from the arguments alone and with no state kept between calls.
 */
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_formats.h"

#include <algorithm>

namespace features::plugin_manager {

QString instanceFormatNumber(std::int64_t n) {
  if (n < 1000) {
    return QString::number(n);
  }
  if (n > 999999) {
    return QString::number(static_cast<double>(n) / 1000000.0, 'f', 1) + QStringLiteral("M");
  }
  // 1500 gives "1.5K"; 2500000 has already left above as "2.5M".
  return QString::number(static_cast<double>(n) / 1000.0, 'f', 1) + QStringLiteral("K");
}

QString instanceSuccessRate(std::int64_t successes, std::int64_t failures) {
  const std::int64_t total = successes + failures;
  if (total == 0) {
    return QStringLiteral("0%");
  }
  // The casts keep the fraction that integer division would drop: 3 successes and 1 failure give
  // "75.0%".
  return QString::number(static_cast<double>(successes) / static_cast<double>(total) * 100.0, 'f', 1) +
         QStringLiteral("%");
}

QString instanceFormatDuration(std::int64_t seconds) {
  // A negative duration counts as zero and shows as "0s".
  const std::int64_t s = std::max<std::int64_t>(0, seconds);
  if (s < 60) {
    return QString::number(s) + QStringLiteral("s");
  }
  if (s < 3600) {
    return QString::number(s / 60) + QStringLiteral("m");
  }
  if (s >= 86400) {
    // 90000 seconds are one day with 3600 left over, so "1d 1h"; minutes are dropped from a day
    // on.
    return QString::number(s / 86400) + QStringLiteral("d ") + QString::number((s % 86400) / 3600) +
           QStringLiteral("h");
  }
  return QString::number(s / 3600) + QStringLiteral("h ") + QString::number((s % 3600) / 60) + QStringLiteral("m");
}

int queueTileWidth(int availableWidth) {
  // A width of 520 gives (520 - 24) / 4 = 124, while 519 gives two tiles of 255.
  const int w = availableWidth >= 520 ? (availableWidth - 24) / 4 : (availableWidth - 8) / 2;
  return std::max(120, w);
}

RatingTone ratingTone(int rating) {
  if (rating >= 8) {
    return RatingTone::success;
  }
  if (rating >= 5) {
    return RatingTone::warning;
  }
  return RatingTone::neutral;
}

}  // namespace features::plugin_manager
