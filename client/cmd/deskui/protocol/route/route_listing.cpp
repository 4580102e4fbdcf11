/*
 * Builds the request messages for listing a run's execution routes, converting Qt strings to UTF-8
 * and nesting the reader's authority in each request.
 */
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
  // Calling mutable_after() alone would mark the cursor as present, so the first page must not
  // touch it; has_after() then stays false.
  if (after) {
    *request.mutable_after() = *after;
  }
  return request;
}

}  // namespace protocol::route
