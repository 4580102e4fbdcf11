#pragma once

// The goal control of the composer's context bar: which goal of the current project the next run
// works toward, the choice of another or none, goal creation, and the actions on the chosen goal
// (edit, pause, resume, complete with evidence, cancel, clear the choice). It owns no state: the
// choice lives in selectedGoalIdProvider and every change goes through the goal gateway.

#include "core/state/consumer.h"
#include "features/agent/domain/models/goal_runtime.h"

#include <QCoro/QCoroTask>
#include <QList>

class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace core::state {
class ProviderContainer;
}

namespace features::agent {

enum class GoalAction { edit, pause, resume, complete, cancel, clearSelection };

struct GoalActionItem final {
  GoalAction action;
  bool enabled = true;
  bool operator==(const GoalActionItem&) const = default;
};

// The menu entries for a goal, in menu order.
[[nodiscard]] QList<GoalActionItem> goalActionItems(const GoalRuntime& goal);

// Runs one entry for the goal as the control last showed it; completes when its dialog, call,
// reload and message are done. context parents the dialogs and finds the state holders.
QCoro::Task<> handleGoalAction(QWidget* context, GoalRuntime goal, GoalAction action);
QCoro::Task<> showCreateGoalFlow(QWidget* context);
QCoro::Task<> showEditGoalFlow(QWidget* context, GoalRuntime goal);

class GoalComposerControl final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit GoalComposerControl(bool compact, QWidget* parent = nullptr);
  void setCompact(bool compact);

  [[nodiscard]] QComboBox* selector() const { return selector_; }
  [[nodiscard]] QToolButton* createButton() const { return create_; }
  [[nodiscard]] QToolButton* actionsButton() const { return actions_; }

 protected:
  void updateView() override;

 private:
  void fillMenu();

  bool compact_;
  QProgressBar* loading_ = nullptr;
  QLabel* failed_ = nullptr;
  QLabel* flag_ = nullptr;
  QComboBox* selector_ = nullptr;
  QToolButton* create_ = nullptr;
  QToolButton* actions_ = nullptr;
};

}  // namespace features::agent
