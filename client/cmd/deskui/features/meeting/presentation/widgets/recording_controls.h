#pragma once

// The recording bar at the foot of a meeting: the recorder's error, the refinement panel, the
// device selectors and settings while nothing records, the timer, and the start, interpretation,
// pause, resume and stop buttons. A stop is confirmed; a stop that went through offers a summary.

#include "core/state/consumer.h"

#include <QCoro/QCoroTask>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace core::widgets {
class WrapLayout;
}

namespace features::meeting {

class AudioProcessingSettingsButton;
class MeetingPostprocessProgressPanel;
class RecordingControlButton;
class RecordingDeviceSelector;
class RecordingTimerText;

class RecordingControls final : public core::state::ConsumerWidget {
 public:
  RecordingControls(QString meetingId, int meetingStatus, std::function<void()> onSummaryRequested,
                    QWidget* parent = nullptr);
  // Another meeting or a new status: the bar follows.
  void setMeeting(QString meetingId, int meetingStatus);
  [[nodiscard]] const QString& meetingId() const { return meetingId_; }

  QCoro::Task<void> doStartRecording();
  QCoro::Task<void> confirmStop();

 protected:
  void updateView() override;
  void attachedToScope() override;
  void resizeEvent(QResizeEvent* event) override;
  // As narrow as the narrow arrangement: the bar chooses its arrangement by the width it is given.
  [[nodiscard]] QSize minimumSizeHint() const override;

 private:
  void setupRows();
  QCoro::Task<void> askForSummary();

  QString meetingId_;
  int meetingStatus_;
  std::function<void()> onSummaryRequested_;
  bool compact_ = false;
  QWidget* errorRow_ = nullptr;
  QLabel* error_ = nullptr;
  MeetingPostprocessProgressPanel* postprocess_ = nullptr;
  QWidget* setup_ = nullptr;
  RecordingDeviceSelector* microphone_ = nullptr;
  RecordingDeviceSelector* speaker_ = nullptr;
  AudioProcessingSettingsButton* settings_ = nullptr;
  RecordingTimerText* timer_ = nullptr;
  QPushButton* start_ = nullptr;
  QToolButton* interpretation_ = nullptr;
  RecordingControlButton* pause_ = nullptr;
  RecordingControlButton* resume_ = nullptr;
  RecordingControlButton* stop_ = nullptr;
  QHBoxLayout* controlsRow_ = nullptr;
  QHBoxLayout* setupRow_ = nullptr;
  QWidget* compactSetup_ = nullptr;
  core::widgets::WrapLayout* compactSetupRow_ = nullptr;
};

}  // namespace features::meeting
