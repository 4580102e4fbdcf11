#pragma once

// The process-wide resolver of run approvals, for views that decide an approval themselves (the
// chat's file-change review). Defined by the conversation data library.

#include "core/state/state.h"
#include "features/agent/domain/gateways/run_gateways.h"

#include <memory>

namespace features::agent {

[[nodiscard]] std::shared_ptr<RunApprovalResolutionGateway> processRunApprovalResolutionGateway();
extern const core::state::Provider<std::shared_ptr<RunApprovalResolutionGateway>> runApprovalResolutionGatewayProvider;

}  // namespace features::agent
