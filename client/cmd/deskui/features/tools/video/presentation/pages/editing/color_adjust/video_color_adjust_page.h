#pragma once

// Changes brightness, contrast and saturation with three sliders or five presets; the node agent
// writes "<name>_adjusted<ext>" in the chosen folder, else beside the input.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include <QPointer>

class QLabel;
class QSlider;

namespace features::video_tools {

class VideoColorAdjustPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoColorAdjustPage(QWidget* parent = nullptr);

  void pickFile();
  void selectFile(const QString& path);
  void pickOutputDir();
  void setOutputDir(const QString& folder);
  void setValues(std::optional<double> brightness, std::optional<double> contrast, std::optional<double> saturation);
  QCoro::Task<> process();

  [[nodiscard]] double brightness() const { return brightness_; }
  [[nodiscard]] double contrast() const { return contrast_; }
  [[nodiscard]] double saturation() const { return saturation_; }

 protected:
  void render() override;
  void rebuild() override;

 private:
  std::optional<QString> inputPath_;
  std::optional<QString> outputDir_;
  double brightness_ = 0.0;
  double contrast_ = 1.0;
  double saturation_ = 1.0;
  QList<std::pair<QSlider*, QLabel*>> sliders_;
  QPointer<QWidget> outputRow_;  // a new folder is set on it
};

}  // namespace features::video_tools
