#include "protocol/route/route_listing.h"

namespace protocol::route {

route_pb::ExecutionRouteReadAuthority readAuthority(const ReadAuthority& authority) {
  route_pb::ExecutionRouteReadAuthority message;
  message.set_expected_profile_id(authority.profileId.toStdString());
  message.set_expected_profile_generation(authority.profileGeneration);
  message.set_expected_space_id(authority.spaceId.toStdString());
  message.set_expected_space_revision(authority.spaceRevision);
  return message;
}

route_pb::ListExecutionRoutesForRunRequest listExecutionRoutesForRunRequest(
    const QString& runId, const ReadAuthority& authority, const std::optional<route_pb::ExecutionRouteRunCursor>& after) {
  route_pb::ListExecutionRoutesForRunRequest request;
  request.set_run_id(runId.toStdString());
  *request.mutable_authority() = readAuthority(authority);
  request.set_page_size(kExecutionRoutePageSize);
  if (after) {
    *request.mutable_after() = *after;
  }
  return request;
}

bool cursorAdvances(const route_pb::ExecutionRouteRunCursor* after, const route_pb::ExecutionRouteRunCursor& next) {
  if (next.created_at_unix_milliseconds() <= 0) {
    return false;
  }
  if (after == nullptr) {
    return true;
  }
  if (next.created_at_unix_milliseconds() != after->created_at_unix_milliseconds()) {
    return next.created_at_unix_milliseconds() > after->created_at_unix_milliseconds();
  }
  // Byte order of UTF-8 is code point order.
  return next.operation_id() > after->operation_id();
}

bool candidateKindMatchesTarget(const route_pb::ExecutionRouteCandidate& candidate) {
  switch (candidate.kind()) {
    case route_pb::EXECUTION_ROUTE_KIND_LOCAL:
      return candidate.target_case() == route_pb::ExecutionRouteCandidate::kLocal;
    case route_pb::EXECUTION_ROUTE_KIND_LAN:
      return candidate.target_case() == route_pb::ExecutionRouteCandidate::kLan;
    case route_pb::EXECUTION_ROUTE_KIND_DHT:
      return candidate.target_case() == route_pb::ExecutionRouteCandidate::kDht;
    default:
      return false;
  }
}

ExecutionRouteListing::ExecutionRouteListing(QString runId, ReadAuthority authority)
    : runId_(std::move(runId)), authority_(std::move(authority)),
      request_(listExecutionRoutesForRunRequest(runId_, authority_)) {}

ExecutionRouteListing::Step ExecutionRouteListing::take(const route_pb::ListExecutionRoutesForRunResponse& response) {
  if (finished_) {
    return Step::Violation;
  }
  if (!response.has_next()) {
    finished_ = true;
    return Step::Done;
  }
  if (!cursorAdvances(request_.has_after() ? &request_.after() : nullptr, response.next())) {
    finished_ = true;
    return Step::Violation;
  }
  request_ = listExecutionRoutesForRunRequest(runId_, authority_, response.next());
  return Step::Continue;
}

}  // namespace protocol::route
