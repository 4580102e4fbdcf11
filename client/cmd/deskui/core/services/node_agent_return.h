#pragma once

// Runs that the node agent's loss cut short. Nothing tracks a page's run across a node-agent
// restart: each page (and each state holder) keeps its own run, and a call cut off by the loss
// fails like any other. A page that caught such a loss holds a NodeAgentReturnWatch and, once the
// node agent is back, says the run was interrupted and offers to run it again.

#include "core/async/stream.h"

#include <exception>
#include <functional>
#include <memory>

namespace core::connection {
class NodeAgentConnector;
}

namespace core::services {

// Whether a caught failure is the node agent gone from under a call: its connection lost.
[[nodiscard]] bool lostNodeAgent(const std::exception_ptr& error);

// Calls `back` once, in a later turn of the event loop, when the node agent is back: at once when
// the connector is connected as the watch starts and the node agent answers its health check (the
// loss was caught after the connector had connected anew), else when the connector next reports
// itself connected. Destroying the watch (also from inside `back`) ends it without a call.
class NodeAgentReturnWatch final {
 public:
  NodeAgentReturnWatch(connection::NodeAgentConnector& connector, std::function<void()> back);
  ~NodeAgentReturnWatch();
  NodeAgentReturnWatch(const NodeAgentReturnWatch&) = delete;
  NodeAgentReturnWatch& operator=(const NodeAgentReturnWatch&) = delete;

 private:
  std::shared_ptr<std::function<void()>> back_;
  async::Subscription subscription_;
};

}  // namespace core::services
