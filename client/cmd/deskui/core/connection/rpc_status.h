#pragma once

#include <grpcpp/support/status.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace grpc {
class ClientContext;
}

namespace core::connection {

using Metadata = std::multimap<std::string, std::string>;

// How a call ended, with what the server sent besides its messages.
struct RpcStatus {
  grpc::Status status;
  Metadata initialMetadata;
  Metadata trailingMetadata;
  // The provider had no channel: nothing was sent and no observer saw the call.
  bool channelMissing = false;

  [[nodiscard]] bool ok() const { return status.ok(); }
  [[nodiscard]] grpc::StatusCode code() const { return status.error_code(); }
};

// A call that answers once. `response` is meaningful only when ok().
template <class Resp>
struct RpcResult final : RpcStatus {
  Resp response;
};

// Raised by a call whose owner (the service wrapper that made it) was destroyed before the answer
// came: the answer is dropped and nothing of the owner runs. A caller that outlived the owner
// treats it as any failure; its own lifetime guard usually drops it first.
class CallOwnerGoneError final : public std::runtime_error {
 public:
  explicit CallOwnerGoneError(const char* path = "")
      : std::runtime_error(std::string("the owner of the call was destroyed before its answer: ") + path) {}
};

// The name of a status code number as gRPC spells it; "UNKNOWN" outside 0..16.
[[nodiscard]] std::string_view statusCodeName(int code);

// The local status of a call that could not start because there is no channel.
[[nodiscard]] RpcStatus channelMissingStatus();

namespace detail {
// Copies the server's metadata once the call is over.
void collectMetadata(const grpc::ClientContext& context, RpcStatus& into);
}  // namespace detail

}  // namespace core::connection
