#pragma once

// The refinement after a recording as its operation reports it: status and percent, a progress
// bar, the stage or the failure, and the controls the state allows.

#include "core/state/consumer.h"
#include "features/meeting/domain/meeting_gateway.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace features::meeting {

// Percent of a ratio clamped to 0..1, halves away from zero.
[[nodiscard]] int postprocessPercent(float ratio);

class MeetingPostprocessProgressPanel final : public core::state::ConsumerWidget {
 public:
  explicit MeetingPostprocessProgressPanel(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QLabel* status_ = nullptr;
  QLabel* percent_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* detail_ = nullptr;
  QToolButton* pause_ = nullptr;
  QToolButton* resume_ = nullptr;
  QToolButton* restart_ = nullptr;
  QToolButton* cancel_ = nullptr;
};

}  // namespace features::meeting
