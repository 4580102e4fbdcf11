/*
 * Plans the segments of a split from a mode key, and each mode reads just its own arguments
 * besides the total. An unknown key falls through the three branches to the exception at the end.
 */
#include "features/tools/video/domain/video_split_segments.h"

#include <algorithm>

namespace features::video_tools {

VideoSplitModeError::VideoSplitModeError(QString mode)
    : std::invalid_argument("不支持的视频分割模式"), mode_(std::move(mode)) {}

std::vector<VideoSplitSegment> buildVideoSplitSegments(const QList<double>& customPoints, const QString& mode,
                                                       int count, int segmentSeconds, double totalSeconds) {
  std::vector<VideoSplitSegment> segments;
  if (mode == QLatin1String("count")) {
    if (count <= 0) return segments;
    const double step = totalSeconds / count;
    for (int i = 0; i < count; ++i) segments.push_back({i * step, step});
    return segments;
  }
  if (mode == QLatin1String("duration")) {
    // A length below one second still ends: it advances by at least one.
    const double length = std::max(1, segmentSeconds);
    for (double start = 0; start < totalSeconds; start += length) {
      // The last part is cut to what is left: 100 seconds in steps of 30 end with {90, 10}.
      segments.push_back({start, std::min(length, totalSeconds - start)});
    }
    return segments;
  }
  if (mode == QLatin1String("custom")) {
    std::vector<double> points;
    for (const double p : customPoints) {
      // The ends are excluded here because both are added below; keeping them would give empty
      // segments.
      if (p > 0 && p < totalSeconds) points.push_back(p);
    }
    std::sort(points.begin(), points.end());
    // unique removes only neighbouring repeats, so it relies on the sort before it.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    points.insert(points.begin(), 0.0);
    points.push_back(totalSeconds);
    // Each neighbouring pair makes one segment, so n points inside give n + 1 segments.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) segments.push_back({points[i], points[i + 1] - points[i]});
    return segments;
  }
  throw VideoSplitModeError(mode);
}

}  // namespace features::video_tools
