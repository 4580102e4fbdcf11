#pragma once

// The user's review of an MCP server install plan, shared by the pages that install one (the MCP
// market and the skill picker's dependency install). The app wires the review dialog in; unwired,
// every plan is declined and nothing is installed.

#include "core/state/state.h"
#include "features/agent/domain/capabilities/mcp_models.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

class QWidget;

namespace features::agent {

// The secrets typed for the plan once confirmed; none when cancelled.
using MCPInstallReview =
    std::function<QCoro::Task<std::optional<QList<MCPInstallSecretInput>>>(QWidget* context, MCPServerInstallPlan plan)>;

extern const core::state::Provider<MCPInstallReview> mcpInstallReviewProvider;

}  // namespace features::agent
