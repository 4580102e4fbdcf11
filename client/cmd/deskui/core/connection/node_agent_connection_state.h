#pragma once

#include "vantrel/client/common/error.pb.h"

#include <QString>

#include <optional>

namespace core::connection {

enum class NodeAgentConnectionStatus { disconnected, connecting, connected, error };

[[nodiscard]] const char* connectionStatusName(NodeAgentConnectionStatus status);

struct NodeAgentConnectionState final {
  NodeAgentConnectionStatus status = NodeAgentConnectionStatus::disconnected;
  // The public code of the last failure: success while connected, unspecified while disconnected
  // or connecting.
  int errorCode = vantrel::client::common::ERROR_CODE_UNSPECIFIED;
  // The reconnect attempt that produced the state; 0 outside the reconnect schedule.
  int attempt = 0;

  // The stable diagnostic id of errorCode while in error; none otherwise.
  [[nodiscard]] std::optional<QString> diagnosticId() const;
  [[nodiscard]] NodeAgentConnectionState withError(int code) const {
    return {NodeAgentConnectionStatus::error, code, attempt};
  }

  static NodeAgentConnectionState initial() { return {}; }
  static NodeAgentConnectionState connectingStart() {
    return {NodeAgentConnectionStatus::connecting, vantrel::client::common::ERROR_CODE_UNSPECIFIED, 0};
  }
  static NodeAgentConnectionState connected() {
    return {NodeAgentConnectionStatus::connected, vantrel::client::common::ERROR_CODE_SUCCESS, 0};
  }

  bool operator==(const NodeAgentConnectionState&) const = default;
};

}  // namespace core::connection
