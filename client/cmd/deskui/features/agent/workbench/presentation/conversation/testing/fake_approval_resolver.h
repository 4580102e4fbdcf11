#pragma once

// Records every approval decision the conversation sends.

#include "features/agent/domain/gateways/run_gateways.h"

#include <QList>

#include <functional>
#include <optional>

namespace features::agent::conversation::testing {

class FakeApprovalResolver final : public RunApprovalResolutionGateway {
 public:
  struct Call {
    QString approvalId;
    RunApprovalDecision decision;
    QString projectId;
    QString runId;
  };
  QList<Call> calls;
  std::function<void()> failure;  // throws when set
  // Set: answered as it is; else the approval of the call, settled as decided.
  std::optional<RunApproval> answer;

  QCoro::Task<RunApproval> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId,
                                              QString runId, QList<RunApprovalAnswerInput>) override {
    calls.append({approvalId, decision, projectId, runId});
    if (failure) failure();
    if (answer) co_return *answer;
    RunApproval settled;
    settled.approvalId = approvalId;
    settled.status = decision == RunApprovalDecision::approve ? RunApprovalStatus::approved : RunApprovalStatus::rejected;
    co_return settled;
  }
};

}  // namespace features::agent::conversation::testing
