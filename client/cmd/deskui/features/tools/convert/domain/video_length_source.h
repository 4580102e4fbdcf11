#pragma once

// How the conversion pages learn a video's length: through this one seam, so that the video
// gateway behind it can change in one place.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace features::convert_tools {

class VideoLengthSource {
 public:
  virtual ~VideoLengthSource() = default;
  // Seconds, none when the length cannot be had (no channel, a refusal, no duration). Never throws.
  virtual QCoro::Task<std::optional<double>> durationSeconds(QString path) = 0;
};

}  // namespace features::convert_tools
