#include "core/connection/connection_providers.h"

#include <memory>

namespace core::connection {

NodeAgentConnectionState ConnectionNotifier::build() {
  connector_ = ref().watch(nodeAgentConnectorProvider);
  // Disposal callbacks also run when the notifier is rebuilt, so an earlier subscription never
  // outlives the build that made it.
  auto subscription = std::make_shared<core::async::Subscription>(
      connector_->connectionStateStream().listen([this](const NodeAgentConnectionState& s) { setState(s); }));
  ref().onDispose([subscription] { subscription->cancel(); });
  return connector_->state();
}

QCoro::Task<bool> ConnectionNotifier::reconnect() {
  auto* connector = connector_ != nullptr ? connector_ : &NodeAgentConnector::instance();
  co_return co_await connector->reconnect();
}

}  // namespace core::connection
