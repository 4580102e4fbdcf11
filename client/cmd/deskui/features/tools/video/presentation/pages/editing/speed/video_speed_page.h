#pragma once

// Changes the playback speed by a factor from 0.25 to 4, keeping the pitch; the node agent writes
// "<name>_speed<factor>x<ext>".

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

class QLabel;
class QSlider;

namespace core::widgets {
class ThemedIcon;
}

namespace features::video_tools {

// The shortest decimal that reads back as the number, always with a fraction: 1.0, 0.25, 1.05.
[[nodiscard]] QString videoSpeedText(double speed);

class VideoSpeedPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoSpeedPage(QWidget* parent = nullptr);

  void pickFile();
  QCoro::Task<bool> selectFile(QString path);
  void setSpeed(double speed);
  QCoro::Task<> process();

  [[nodiscard]] double speed() const { return speed_; }
  [[nodiscard]] VideoDuration newDuration() const;
  [[nodiscard]] QString speedLabel(double speed) const;

 protected:
  void render() override;
  void rebuild() override;

 private:
  QWidget* buildSettings();
  [[nodiscard]] QColor speedColor(double speed) const;

  std::optional<QString> inputPath_;
  std::optional<VideoMetadata> metadata_;
  VideoDuration original_{0};
  double speed_ = 1.0;
  QLabel* display_ = nullptr;
  core::widgets::ThemedIcon* arrow_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* newDuration_ = nullptr;
  QSlider* slider_ = nullptr;
  QWidget* chips_ = nullptr;
};

}  // namespace features::video_tools
