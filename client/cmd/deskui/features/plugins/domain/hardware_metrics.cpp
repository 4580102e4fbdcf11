/*
 * Formats hardware figures as short texts and sorts them into colour-neutral levels for display.
 * The functions keep no state and can be called in any order.
 */
#include "features/plugins/domain/hardware_metrics.h"

#include "core/file/format_utils.h"
#include "core/utils/number_text.h"

#include <algorithm>

namespace features::plugin_manager {

QString formatMetricBytes(std::int64_t bytes) { return core::file::formatFileSize(bytes); }

QString formatMetricDuration(std::int64_t seconds) {
  // A negative count also ends here and keeps its sign, as in "-5s".
  if (seconds < 60) {
    return QString::number(seconds) + QLatin1Char('s');
  }
  if (seconds >= 3600) {
    // Integer division drops the leftover seconds: 3725 gives 1 hour and 125 / 60 = 2 minutes,
    // shown as "1h 2m".
    return QString::number(seconds / 3600) + QStringLiteral("h ") + QString::number((seconds % 3600) / 60) +
           QLatin1Char('m');
  }
  return QString::number(seconds / 60) + QStringLiteral("m ") + QString::number(seconds % 60) + QLatin1Char('s');
}

QString formatMetricPercent(double percent) { return core::utils::formatFixed(percent, 1) + QLatin1Char('%'); }
QString formatMetricTemperature(double celsius) { return core::utils::formatFixed(celsius, 0) + QStringLiteral("°C"); }
QString formatMetricPower(double watts) { return core::utils::formatFixed(watts, 1) + QLatin1Char('W'); }

// Works on a 0 to 100 scale, unlike barLevel with its fractions; exactly 80 is still success.
MetricLevel headerFigureLevel(double measure) { return measure > 80 ? MetricLevel::error : MetricLevel::success; }

MetricLevel barLevel(double value) {
  // The higher limit has to be tested first, or 0.9 would stop at warning. Both limits are
  // exclusive, so 0.8 is a warning.
  if (value > 0.8) {
    return MetricLevel::error;
  }
  if (value > 0.6) {
    return MetricLevel::warning;
  }
  return MetricLevel::success;
}

double clampedBarValue(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace features::plugin_manager
