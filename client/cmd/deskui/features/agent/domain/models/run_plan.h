/*
 * Plain value records for one run's plan: RunPlan holds the nodes and attempts, and
 * RunPlanRevisionSummary holds the header data of one revision without them. Attempts and the
 * stale or interrupted lists refer to nodes by nodeId text, and nothing here checks that such a
 * node exists. The structs own their data and compare member by member through defaulted
 * operators. Every enum starts with unspecified, which is also the default of the fields that use
 * it, so a record nobody filled is recognisable.
 */
#pragma once

// The current plan of a run with its nodes and attempts, and the history of its revisions.

#include <QList>
#include <QString>
#include <QStringList>

namespace features::agent {

enum class RunPlanNodeStatus {
  unspecified,
  pending,
  ready,
  running,
  waitingApproval,
  waitingUser,
  blocked,
  succeeded,
  failed,
  cancelRequested,
  cancelled,
  skipped,
  notApplicable,
  resultStale,
  compensationRequired,
  superseded,
};
enum class RunPlanAssigneeKind {
  unspecified,
  currentAgent,
  childAgent,
  collaborator,
  plugin,
  lanProvider,
  cloudProvider,
  user,
};
enum class RunPlanRevisionSource {
  unspecified,
  initialPlanning,
  userGuidance,
  goalUpdate,
  parentGuidance,
  childReport,
  collaboratorReport,
  permissionChange,
  approvalDecision,
  providerChange,
  checkpoint,
  toolResult,
  recovery,
};
enum class RunPlanRevisionAuthorKind {
  unspecified,
  user,
  currentAgent,
  parentAgent,
  childAgent,
  collaborator,
  hostPolicy,
  recovery,
};
enum class RunPlanReconciliationStatus { unspecified, current, stale, revising, recovered, interrupted };
enum class RunPlanAttemptOutcome { unspecified, running, succeeded, failed, cancelled, skipped };

struct RunPlanNode final {
  QString nodeId;
  QString title;
  QString summary;
  RunPlanNodeStatus status = RunPlanNodeStatus::unspecified;
  RunPlanAssigneeKind assigneeKind = RunPlanAssigneeKind::unspecified;
  quint32 displayOrder = 0;

  bool operator==(const RunPlanNode&) const = default;
};

struct RunPlanAttempt final {
  QString nodeId;
  RunPlanAttemptOutcome outcome = RunPlanAttemptOutcome::unspecified;
  QString resultSummary;

  bool operator==(const RunPlanAttempt&) const = default;
};

// Relates two revisions by number. An id may appear in both lists, as the type keeps no rule
// between them.
struct RunPlanReconciliation final {
  RunPlanReconciliationStatus status = RunPlanReconciliationStatus::unspecified;
  qint64 previousRevision = 0;
  qint64 currentRevision = 0;
  QStringList staleNodeIds;
  QStringList interruptedNodeIds;
  QString summary;

  bool operator==(const RunPlanReconciliation&) const = default;
};

struct RunPlan final {
  QString runId;
  qint64 revision = 0;
  QString rationale;
  RunPlanRevisionSource source = RunPlanRevisionSource::unspecified;
  // The struct does not sort, so whoever fills the list must put the nodes in order. Equality is
  // also sensitive to order: the same nodes listed differently make two plans unequal.
  QList<RunPlanNode> nodes;  // by display order
  QList<RunPlanAttempt> attempts;
  RunPlanRevisionAuthorKind authorKind = RunPlanRevisionAuthorKind::unspecified;
  RunPlanReconciliation reconciliation;

  bool operator==(const RunPlan&) const = default;

  // A run without a plan yet.
  [[nodiscard]] static RunPlan empty() { return {}; }
  // Revision 0 means that no plan exists yet, so empty() gives false. Revision 3 without nodes
  // gives false too, and revision 1 with one node gives true.
  [[nodiscard]] bool hasActivity() const { return revision > 0 && !nodes.isEmpty(); }
};

struct RunPlanRevisionSummary final {
  qint64 revision = 0;
  RunPlanRevisionSource source = RunPlanRevisionSource::unspecified;
  RunPlanRevisionAuthorKind authorKind = RunPlanRevisionAuthorKind::unspecified;
  QString rationale;
  RunPlanReconciliation reconciliation;

  bool operator==(const RunPlanRevisionSummary&) const = default;
};

}  // namespace features::agent
