#pragma once

#include "google/rpc/status.pb.h"

#include <google/protobuf/message.h>

#include <optional>
#include <string>

namespace grpc {
class Status;
}

namespace core::connection {

// Messages compared byte for byte use protocol/common/wire.h (deterministicBytes, sameEncoding).

// Reads enum numbers the way a closed enum would: an unknown number in a singular field leaves the
// field unset (it reads as the zero value), one in a repeated field is dropped from it. The numbers
// move to the message's unknown fields, so serialising gives the received bytes again. Map values
// become zero. Walks nested messages. Answers how many values it moved.
int clearUnknownEnumValues(google::protobuf::Message& message);

// The google.rpc.Status that the server attached to a failure ("grpc-status-details-bin");
// none when there is none or it cannot be read.
[[nodiscard]] std::optional<google::rpc::Status> statusDetails(const grpc::Status& status);

// The first detail of type M of a failure, if any.
template <class M>
[[nodiscard]] std::optional<M> statusDetail(const grpc::Status& status) {
  const auto details = statusDetails(status);
  if (!details) {
    return std::nullopt;
  }
  for (const auto& any : details->details()) {
    if (any.Is<M>()) {
      M detail;
      if (any.UnpackTo(&detail)) {
        return detail;
      }
    }
  }
  return std::nullopt;
}

}  // namespace core::connection
