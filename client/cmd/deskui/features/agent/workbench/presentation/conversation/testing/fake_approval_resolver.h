#pragma once

// Records every approval decision the conversation sends.

#include "features/agent/domain/gateways/run_gateways.h"

#include <QList>

#include <functional>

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

  QCoro::Task<RunApproval> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId,
                                              QString runId, QList<RunApprovalAnswerInput>) override {
    calls.append({approvalId, decision, projectId, runId});
    if (failure) failure();
    RunApproval answer;
    answer.approvalId = approvalId;
    answer.status = decision == RunApprovalDecision::approve ? RunApprovalStatus::approved : RunApprovalStatus::rejected;
    co_return answer;
  }
};

}  // namespace features::agent::conversation::testing
