#pragma once

#include "vantrel/facade/llm/goals.pb.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// The criteria as the client shows them: each definition with the state of the entry
// that has its id (outcome entries when there are any, else progress entries). With
// no definitions the state entries stand alone.
[[nodiscard]] std::vector<pb::GoalCriterion> displayedCriteria(const pb::Goal& goal);

struct GoalDefinitionDraft {
  QString objective;
  std::vector<pb::GoalCriterion> criteria;      // definitions: id, description, verification, verifier
  pb::GoalBudget budget;
  pb::GoalPriority priority = pb::GOAL_PRIORITY_UNSPECIFIED;
  std::vector<pb::GoalConstraint> constraints;
  std::optional<QDateTime> deadline;
  pb::AgentPermissionProfileRef permissionProfile;
  bool unattendedContinuationEnabled = false;    // sent by updates only
};

[[nodiscard]] pb::CreateGoalRequest createGoalRequest(const QString& requestId, const QString& projectId,
                                                      const GoalDefinitionDraft& draft);
// Echoes the goal's version; the deadline falls back to the goal's current one.
[[nodiscard]] pb::UpdateGoalRequest updateGoalRequest(const QString& requestId, const pb::Goal& goal,
                                                      const GoalDefinitionDraft& draft);
// Only active, paused, completed and cancelled; the outcome goes only with completed.
[[nodiscard]] pb::SetGoalStatusRequest setGoalStatusRequest(const QString& requestId, const pb::Goal& goal,
                                                            pb::GoalStatus status,
                                                            const std::optional<pb::GoalOutcome>& outcome = std::nullopt);
[[nodiscard]] pb::ListGoalsRequest listGoalsRequest(const QString& projectId, const QString& pageToken);

// The outcome of a user's completion: every shown criterion satisfied, with the
// evidence the user typed (keyed by criterion id).
[[nodiscard]] pb::GoalOutcome completionOutcome(const pb::Goal& goal, const QString& summary,
                                                const QHash<QString, QString>& evidenceByCriterion);
// The completion dialog accepts a non-blank summary with non-blank evidence for every criterion.
[[nodiscard]] bool completionAcceptable(const pb::Goal& goal, const QString& summary,
                                        const QHash<QString, QString>& evidenceByCriterion);

// One criterion per non-empty trimmed line; a line at the position of an existing
// criterion keeps its id, verification and verifier, a further one is user-verified.
[[nodiscard]] std::vector<pb::GoalCriterion> criteriaFromLines(const QString& text,
                                                               const std::vector<pb::GoalCriterion>& existing);
[[nodiscard]] std::vector<pb::GoalConstraint> constraintsFromLines(const QString& text, pb::GoalConstraintKind kind,
                                                                   bool mandatory,
                                                                   const std::vector<pb::GoalConstraint>& existing);
// A budget limit as typed: 0 (no limit) for an empty, unreadable or negative entry.
[[nodiscard]] qint64 budgetLimitFromText(const QString& text);

// A goal answer counts only with success and a goal.
[[nodiscard]] bool goalResponseAccepted(const pb::GoalResponse& response);

}  // namespace protocol::llm
