/*
 * Builds NodeError records from a protocol error or a bare code, and turns them into public
 * failures. Both routes meet in wire::nodeErrorOf, which keeps the number and the mapped failure
 * together.
 */
#include "features/voice/data/speech_wire.h"

#include "core/connection/proto_helpers.h"
#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"
#include "vantrel/client/common/error.pb.h"
#include "vantrel/facade/identity/profile_authority.pb.h"

namespace features::voice {

using protocol::common::fromStd;

// A record without a stored failure is rebuilt from its code. nodeError always fills in the
// failure, so the nested call returns at the first branch and the recursion goes one level deep.
core::services::CommonPublicFailure NodeError::publicFailure() const {
  if (failure) {
    return *failure;
  }
  return nodeError(code).publicFailure();
}

NodeError nodeError(int code) {
  vantrel::client::common::Error error;
  error.set_code(static_cast<vantrel::client::common::ErrorCode>(code));
  return wire::nodeErrorOf(error);
}

namespace wire {

QByteArray encoded(const google::protobuf::MessageLite& message) {
  return protocol::common::deterministicBytes(message);
}

NodeError nodeErrorOf(const vantrel::client::common::Error& error) {
  NodeError out;
  out.code = static_cast<int>(error.code());
  out.failure = std::make_shared<const core::services::CommonPublicFailure>(
      core::services::commonPublicFailureFromError(&error));
  return out;
}

ProfileAuthority authorityOf(const vantrel::facade::identity::ProfileAuthority& authority) {
  return {fromStd(authority.profile_id()), authority.generation()};
}

}  // namespace wire
}  // namespace features::voice
