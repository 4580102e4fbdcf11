#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "vantrel/facade/route/execution_route.pb.h"

namespace protocol::route {

namespace route_pb = ::vantrel::facade::route;

inline constexpr std::uint32_t kExecutionRoutePageSize = 100;

// Who reads the receipts: the profile identity scope and the active space with its
// revision, as the client believes the node agent holds them.
struct ReadAuthority final {
  QString profileId;
  std::uint64_t profileGeneration = 0;
  QString spaceId;
  std::uint64_t spaceRevision = 0;
};

// All four fields set at once.
[[nodiscard]] route_pb::ExecutionRouteReadAuthority readAuthority(const ReadAuthority& authority);

// Page size 100 on every page; after only when continuing.
[[nodiscard]] route_pb::ListExecutionRoutesForRunRequest listExecutionRoutesForRunRequest(
    const QString& runId, const ReadAuthority& authority,
    const std::optional<route_pb::ExecutionRouteRunCursor>& after = std::nullopt);

}  // namespace protocol::route
