#pragma once

// What the node agent raised can be answered only while it is the one App follows: an answer
// for a node agent that is gone (its process ended, another took its place) is never sent, and
// the caller hears this instead. A local failure: no diagnostic id.

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace core::connection {

class NodeAgentGone final : public std::exception {
 public:
  [[nodiscard]] static QString textKey() { return QStringLiteral("common.node_agent_gone"); }
  [[nodiscard]] static QString fallbackText() {
    return QStringLiteral("提出这项请求的本地服务已经不在，回复没有发送。");
  }
  [[nodiscard]] const char* what() const noexcept override {
    return "the node agent that raised it is gone; nothing was sent";
  }
};

// Whether something raised by `raisedBy` (none: not stamped) may still be answered while App
// follows `current` (NodeAgentConnector::nodeAgentInstance).
[[nodiscard]] inline bool stillAnswerable(const std::optional<std::uint64_t>& raisedBy, std::uint64_t current) {
  return !raisedBy || (*raisedBy != 0 && *raisedBy == current);
}

}  // namespace core::connection
