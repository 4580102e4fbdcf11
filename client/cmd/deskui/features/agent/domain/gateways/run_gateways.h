#pragma once

// The narrow gateways of the run workspace and the chat over runs: listing a thread's runs,
// resolving an approval, and steering one sub-agent.

#include "features/agent/domain/models/run_approval.h"
#include "features/agent/domain/models/run_info.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace features::agent {

class RunListGateway {
 public:
  virtual ~RunListGateway() = default;
  // Every run of the thread, in first-seen order.
  virtual QCoro::Task<QList<RunInfo>> listRuns(QString threadId) = 0;
};

class RunApprovalResolutionGateway {
 public:
  virtual ~RunApprovalResolutionGateway() = default;
  // The same decision with the same answers is sent with the same request id for the whole run
  // of the program.
  virtual QCoro::Task<RunApproval> resolveRunApproval(QString approvalId, RunApprovalDecision decision,
                                                      QString projectId, QString runId,
                                                      QList<RunApprovalAnswerInput> answers) = 0;
};

class RunSubAgentControlGateway {
 public:
  virtual ~RunSubAgentControlGateway() = default;
  virtual QCoro::Task<RunSubAgent> interruptRunSubAgent(QString requestId, QString runId, QString subAgentId) = 0;
  virtual QCoro::Task<> guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId,
                                         QString runId, QString subAgentId) = 0;
};

}  // namespace features::agent
