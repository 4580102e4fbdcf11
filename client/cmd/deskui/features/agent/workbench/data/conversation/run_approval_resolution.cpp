// The chat's file-change decisions go through the agent runtime's run operations.

#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/workbench/domain/gateways/run_approval_resolution_provider.h"

namespace features::agent {

std::shared_ptr<RunApprovalResolutionGateway> processRunApprovalResolutionGateway() {
  // The run service lives for the whole process; the pointer owns nothing.
  static const std::shared_ptr<RunApprovalResolutionGateway> gateway(&LLMRunService::instance(),
                                                                     [](RunApprovalResolutionGateway*) {});
  return gateway;
}

}  // namespace features::agent
