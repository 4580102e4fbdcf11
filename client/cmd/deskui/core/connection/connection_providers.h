#pragma once

// The connection state as providers: the full state behind a notifier with the retry action,
// the bare status as a stream, and two yes/no answers that pages use to gate their calls.

#include "core/connection/node_agent_connection_state.h"
#include "core/connection/node_agent_connector.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>

namespace core::connection {

// The connector behind the providers: the process-wide one unless a scope or a test overrides it.
inline const core::state::Provider<NodeAgentConnector*> nodeAgentConnectorProvider(
    [](core::state::Ref&) { return &NodeAgentConnector::instance(); }, {.name = "nodeAgentConnectorProvider"});

class ConnectionNotifier final : public core::state::Notifier<NodeAgentConnectionState> {
 public:
  // Starts from the connector's current state and follows every state it publishes.
  NodeAgentConnectionState build() override;
  // The status bar's retry: the connector's reconnect and its answer.
  QCoro::Task<bool> reconnect();

 private:
  NodeAgentConnector* connector_ = nullptr;
};

inline const core::state::NotifierProvider<ConnectionNotifier> connectionNotifierProvider(
    {.name = "connectionNotifierProvider"});

// No value until the first status change after the first read.
inline const core::state::StreamProvider<NodeAgentConnectionStatus> connectionStatusProvider(
    [](core::state::Ref& ref) { return ref.watch(nodeAgentConnectorProvider)->connectionStatusStream(); },
    {.name = "connectionStatusProvider"});

// The latest streamed status when there is one, else the connector's current status.
inline const core::state::Provider<bool> isConnectedProvider(
    [](core::state::Ref& ref) {
      const auto status = ref.watch(connectionStatusProvider);
      if (status.hasValue() && !status.hasError()) {
        return status.requireValue() == NodeAgentConnectionStatus::connected;
      }
      return ref.watch(nodeAgentConnectorProvider)->state().status == NodeAgentConnectionStatus::connected;
    },
    {.name = "isConnectedProvider"});

// Whether a channel existed at the first read; it keeps that answer until invalidated.
inline const core::state::Provider<bool> isChannelAvailableProvider(
    [](core::state::Ref& ref) { return ref.watch(nodeAgentConnectorProvider)->hasChannel(); },
    {.name = "isChannelAvailableProvider"});

}  // namespace core::connection
