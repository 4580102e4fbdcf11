#pragma once

// Parts of the recording bar: an outlined control button in a colour, the elapsed-time text and
// the microphone or speaker selector.

#include "core/state/consumer.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QLabel>
#include <QPushButton>

#include <chrono>

class QComboBox;
class QLabel;
class QToolButton;

namespace features::meeting {

// "mm:ss" below an hour, then "hh:mm:ss".
[[nodiscard]] QString formatRecordingDuration(std::chrono::milliseconds elapsed);

class RecordingControlButton final : public QPushButton {
 public:
  RecordingControlButton(const QString& key, const QString& icon, std::optional<MeetingTone> tone, QWidget* parent = nullptr);

 private:
  void applyTone();
  std::optional<MeetingTone> tone_;
};

class RecordingTimerText final : public QLabel {
 public:
  explicit RecordingTimerText(QWidget* parent = nullptr);
  void show(std::chrono::milliseconds elapsed, RecordingState state);
};

class RecordingDeviceSelector final : public core::state::ConsumerWidget {
 public:
  RecordingDeviceSelector(int maxWidth, bool output, QWidget* parent = nullptr);
  void setMaxWidth(int maxWidth);
  [[nodiscard]] QComboBox* combo() const { return combo_; }

 protected:
  void updateView() override;

 private:
  bool output_;
  QLabel* icon_ = nullptr;
  QComboBox* combo_ = nullptr;
  QToolButton* refresh_ = nullptr;
  bool filling_ = false;
};

}  // namespace features::meeting
