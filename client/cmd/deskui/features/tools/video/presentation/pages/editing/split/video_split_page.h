#pragma once

// Cuts one video into consecutive segments by count, by length or at chosen points; the node agent
// writes the parts into a free folder "split_output" beside the input.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include <QList>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace features::video_tools {

class VideoSplitPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoSplitPage(QWidget* parent = nullptr);

  void pickFile();
  QCoro::Task<bool> selectFile(QString path);
  QCoro::Task<> process();
  void setMode(const QString& mode);
  void setSegmentCount(int count);
  void setSegmentSeconds(int seconds);
  void addSplitPoint();
  void removeSplitPoint(int index);
  void clearSplitPoints();

  [[nodiscard]] const QString& mode() const { return mode_; }
  [[nodiscard]] int estimatedSegments() const;
  [[nodiscard]] int estimatedSegmentSeconds() const;
  [[nodiscard]] const QList<VideoDuration>& splitPoints() const { return points_; }
  [[nodiscard]] const std::optional<QString>& inputPath() const { return inputPath_; }
  // The segments a run sends now.
  [[nodiscard]] std::vector<VideoSplitSegment> plannedSegments() const;

 protected:
  void render() override;
  void rebuild() override;

 private:
  void rebuildParams();
  void refreshPreview();
  // Sets the parameters' controls of the current mode from the values.
  void showParams();
  [[nodiscard]] qint64 totalWholeSeconds() const;

  std::optional<QString> inputPath_;
  std::optional<VideoMetadata> metadata_;
  VideoDuration total_{0};
  QString mode_ = QStringLiteral("count");
  int count_ = 3;
  int segmentSeconds_ = 60;
  QList<VideoDuration> points_;
  QWidget* params_ = nullptr;
  QVBoxLayout* paramsColumn_ = nullptr;
  QWidget* modeRow_ = nullptr;
  QWidget* preview_ = nullptr;
  QLabel* paramTitle_ = nullptr;
  QSlider* paramSlider_ = nullptr;
  QList<QPushButton*> paramChips_;
  QList<QPushButton*> modeTiles_;
  QWidget* pointStrip_ = nullptr;
  QPushButton* clearPoints_ = nullptr;
  struct PreviewParts {
    QLabel* segments = nullptr;
    QWidget* blocks = nullptr;
    QLabel* perSegment = nullptr;
  } previewParts_;
};

}  // namespace features::video_tools
