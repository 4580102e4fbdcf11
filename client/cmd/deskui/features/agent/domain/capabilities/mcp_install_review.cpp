/*
 * Supplies the fallback review: a coroutine that ignores its widget and plan and finishes with no
 * secrets, which callers read as cancelled.
 */
#include "features/agent/domain/capabilities/mcp_install_review.h"

namespace features::agent {

const core::state::Provider<MCPInstallReview> mcpInstallReviewProvider(
    [](core::state::Ref&) {
      return MCPInstallReview([](QWidget*, MCPServerInstallPlan) -> QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> {
        co_return std::nullopt;
      });
    },
    {.name = "mcpInstallReviewProvider"});

}  // namespace features::agent
