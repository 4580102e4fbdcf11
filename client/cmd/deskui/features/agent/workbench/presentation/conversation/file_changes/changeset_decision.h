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
#include <optional>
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

// What the node agent's answer says became of the changes.
enum class ChangesetOutcome {
  applied,
  applying,
  discarded,
  // Rejected or cancelled after an approval: nothing was applied.
  notApplied,
  // The answer names another approval, none, or a state that settles nothing.
  unconfirmed,
};

struct ChangesetAnswer final {
  ChangesetOutcome outcome = ChangesetOutcome::unconfirmed;
  // The files the answer says it applied; none when it does not say.
  std::optional<int> appliedFiles;
  bool operator==(const ChangesetAnswer&) const = default;
};

// Reads the answer to the decision on `chosen`; the changeset shown is not consulted.
[[nodiscard]] ChangesetAnswer changesetAnswer(const RunApproval& chosen, const RunApproval& answer, bool approve);

// Finds the answer's run, then that run's own pending file-changes approval, resolves it and reads
// the answer.
QCoro::Task<ChangesetAnswer> resolveFileChangesetDecision(std::shared_ptr<ChatRunGateway> runs,
                                                          std::shared_ptr<RunApprovalResolutionGateway> resolver,
                                                          ChangesetTarget target, bool approve);

}  // namespace features::agent::conversation
