#pragma once

// The crop rectangle of a preset aspect ratio, centred in the frame.

#include <QString>

namespace features::video_tools {

struct VideoCropRect final {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const VideoCropRect&) const = default;
};

// "custom" keeps the current rectangle; "16:9", "4:3", "1:1", "9:16" and "21:9" take the frame's
// full width or height, every other key the full frame; sides are kept within 2..frame, made even
// and centred. The ratio holds only where it fits.
[[nodiscard]] VideoCropRect videoCropParametersForRatio(const VideoCropRect& current, int frameWidth, int frameHeight,
                                                        const QString& ratioKey);

// Whether the rectangle has a size and lies inside the frame.
[[nodiscard]] bool videoCropFitsFrame(const VideoCropRect& rect, int frameWidth, int frameHeight);

}  // namespace features::video_tools
