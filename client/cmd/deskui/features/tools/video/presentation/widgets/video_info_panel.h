#pragma once

// The six facts of the picked video as chips under "Video information": duration, resolution,
// size, format, codec and frame rate, always all six and in this order (an empty value shows only
// its label and ": ").

#include <QFrame>
#include <QString>

namespace features::video_tools {

struct VideoMetadata;

struct VideoInfoPanelValues final {
  QString duration, resolution, size, format, codec, frameRate;
  // The metadata's labels and fields; "" where one is missing.
  [[nodiscard]] static VideoInfoPanelValues of(const VideoMetadata& metadata);
};

class VideoInfoPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit VideoInfoPanel(VideoInfoPanelValues values, QWidget* parent = nullptr);
  // The chips' texts in order ("Duration: 01:05", ...).
  [[nodiscard]] QStringList chipTexts() const;
};

}  // namespace features::video_tools
