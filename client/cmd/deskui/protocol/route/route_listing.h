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

// Whether a page's next cursor may continue a listing whose request carried after (none
// on the first page): a positive creation time that lies later, or the same time with an
// operation id that sorts later by character code.
[[nodiscard]] bool cursorAdvances(const route_pb::ExecutionRouteRunCursor* after,
                                  const route_pb::ExecutionRouteRunCursor& next);

// A candidate's kind names the member of target that is set.
[[nodiscard]] bool candidateKindMatchesTarget(const route_pb::ExecutionRouteCandidate& candidate);

// Pages through the receipts of one run: the same run and authority on every request,
// each continuing after the previous page's next, until a page has none.
class ExecutionRouteListing final {
public:
  enum class Step { Continue, Done, Violation };

  ExecutionRouteListing(QString runId, ReadAuthority authority);

  [[nodiscard]] const route_pb::ListExecutionRoutesForRunRequest& request() const { return request_; }

  // Takes the answer to request(). Continue replaces request() by the next page's; a
  // cursor that does not advance breaks the whole listing.
  Step take(const route_pb::ListExecutionRoutesForRunResponse& response);

private:
  QString runId_;
  ReadAuthority authority_;
  route_pb::ListExecutionRoutesForRunRequest request_;
  bool finished_ = false;
};

}  // namespace protocol::route
