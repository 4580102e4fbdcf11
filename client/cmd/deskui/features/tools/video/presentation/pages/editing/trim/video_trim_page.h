#pragma once

// Cuts one time range out of a video: two sliders, a timeline bar and five quick choices set the
// range; the node agent writes it beside the input as "<name>_trimmed<ext>".

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QSlider;

namespace features::video_tools {

// The range's timeline bar, start and end sliders (whole milliseconds) and its length.
class TimeRangeSelector final : public QWidget {
  Q_OBJECT

 public:
  TimeRangeSelector(const QString& startLabel, const QString& endLabel, const QString& selectedLabel,
                    QWidget* parent = nullptr);
  void setRange(VideoDuration total, VideoDuration start, VideoDuration end);
  [[nodiscard]] QSlider* startSlider() const { return start_; }
  [[nodiscard]] QSlider* endSlider() const { return end_; }

 signals:
  void startChanged(VideoDuration start);
  void endChanged(VideoDuration end);

 private:
  struct SliderRowParts final {
    QGridLayout* grid = nullptr;
    QWidget* icon = nullptr;
    QLabel* caption = nullptr;
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
  };
  void arrangeRows(bool wide);

  QList<SliderRowParts> rows_;
  std::optional<bool> wide_;
  QWidget* bar_ = nullptr;
  QSlider* start_ = nullptr;
  QSlider* end_ = nullptr;
  QLabel* startText_ = nullptr;
  QLabel* endText_ = nullptr;
  QLabel* barStart_ = nullptr;
  QLabel* barEnd_ = nullptr;
  QLabel* barTotal_ = nullptr;
  QLabel* summary_ = nullptr;
  bool updating_ = false;
};

class VideoTrimPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoTrimPage(QWidget* parent = nullptr);

  void pickFile();
  QCoro::Task<> process();
  // Takes the video as if picked (metadata loaded, range reset); false when its duration is unknown.
  QCoro::Task<bool> selectFile(QString path);
  void setRange(VideoDuration start, VideoDuration end);
  void applyQuickChoice(int choice);  // 0 first 10 s, 1 first 30 s, 2 first minute, 3 last 30 s, 4 all

  [[nodiscard]] const std::optional<QString>& inputPath() const { return inputPath_; }
  [[nodiscard]] VideoDuration start() const { return start_; }
  [[nodiscard]] VideoDuration end() const { return end_; }
  [[nodiscard]] VideoDuration total() const { return total_; }
  [[nodiscard]] QString estimateSize(VideoDuration length) const;
  [[nodiscard]] QString outputSummary() const;

 protected:
  void render() override;
  void rebuild() override;

 private:

  std::optional<QString> inputPath_;
  std::optional<QString> inputName_;
  std::optional<VideoMetadata> metadata_;
  VideoDuration total_{0};
  VideoDuration start_{0};
  VideoDuration end_{0};
  TimeRangeSelector* selector_ = nullptr;
  QLabel* summary_ = nullptr;
};

}  // namespace features::video_tools
