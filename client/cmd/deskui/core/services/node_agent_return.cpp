#include "core/services/node_agent_return.h"

#include "core/async/event_loop.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"

#include <QCoro/QCoroTask>
#include <grpcpp/support/status.h>

#include <utility>

namespace core::services {

bool lostNodeAgent(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const GrpcStatusError& e) {
    return e.code() == grpc::StatusCode::UNAVAILABLE;
  } catch (...) {
    return false;
  }
}

namespace {

void callOnce(const std::weak_ptr<std::function<void()>>& pending) {
  const auto back = pending.lock();
  if (!back || !*back) return;
  const auto call = std::exchange(*back, {});
  call();
}

// A connector still connected may not have noticed the loss yet: only the node agent's answer
// says it is back.
QCoro::Task<> callIfAnswering(connection::NodeAgentConnector& connector, std::weak_ptr<std::function<void()>> pending) {
  const auto health = co_await connector.checkHealth();
  if (health.isHealthy()) callOnce(pending);
}

}  // namespace

NodeAgentReturnWatch::NodeAgentReturnWatch(connection::NodeAgentConnector& connector, std::function<void()> back)
    : back_(std::make_shared<std::function<void()>>(std::move(back))) {
  std::weak_ptr<std::function<void()>> pending = back_;
  if (connector.state().status == connection::NodeAgentConnectionStatus::connected) {
    // Its answer comes in a later turn; a connector without a channel answers at once, unhealthy.
    auto task = callIfAnswering(connector, pending);
    (void)task;
  }
  subscription_ = connector.connectionStateStream().listen([pending](const connection::NodeAgentConnectionState& state) {
    if (state.status != connection::NodeAgentConnectionStatus::connected) return;
    // Later, so that the owner may end the watch from inside the call.
    async::post([pending] { callOnce(pending); });
  });
}

NodeAgentReturnWatch::~NodeAgentReturnWatch() { subscription_.cancel(); }

}  // namespace core::services
