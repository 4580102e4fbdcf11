#pragma once

// Applies or discards the sandboxed changes of one answer. The decision resolves only the pending
// file-changes approval of the run that produced this answer: an approval of another run of the
// project (changes the user never reviewed) is never touched, and without a matching approval the
// decision is refused.

#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/workbench/domain/gateways/run_approval_resolution_provider.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

namespace features::agent::conversation {

// The answer whose changes are decided: its project, thread and assistant message.
struct ChangesetTarget final {
  QString projectId;
  QString threadId;
  QString messageId;
};

// No pending file-changes approval belongs to the answer's run.
struct PendingFileChangesApprovalNotFound final : std::runtime_error {
  PendingFileChangesApprovalNotFound() : std::runtime_error("pending Run approval not found") {}
};

// How many recent runs of the thread are searched for the answer's run.
inline constexpr int kRunLookupPageSize = 100;

// Finds the answer's run, then that run's own pending file-changes approval, and resolves it.
QCoro::Task<RunApproval> resolveFileChangesetDecision(std::shared_ptr<ChatRunGateway> runs,
                                                      std::shared_ptr<RunApprovalResolutionGateway> resolver,
                                                      ChangesetTarget target, bool approve);

}  // namespace features::agent::conversation
