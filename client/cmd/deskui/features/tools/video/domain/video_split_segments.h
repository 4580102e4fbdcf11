#pragma once

// The plan of segments for splitting a video.

#include "features/tools/video/domain/video_gateway.h"

#include <QList>
#include <QString>

#include <stdexcept>
#include <vector>

namespace features::video_tools {

// A mode other than "count", "duration" and "custom"; carries the key, message "不支持的视频分割模式".
class VideoSplitModeError final : public std::invalid_argument {
 public:
  explicit VideoSplitModeError(QString mode);
  [[nodiscard]] const QString& mode() const { return mode_; }

 private:
  QString mode_;
};

// Ascending by start. "count": count equal parts; "duration": parts of segmentSeconds from 0 while
// the start is below the total, the last one the remainder; "custom": the points strictly inside
// (0, total), without repeats, sorted, with 0 before and the total after.
[[nodiscard]] std::vector<VideoSplitSegment> buildVideoSplitSegments(const QList<double>& customPoints,
                                                                     const QString& mode, int count,
                                                                     int segmentSeconds, double totalSeconds);

}  // namespace features::video_tools
