#pragma once

// Verifies one execution-route receipt strictly (identities, limits, seals over the canonical
// form of the received bytes, candidates and attempts, state coherence) and turns it into its
// view. Every failed check throws ExecutionRouteFailure with code protocolViolation.

#include "features/agent/domain/models/execution_route.h"

#include <QString>

#include <string_view>

namespace features::agent {

[[nodiscard]] ExecutionRouteReceiptView mapExecutionRouteReceipt(std::string_view receivedReceipt,
                                                                 const ExecutionRouteAuthority& authority);

// 1 to 256 UTF-16 code units, equal to itself trimmed.
[[nodiscard]] bool isCanonicalRouteId(const QString& id);

}  // namespace features::agent
