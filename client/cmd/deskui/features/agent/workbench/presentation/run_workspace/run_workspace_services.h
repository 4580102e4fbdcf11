#pragma once

// What the panel's tiles change through, each read afresh at the moment of an operation: the
// sub-agent control, the review of project memory candidates, and the opener of an outside
// address. Tests override them; the defaults are the process-wide ones.

#include "core/state/state.h"
#include "features/agent/domain/gateways/run_gateways.h"
#include "features/agent/domain/models/project_memory.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace features::agent {

// Each call raises a public failure when refused; a memory that is no longer active is refused
// before any call.
class ProjectMemoryReviewGateway {
 public:
  virtual ~ProjectMemoryReviewGateway() = default;
  virtual QCoro::Task<> confirm(ProjectMemory memory, QString projectId) = 0;
  virtual QCoro::Task<> revoke(ProjectMemory memory, QString projectId) = 0;
  virtual QCoro::Task<> correct(ProjectMemory memory, QString correctedText, QString projectId) = 0;
};

// Defined by the run workspace data library, over the agent runtime gateway.
[[nodiscard]] std::shared_ptr<RunSubAgentControlGateway> processRunSubAgentControlGateway();
[[nodiscard]] std::shared_ptr<ProjectMemoryReviewGateway> processProjectMemoryReviewGateway();

extern const core::state::Provider<std::shared_ptr<RunSubAgentControlGateway>> runSubAgentControlGatewayProvider;
extern const core::state::Provider<std::shared_ptr<ProjectMemoryReviewGateway>> projectMemoryReviewGatewayProvider;

// Opens an address in an outside application; answers whether the system did.
using RunWorkspaceUrlOpener = std::function<QCoro::Task<bool>(QString url)>;
[[nodiscard]] RunWorkspaceUrlOpener systemUrlOpener();
extern const core::state::Provider<RunWorkspaceUrlOpener> runWorkspaceUrlOpenerProvider;

}  // namespace features::agent
