#pragma once

// The composer's goal choice for the next run of an agent project: a menu of the current
// project's goals and "no goal". The run workspace panel grows it into goal creation and actions.

#include "core/state/consumer.h"

class QToolButton;

namespace features::llm {

class GoalComposerControl final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit GoalComposerControl(bool compact, QWidget* parent = nullptr);
  void setCompact(bool compact);

 protected:
  void updateView() override;

 private:
  bool compact_;
  QToolButton* button_ = nullptr;
};

}  // namespace features::llm
