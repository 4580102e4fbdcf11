/*
 * Reads and switches a profile's active space over unary gRPC calls to the node agent. Both calls
 * take the same path: the request is filled from the caller's scope, the call is awaited, a
 * transport error is thrown as handleGrpcError maps it, and an answered call goes through
 * activeSpaceSnapshotOf. That function turns a refusal into its IdentityFailureReason and an
 * ill-formed answer into protocolViolation, so callers see a checked snapshot or an exception. The
 * gateway's own code keeps no state between calls.
 */
#include "features/identity/data/profile_identity_grpc_gateway.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/utils/text_rules.h"
#include "vantrel/facade/identity/identity.pb.h"

#include <google/protobuf/util/time_util.h>

namespace features::identity {

namespace pb = vantrel::facade::identity;

namespace {

// gRPC routes by this exact path of package, service and method; a misspelling compiles and fails
// only when the call is made.
constexpr core::connection::UnaryMethod<pb::GetActiveSpaceRequest, pb::ActiveSpaceResponse> kGetActiveSpace{
    "/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace"};
constexpr core::connection::UnaryMethod<pb::SetActiveSpaceRequest, pb::ActiveSpaceResponse> kSetActiveSpace{
    "/vantrel.facade.identity.ProfileIdentityService/SetActiveSpace"};

// Counts UTF-8 bytes, not characters: 64 letters of two bytes each just fit, 65 make 130 bytes and
// are refused.
constexpr int kMaxSpaceIdBytes = 128;

[[noreturn]] void violation() { throw IdentityFailure(IdentityFailureReason::protocolViolation, QString()); }

// The wire's uint64 read as signed 64 bits, as the client's scopes hold it.
qint64 signed64(std::uint64_t value) { return static_cast<qint64>(value); }

// Doubles as the check for a missing authority: protobuf then yields a default message whose empty
// id is refused here. Generations from 2^63 up turn negative in signed64, so the test for <= 0
// refuses them along with 0.
core::services::ProfileIdentityScope scopeOf(const pb::ProfileAuthority& authority) {
  const QString id = QString::fromStdString(authority.profile_id());
  if (id.isEmpty() || core::utils::trimmed(id) != id || signed64(authority.generation()) <= 0) {
    violation();
  }
  return core::services::ProfileIdentityScope{id, signed64(authority.generation())};
}

}  // namespace

// Takes an int because a proto3 enum field can carry numbers this client has no name for; those,
// like an unset code, end in the default branch.
IdentityFailureReason identityFailureReasonOf(int failureCode) {
  switch (failureCode) {
    case pb::IDENTITY_FAILURE_CODE_INVALID_ARGUMENT:
      return IdentityFailureReason::invalidArgument;
    case pb::IDENTITY_FAILURE_CODE_PROFILE_GENERATION_MISMATCH:
      return IdentityFailureReason::profileGenerationMismatch;
    case pb::IDENTITY_FAILURE_CODE_REVISION_CONFLICT:
      return IdentityFailureReason::revisionConflict;
    case pb::IDENTITY_FAILURE_CODE_REQUEST_CONFLICT:
      return IdentityFailureReason::requestConflict;
    case pb::IDENTITY_FAILURE_CODE_PROFILE_UNAVAILABLE:
      return IdentityFailureReason::profileUnavailable;
    case pb::IDENTITY_FAILURE_CODE_SPACE_UNAVAILABLE:
      return IdentityFailureReason::spaceUnavailable;
    case pb::IDENTITY_FAILURE_CODE_INTERNAL:
      return IdentityFailureReason::internal;
    default:
      return IdentityFailureReason::protocolViolation;
  }
}

ActiveSpaceSnapshot activeSpaceSnapshotOf(const pb::ActiveSpaceResponse& response, const core::services::ProfileIdentityScope& scope) {
  // A success without a snapshot also lands here. Its failure code is normally unset, which maps
  // to protocolViolation.
  if (!response.success() || !response.has_snapshot()) {
    throw IdentityFailure(identityFailureReasonOf(response.failure_code()), QString());
  }
  const auto& snapshot = response.snapshot();
  // Both profile id and generation have to match, so an answer for p1 at generation 4 is refused
  // when the request was made at generation 3.
  if (scopeOf(snapshot.authority()) != scope) {
    violation();
  }
  const QString spaceId = QString::fromStdString(snapshot.space_id());
  // The id is refused rather than trimmed, so the client never holds an id that differs from the
  // agent's.
  if (spaceId.isEmpty() || core::utils::trimmed(spaceId) != spaceId ||
      static_cast<int>(snapshot.space_id().size()) > kMaxSpaceIdBytes) {
    violation();
  }
  if (signed64(snapshot.revision()) <= 0) {
    violation();
  }
  // The update time is only validated, not carried into the snapshot. Nanos must stay below one
  // full second, so 1000000000 is refused.
  if (!snapshot.has_updated_at() || snapshot.updated_at().seconds() < google::protobuf::util::TimeUtil::kTimestampMinSeconds ||
      snapshot.updated_at().seconds() > google::protobuf::util::TimeUtil::kTimestampMaxSeconds ||
      snapshot.updated_at().nanos() < 0 || snapshot.updated_at().nanos() > 999999999) {
    violation();
  }
  return ActiveSpaceSnapshot{scope, spaceId, signed64(snapshot.revision())};
}

ProfileIdentityGrpcGateway::ProfileIdentityGrpcGateway(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("ProfileIdentityGrpcGateway"), connector) {}

// The scope is taken by value because the coroutine still needs it after the suspension, to check
// the answer against it.
QCoro::Task<ActiveSpaceSnapshot> ProfileIdentityGrpcGateway::loadSnapshot(core::services::ProfileIdentityScope scope) {
  const auto stub = client();
  pb::GetActiveSpaceRequest request;
  request.set_expected_profile_generation(static_cast<std::uint64_t>(scope.generation));
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kGetActiveSpace, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  co_return activeSpaceSnapshotOf(result.response, scope);
}

// expectedRevision is the revision the caller last saw. A conflict arrives inside an answered
// call, not as a gRPC error, and so surfaces as IdentityFailure with revisionConflict.
QCoro::Task<ActiveSpaceSnapshot> ProfileIdentityGrpcGateway::setActiveSpace(QString spaceId, qint64 expectedRevision,
                                                                            QString requestId,
                                                                            core::services::ProfileIdentityScope scope) {
  const auto stub = client();
  pb::SetActiveSpaceRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(static_cast<std::uint64_t>(scope.generation));
  request.set_expected_space_revision(static_cast<std::uint64_t>(expectedRevision));
  request.set_space_id(spaceId.toStdString());
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kSetActiveSpace, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  co_return activeSpaceSnapshotOf(result.response, scope);
}

}  // namespace features::identity
