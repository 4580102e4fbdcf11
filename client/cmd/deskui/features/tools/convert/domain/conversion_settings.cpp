/*
 * Computes what the settings panels show and send, from plain values and without keeping state.
 * Out-of-range input is mostly pulled into range instead of refused, so controls can be drawn
 * before a video's length is known.
 */
#include "features/tools/convert/domain/conversion_settings.h"

#include <algorithm>
#include <cmath>

namespace features::convert_tools {

QString formatTimelineTime(double seconds) {
  const auto whole = static_cast<qint64>(std::floor(std::max(0.0, seconds)));
  return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// With start 10, duration 5 and total 12, the end is 12, the latest start 7 and the shown start 7.
// A negative total makes top 0, which keeps the clamp bounds in order.
TimelineRange timelineRange(double start, double duration, double total) {
  TimelineRange range;
  const double top = std::max(0.0, total);
  range.end = std::clamp(start + duration, 0.0, top);
  range.maxStart = std::clamp(total - duration, 0.0, top);
  range.maxDuration = std::clamp(total, 1.0, 30.0);
  // A total of 40 gives a longest duration of 30 but 29 divisions, one per second from 1 to 30.
  range.durationDivisions = std::clamp(static_cast<int>(range.maxDuration), 1, 29);
  range.shownStart = std::clamp(start, 0.0, range.maxStart);
  range.shownDuration = std::clamp(duration, 1.0, range.maxDuration);
  return range;
}

bool timelineAcceptsDuration(double start, double duration, double total) { return start + duration <= total; }

GifPreview gifPreview(int width, int fps, double durationSeconds) {
  // Width 480 at 15 fps for 5 seconds gives height 270, 75 frames and "360.0". Fractions of
  // seconds and frames are cut off, not rounded.
  return {.seconds = static_cast<int>(durationSeconds),
          .height = width * 9 / 16,
          .frames = static_cast<int>(durationSeconds * fps),
          .sizeMb = QString::number(width * durationSeconds * fps * 0.01, 'f', 1)};
}

QString sampleRateLabel(int hz) {
  return hz < 1000 ? QStringLiteral("%1 Hz").arg(hz) : QStringLiteral("%1 kHz").arg(hz / 1000);
}

QString sampleRatePreview(int hz) { return QStringLiteral("%1 kHz").arg(hz / 1000); }

QList<int> icoPresetSizes(const QString& id) {
  if (id == QLatin1String("windows")) return {16, 32, 48, 256};
  if (id == QLatin1String("macos")) return {16, 32, 64, 128, 256, 512};
  if (id == QLatin1String("web")) return {16, 32, 48};
  if (id == QLatin1String("all")) return kIcoSizesOnOffer;
  return {};
}

QList<int> toggleIcoSize(QList<int> selection, int size) {
  if (!selection.contains(size)) {
    selection.append(size);
  } else if (selection.size() > 1) {
    // Skipped for a single remaining size, so a selection that starts non-empty never becomes
    // empty.
    selection.removeAll(size);
  }
  return selection;
}

QList<int> sortedSizes(QList<int> sizes) {
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// 256 gives 40, while 64 would give 10 and is raised to 16.
double icoPreviewSide(int size) { return std::min(80.0, std::max(16.0, size / 512.0 * 80.0)); }

double icoPreviewRadius(int size) { return icoPreviewSide(size) >= 32 ? 8 : 2; }

std::pair<int, int> svgRequestSize(int width, int height, bool lock, double scale) {
  // 1024 at scale 1.5 gives 1536.
  const int sentWidth = static_cast<int>(std::round(width * scale));
  return {sentWidth, lock ? 0 : static_cast<int>(std::round(height * scale))};
}

QString scaleLabel(double scale) { return QString::number(scale, 'f', 1) + QLatin1Char('x'); }

}  // namespace features::convert_tools
