#pragma once

// The connection state as providers: the full state behind a notifier with the retry action,
// the bare status as a stream, and two yes/no answers that pages use to gate their calls.

#include "core/connection/node_agent_connection_state.h"
#include "core/connection/node_agent_connector.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace core::connection {

// The connector behind the providers: the process-wide one unless a scope or a test overrides it.
extern const core::state::Provider<NodeAgentConnector*> nodeAgentConnectorProvider;

class ConnectionNotifier final : public core::state::Notifier<NodeAgentConnectionState> {
 public:
  // Starts from the connector's current state and follows every state it publishes.
  NodeAgentConnectionState build() override;
  // The status bar's retry: the connector's reconnect and its answer.
  QCoro::Task<bool> reconnect();

 private:
  NodeAgentConnector* connector_ = nullptr;
};

extern const core::state::NotifierProvider<ConnectionNotifier> connectionNotifierProvider;

// How often the node agent came back (see NodeAgentConnector::returns): a watch whose row ended, or
// that waits to reopen, listens here to start again at once, and a page that read something from
// the old node agent reads it again.
class NodeAgentReturnsNotifier final : public core::state::Notifier<std::uint64_t> {
 public:
  std::uint64_t build() override;
};

extern const core::state::NotifierProvider<NodeAgentReturnsNotifier> nodeAgentReturnsProvider;

// The node agent process App follows (NodeAgentConnector::nodeAgentInstance): 0 while none is known for
// certain. What a node agent raised carries the number it had; it stands only while they agree.
class NodeAgentInstanceNotifier final : public core::state::Notifier<std::uint64_t> {
 public:
  std::uint64_t build() override;
};

extern const core::state::NotifierProvider<NodeAgentInstanceNotifier> nodeAgentInstanceProvider;

// Runs `onReturn` on each return of the node agent while the build of `ref` is current.
void followNodeAgentReturns(core::state::Ref& ref, std::function<void()> onReturn);

// For a build that reads the account: waits while the return of another node agent's process is
// held (that process has yet to say who is signed in on it) until it is told, or the build ends.
// Answers whether the build goes on: still current and, session-scoped, still signed in.
[[nodiscard]] QCoro::Task<bool> untilTheAccountIsTold(core::state::Ref& ref);

// The node agent's returns as a stream: of the ref's scope while its build is current, or of a
// container for as long as a listener listens (a widget's watch).
[[nodiscard]] core::async::Stream<std::uint64_t> nodeAgentReturnStream(core::state::Ref& ref);
[[nodiscard]] core::async::Stream<std::uint64_t> nodeAgentReturnStream(core::state::ProviderContainer& container);

// No value until the first status change after the first read.
extern const core::state::StreamProvider<NodeAgentConnectionStatus> connectionStatusProvider;

// The latest streamed status when there is one, else the connector's current status.
extern const core::state::Provider<bool> isConnectedProvider;

// Whether a channel existed at the first read; it keeps that answer until invalidated.
extern const core::state::Provider<bool> isChannelAvailableProvider;

}  // namespace core::connection
