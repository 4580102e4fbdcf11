/*
 * Holds the goals of a project, with their criteria, limits and permission profile, and the target
 * of guidance given to a run, as plain values. GoalRuntime is the root and owns its criteria,
 * budget, constraints and profile by value, so a copy of a goal shares no mutable state with the
 * first. Nothing here validates or converts. Equality goes field by field, so two goals that
 * differ in version alone are unequal.
 */
#pragma once

// The goals of a project as the chat's goal providers and the goal control bar hold them, and
// run guidance.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

enum class GoalRuntimeStatus {
  unspecified,
  active,
  paused,
  waitingUser,
  blocked,
  usageLimited,
  budgetLimited,
  completed,
  cancelled,
};
// Here unspecified is last, so a value-initialized priority is low. GoalRuntime gets unspecified
// from its field initializer, and other holders of this enum need one too.
enum class GoalRuntimePriority { low, normal, high, critical, unspecified };
enum class GoalRuntimeConstraintKind {
  quality,
  privacy,
  cost,
  time,
  dataLocation,
  output,
  allowedSource,
  forbiddenAction,
  unspecified,
};
enum class GoalCriterionVerification { system, user, unspecified };
enum class GoalCriterionRuntimeStatus { unspecified, pending, satisfied, failed, needsConfirmation };
enum class GoalPermissionProfileKind { unspecified, restricted, standard, autonomous, configured };
enum class RunGuidanceRuntimeMode { nextSafeBoundary, afterCurrentStep, stopAfterStep, queueNextRun };

struct GoalRuntimeBudget final {
  qint64 maxTokens = 0;
  qint64 maxCredits = 0;
  qint64 maxDurationSeconds = 0;
  // int, while the amounts above are qint64: a 64-bit count has to be range checked before it is
  // stored here.
  int maxRuns = 0;
  int maxConsecutiveNoProgressRuns = 0;

  bool operator==(const GoalRuntimeBudget&) const = default;
};

struct GoalSystemVerifierRuntime final {
  bool requireRunCompleted = false;
  bool requireAllToolsSucceeded = false;
  int minimumArtifactCount = 0;
  // Compared as a list: the same names in another order make two verifiers unequal.
  QStringList requiredSuccessfulToolNames;

  bool operator==(const GoalSystemVerifierRuntime&) const = default;
};

struct GoalRuntimeCriterion final {
  QString criterionId;
  QString description;
  GoalCriterionVerification verification = GoalCriterionVerification::unspecified;
  GoalCriterionRuntimeStatus status = GoalCriterionRuntimeStatus::unspecified;
  QString evidenceSummary;
  QStringList artifactIds;
  QStringList runIds;
  // Absent is not the same as a verifier with default fields; the two compare unequal.
  std::optional<GoalSystemVerifierRuntime> systemVerifier;

  bool operator==(const GoalRuntimeCriterion&) const = default;
};

struct GoalRuntimeConstraint final {
  QString constraintId;
  GoalRuntimeConstraintKind kind = GoalRuntimeConstraintKind::unspecified;
  QString description;
  bool mandatory = false;

  bool operator==(const GoalRuntimeConstraint&) const = default;
};

struct GoalPermissionProfile final {
  GoalPermissionProfileKind kind = GoalPermissionProfileKind::unspecified;
  QString profileId;  // the configured profile's id; empty for built-in profiles

  bool operator==(const GoalPermissionProfile&) const = default;
};

struct GoalRuntime final {
  QString goalId;
  QString projectId;
  QString objective;
  GoalRuntimeStatus status = GoalRuntimeStatus::unspecified;
  qint64 version = 0;
  QList<GoalRuntimeCriterion> criteria;
  GoalRuntimeBudget budget;
  bool unattendedContinuationEnabled = false;
  QString activeRunId;
  QString progressSummary;
  GoalRuntimePriority priority = GoalRuntimePriority::unspecified;
  QList<GoalRuntimeConstraint> constraints;
  // Absent when there is no deadline. QDateTime compares moments, so the same instant in another
  // time zone is still equal.
  std::optional<QDateTime> deadlineAt;  // UTC, millisecond precision
  GoalPermissionProfile permissionProfile;

  bool operator==(const GoalRuntime&) const = default;
};

// Repeats the fields of GoalRuntimeCriterion except status and systemVerifier, and has no
// operator==.
struct GoalCriterionCompletion final {
  QString criterionId;
  QString description;
  GoalCriterionVerification verification = GoalCriterionVerification::unspecified;
  QString evidenceSummary;
  QStringList artifactIds;
  QStringList runIds;
};

struct GoalCompletion final {
  QString summary;
  QList<GoalCriterionCompletion> criteria;
};

// Carries the target alone; a RunGuidanceRuntimeMode has to travel beside it.
struct RunGuidanceRuntime final {
  // Empty when the guidance is aimed at the run itself.
  QString targetSubAgentId;

  bool operator==(const RunGuidanceRuntime&) const = default;
};

}  // namespace features::agent
