#pragma once

#include <QString>

#include <optional>

namespace core::connection {

// The common protocol's error codes a state names (their numbers checked against the wire's).
inline constexpr int kErrorCodeUnspecified = 0;
inline constexpr int kErrorCodeSuccess = 1;

enum class NodeAgentConnectionStatus { disconnected, connecting, connected, error };

[[nodiscard]] const char* connectionStatusName(NodeAgentConnectionStatus status);

struct NodeAgentConnectionState final {
  NodeAgentConnectionStatus status = NodeAgentConnectionStatus::disconnected;
  // The public code of the last failure: success while connected, unspecified while disconnected
  // or connecting.
  int errorCode = kErrorCodeUnspecified;
  // The reconnect attempt that produced the state; 0 outside the reconnect schedule.
  int attempt = 0;

  // The stable diagnostic id of errorCode while in error; none otherwise.
  [[nodiscard]] std::optional<QString> diagnosticId() const;
  [[nodiscard]] NodeAgentConnectionState withError(int code) const {
    return {NodeAgentConnectionStatus::error, code, attempt};
  }

  static NodeAgentConnectionState initial() { return {}; }
  static NodeAgentConnectionState connectingStart() {
    return {NodeAgentConnectionStatus::connecting, kErrorCodeUnspecified, 0};
  }
  static NodeAgentConnectionState connected() {
    return {NodeAgentConnectionStatus::connected, kErrorCodeSuccess, 0};
  }

  bool operator==(const NodeAgentConnectionState&) const = default;
};

}  // namespace core::connection
