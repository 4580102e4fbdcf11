/*
 * Carries the user's decision on an answer's file changes to the approval it belongs to and
 * interprets the reply. The coroutine goes from message to run, from run to pending approval, and
 * sends the decision only after both were found. The reply is then read by a plain function
 * without waiting, which can be tested alone. Errors from the gateways pass through to the
 * awaiting caller.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/changeset_decision.h"

namespace features::agent::conversation {

ChangesetAnswer changesetAnswer(const RunApproval& chosen, const RunApproval& answer, bool approve) {
  // A reply about another approval says nothing about this one, so the default, unconfirmed, is
  // returned.
  if (answer.approvalId != chosen.approvalId) return {};
  switch (answer.status) {
    case RunApprovalStatus::approved: {
      // The reply's own details win over those known before: 3 in the reply and 4 in the chosen
      // approval gives 3, no details in the reply gives 4. A total of 0 is reported as no count.
      const auto& details = answer.fileChanges ? answer.fileChanges : chosen.fileChanges;
      return {ChangesetOutcome::applied,
              details && details->totalFiles > 0 ? std::optional<int>(details->totalFiles) : std::nullopt};
    }
    case RunApprovalStatus::approving:
      return {ChangesetOutcome::applying, std::nullopt};
    case RunApprovalStatus::rejected:
      // The same status means success for a user who asked to discard, and a failed application
      // for one who approved.
      return {approve ? ChangesetOutcome::notApplied : ChangesetOutcome::discarded, std::nullopt};
    case RunApprovalStatus::cancelled:
      return {ChangesetOutcome::notApplied, std::nullopt};
    default:
      return {};
  }
}

QCoro::Task<ChangesetAnswer> resolveFileChangesetDecision(std::shared_ptr<ChatRunGateway> runs,
                                                          std::shared_ptr<RunApprovalResolutionGateway> resolver,
                                                          ChangesetTarget target, bool approve) {
  // Checked before any request. An empty message id would otherwise match a run that has no
  // assistant message yet.
  if (target.projectId.isEmpty() || target.threadId.isEmpty() || target.messageId.isEmpty()) {
    throw PendingFileChangesApprovalNotFound();
  }
  const QList<RunInfo> threadRuns = co_await runs->listRuns(kRunLookupPageSize, target.threadId);
  QString runId;
  for (const RunInfo& run : threadRuns) {
    // A run without an id is passed over, as it could not identify an approval.
    if (run.assistantMessageId == target.messageId && !run.runId.isEmpty()) {
      runId = run.runId;
      break;
    }
  }
  if (runId.isEmpty()) throw PendingFileChangesApprovalNotFound();

  const QList<RunApproval> pending = co_await runs->listPendingRunApprovals(target.projectId);
  const RunApproval* match = nullptr;
  for (const RunApproval& approval : pending) {
    // All four conditions are needed: the list covers the whole project and may hold tool
    // approvals, settled ones and those of other runs.
    if (approval.type == RunApprovalType::fileChanges && approval.status == RunApprovalStatus::pending &&
        approval.runId == runId && approval.projectId == target.projectId) {
      match = &approval;
      break;
    }
  }
  if (!match) throw PendingFileChangesApprovalNotFound();
  const RunApproval chosen = *match;
  // The ids sent are those of the approval found, not of the target, and an exception from the
  // resolver leaves the coroutine unchanged.
  const RunApproval answer = co_await resolver->resolveRunApproval(
      chosen.approvalId, approve ? RunApprovalDecision::approve : RunApprovalDecision::reject, chosen.projectId,
      chosen.runId, {});
  co_return changesetAnswer(chosen, answer, approve);
}

}  // namespace features::agent::conversation
