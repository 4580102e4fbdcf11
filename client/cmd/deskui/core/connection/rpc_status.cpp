/*
 * Gives status codes their names, builds the status for a call that had no channel, and copies the
 * server's metadata out of a finished call.
 */
#include "core/connection/rpc_status.h"

#include <grpcpp/client_context.h>

#include <array>

namespace core::connection {

std::string_view statusCodeName(int code) {
  // The position is the gRPC code, so the order must not change: 7 gives PERMISSION_DENIED.
  static constexpr std::array<std::string_view, 17> names = {
      "OK",        "CANCELLED",         "UNKNOWN",           "INVALID_ARGUMENT", "DEADLINE_EXCEEDED", "NOT_FOUND",
      "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION", "ABORTED",
      "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",          "UNAVAILABLE",      "DATA_LOSS",
      "UNAUTHENTICATED"};
  // Codes such as -1 or 17 share the name of code 2.
  if (code < 0 || code >= static_cast<int>(names.size())) {
    return "UNKNOWN";
  }
  return names[static_cast<std::size_t>(code)];
}

RpcStatus channelMissingStatus() {
  RpcStatus status;
  status.status = grpc::Status(grpc::StatusCode::UNAVAILABLE, "no channel to the node agent");
  status.channelMissing = true;
  return status;
}

namespace detail {

namespace {
Metadata copyMetadata(const std::multimap<grpc::string_ref, grpc::string_ref>& from) {
  Metadata to;
  for (const auto& [key, value] : from) {
    // A string_ref points into the context and need not end in a null, so the copy uses its
    // explicit length.
    to.emplace(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
  }
  return to;
}
}  // namespace

void collectMetadata(const grpc::ClientContext& context, RpcStatus& into) {
  into.initialMetadata = copyMetadata(context.GetServerInitialMetadata());
  into.trailingMetadata = copyMetadata(context.GetServerTrailingMetadata());
}

}  // namespace detail

}  // namespace core::connection
