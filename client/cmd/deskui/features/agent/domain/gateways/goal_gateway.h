#pragma once

#include "features/agent/domain/models/goal_runtime.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

// What a goal definition dialog gives.
struct GoalDefinition final {
  QString objective;
  GoalRuntimeBudget budget;
  QList<GoalRuntimeCriterion> criteria;
  QList<GoalRuntimeConstraint> constraints;
  std::optional<QDateTime> deadline;
  GoalPermissionProfile permissionProfile;
  GoalRuntimePriority priority = GoalRuntimePriority::unspecified;
};

// The goals of the current project, as the chat's goal providers and the goal control bar use them.
class GoalGateway {
 public:
  virtual ~GoalGateway() = default;
  virtual QCoro::Task<QList<GoalRuntime>> listGoals(QString projectId) = 0;
  virtual QCoro::Task<GoalRuntime> createGoal(QString projectId, GoalDefinition definition) = 0;
  // An update replaces the definition: without a deadline the goal's deadline is removed.
  virtual QCoro::Task<GoalRuntime> updateGoal(GoalRuntime current, GoalDefinition definition,
                                              bool unattendedContinuationEnabled) = 0;
  virtual QCoro::Task<GoalRuntime> setGoalStatus(GoalRuntime current, GoalRuntimeStatus status,
                                                 std::optional<GoalCompletion> completion) = 0;
};

}  // namespace features::agent
