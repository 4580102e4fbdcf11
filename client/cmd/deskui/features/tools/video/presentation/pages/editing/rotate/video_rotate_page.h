#pragma once

// Turns a video by a quarter-turn multiple and mirrors it; the node agent writes
// "<name>_rotate<angle>_hflip<ext>" and the like. A run without any transform would name the input
// itself: it is refused (the button is disabled and says why).

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include <QList>
#include <QPair>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;

namespace features::video_tools {

class VideoRotatePage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  VideoRotatePage(bool initialFlipHorizontal, bool initialFlipVertical, QWidget* parent = nullptr);

  void pickFile();
  QCoro::Task<bool> selectFile(QString path);
  void setRotation(int angle);
  void setFlipHorizontal(bool on);
  void setFlipVertical(bool on);
  QCoro::Task<> process();

  [[nodiscard]] int angle() const { return angle_; }
  [[nodiscard]] bool flipHorizontal() const { return flipH_; }
  [[nodiscard]] bool flipVertical() const { return flipV_; }
  [[nodiscard]] bool hasTransform() const { return angle_ != 0 || flipH_ || flipV_; }
  [[nodiscard]] QString transformDescription() const;
  // The wanted name before it is made free ("" for a run without a transform).
  [[nodiscard]] QString outputName() const;

 protected:
  void render() override;
  void rebuild() override;

 private:
  QWidget* buildPreview();
  QWidget* buildSettings();

  std::optional<QString> inputPath_;
  std::optional<VideoMetadata> metadata_;
  int angle_ = 0;
  bool flipH_;
  bool flipV_;
  QLabel* reason_ = nullptr;
  // Made with the chosen video; the angle and the flips are set on them.
  QList<QPair<int, QPointer<QPushButton>>> angleButtons_;
  QList<QPointer<QCheckBox>> flipBoxes_;  // horizontal, vertical
  QPointer<QWidget> transformed_;
  QPointer<QLabel> description_;
};

}  // namespace features::video_tools
