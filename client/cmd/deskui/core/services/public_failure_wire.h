#pragma once

// The public failures read from the wire's error messages and status details; for the data layer.

#include "core/services/public_failure.h"
#include "protocol/common/wire.h"

#include "vantrel/client/common/access.pb.h"
#include "vantrel/client/common/error.pb.h"

#include <concepts>
#include <optional>

namespace core::services {

using ErrorCode = vantrel::client::common::ErrorCode;

// The access failure detail among a failure's status details: the first detail whose type URL ends
// in "/vantrel.client.common.GrpcAccessFailureDetail"; none when it cannot be decoded.
[[nodiscard]] std::optional<vantrel::client::common::GrpcAccessFailureDetail> accessFailureDetail(
    const grpc::Status& status);

// Null means no error at all.
[[nodiscard]] CommonPublicFailure commonPublicFailureFromError(const vantrel::client::common::Error* error);
[[nodiscard]] inline CommonPublicFailure commonPublicFailureFromError(const vantrel::client::common::Error& error) {
  return commonPublicFailureFromError(&error);
}

[[nodiscard]] QString publicErrorMessage(const vantrel::client::common::Error& error);

// The safe message of the public failure built from a common error.
[[nodiscard]] QString safePublicMessage(const vantrel::client::common::Error& error);

template <class Response>
concept HasCommonError = requires(const Response& r) {
  { r.has_error() } -> std::convertible_to<bool>;
  { r.error() } -> std::convertible_to<const vantrel::client::common::Error&>;
};

// How a response's error tells a refusal differs by service; each wrapper takes the rule its
// service gives, never a mix, so that a refusal never passes as a success nor a success as a
// refusal.

// The common rule: the error is set with a code that is neither unspecified nor success. An error
// with either of those codes, whatever its message, is no failure.
template <HasCommonError Response>
[[nodiscard]] bool hasFailure(const Response& response) {
  return response.has_error() && protocol::common::isFailureCode(response.error());
}

// The rule of services whose answers carry an error only when they failed: a present error
// refuses, whatever its code or message, even an empty one.
template <HasCommonError Response>
[[nodiscard]] bool refusedByPresence(const Response& response) {
  return response.has_error();
}

}  // namespace core::services
