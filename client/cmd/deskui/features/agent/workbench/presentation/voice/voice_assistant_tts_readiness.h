#pragma once

// One line in the voice assistant settings that says whether spoken answers can be played, with
// the one action that moves the user forward: enable them, install a speech model, or read again.

#include "core/state/consumer.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace features::agent {

class VoiceAssistantTtsReadiness final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit VoiceAssistantTtsReadiness(QWidget* parent = nullptr);

  // loading, failed, ready, disabled, unavailable or modelRequired.
  [[nodiscard]] const QString& shownState() const { return state_; }
  [[nodiscard]] QLabel* text() const { return text_; }
  [[nodiscard]] QPushButton* action() const { return action_; }

 protected:
  void updateView() override;

 private:
  QCoro::Task<> enableTts();
  void act();

  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* action_ = nullptr;
  QString state_;
};

}  // namespace features::agent
