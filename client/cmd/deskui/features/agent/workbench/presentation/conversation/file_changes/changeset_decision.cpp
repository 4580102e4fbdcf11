#include "features/agent/workbench/presentation/conversation/file_changes/changeset_decision.h"

namespace features::agent::conversation {

QCoro::Task<RunApproval> resolveFileChangesetDecision(std::shared_ptr<ChatRunGateway> runs,
                                                      std::shared_ptr<RunApprovalResolutionGateway> resolver,
                                                      ChangesetTarget target, bool approve) {
  if (target.projectId.isEmpty() || target.threadId.isEmpty() || target.messageId.isEmpty()) {
    throw PendingFileChangesApprovalNotFound();
  }
  const QList<RunInfo> threadRuns = co_await runs->listRuns(kRunLookupPageSize, target.threadId);
  QString runId;
  for (const RunInfo& run : threadRuns) {
    if (run.assistantMessageId == target.messageId && !run.runId.isEmpty()) {
      runId = run.runId;
      break;
    }
  }
  if (runId.isEmpty()) throw PendingFileChangesApprovalNotFound();

  const QList<RunApproval> pending = co_await runs->listPendingRunApprovals(target.projectId);
  const RunApproval* match = nullptr;
  for (const RunApproval& approval : pending) {
    if (approval.type == RunApprovalType::fileChanges && approval.status == RunApprovalStatus::pending &&
        approval.runId == runId && approval.projectId == target.projectId) {
      match = &approval;
      break;
    }
  }
  if (!match) throw PendingFileChangesApprovalNotFound();
  const RunApproval chosen = *match;
  co_return co_await resolver->resolveRunApproval(chosen.approvalId,
                                                  approve ? RunApprovalDecision::approve : RunApprovalDecision::reject,
                                                  chosen.projectId, chosen.runId, {});
}

}  // namespace features::agent::conversation
