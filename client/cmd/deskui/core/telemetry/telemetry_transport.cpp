/*
 * Carries the reporter's batches to the node agent and tells the process-wide reporter when the
 * connection or the signed-in session changes. A batch passes through one shared routing transport
 * to the transport of the connector attached last. Attaching also follows that connector's state,
 * so that a halted reporter starts again when the node agent is back. The session is followed
 * separately, through a subscription the caller keeps.
 */
#include "core/telemetry/telemetry_transport.h"

#include "core/connection/node_agent_connector.h"
#include "core/persistence/preferences_store.h"
#include "core/state/session.h"

namespace core::telemetry {
namespace {

constexpr connection::UnaryMethod<pb::SubmitTelemetryBatchRequest, pb::SubmitTelemetryBatchResponse> kSubmit{
    kSubmitTelemetryBatchPath};

}  // namespace

NodeAgentTelemetryTransport::NodeAgentTelemetryTransport(connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("NodeAgentTelemetryTransport"), connector) {}

QCoro::Task<pb::SubmitTelemetryBatchResponse> NodeAgentTelemetryTransport::submit(
    pb::SubmitTelemetryBatchRequest request) {
  const connection::RpcStub stub = client();
  const auto result = co_await stub.unary(kSubmit, std::move(request), createCallOptions(kDeadline));
  if (!result.ok()) {
    const auto code = result.code();
    // These two codes become the transport's own exception; every other failure goes through the
    // shared gRPC error mapping.
    if (code == grpc::StatusCode::FAILED_PRECONDITION || code == grpc::StatusCode::UNAVAILABLE) {
      throw TelemetryTransportException("node_agent_not_ready");
    }
    throw handleGrpcError(result.status);
  }
  co_return result.response;
}

const std::shared_ptr<RoutingTelemetryTransport>& RoutingTelemetryTransport::shared() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static const auto* transport = new std::shared_ptr<RoutingTelemetryTransport>(
      std::make_shared<RoutingTelemetryTransport>());
  return *transport;
}

// Replaces the target for later batches; one already being sent keeps the transport it began with.
void RoutingTelemetryTransport::attach(connection::NodeAgentConnector& connector) {
  target_ = std::make_shared<NodeAgentTelemetryTransport>(connector);
}

QCoro::Task<pb::SubmitTelemetryBatchResponse> RoutingTelemetryTransport::submit(
    pb::SubmitTelemetryBatchRequest request) {
  // Without an earlier attach the first batch picks the process-wide connector, and later ones
  // keep using it.
  if (!target_) {
    attach(connection::NodeAgentConnector::instance());
  }
  // Held by this call: a later attach must not end the transport under it.
  const auto target = target_;
  co_return co_await target->submit(std::move(request));
}

std::unique_ptr<TelemetryReporter> TelemetryReporter::production(persistence::PreferencesStore& store) {
  return std::make_unique<TelemetryReporter>(store, RoutingTelemetryTransport::shared());
}

TelemetryReporter& TelemetryReporter::instance() {
  // release() gives up ownership on purpose: no destructor runs at exit.
  static auto* reporter = production(persistence::PreferencesStore::shared()).release();
  return *reporter;
}

void attachTelemetryConnector(connection::NodeAgentConnector& connector) {
  RoutingTelemetryTransport::shared()->attach(connector);
  // The connector lives until the process ends. The node agent is back when it returns and when the
  // connection comes up (the first connect too), not at each state a heartbeat repeats.
  struct Follow {
    async::Subscription returns;
    async::Subscription states;
    bool connected = false;
  };
  static auto* follow = new Follow();
  // Starts from the present state, so a repeated "connected" is not taken for a return. From
  // connected, the statuses connected, disconnected, connected cause one call, at the last.
  follow->connected = connector.state().status == connection::NodeAgentConnectionStatus::connected;
  follow->returns =
      connector.returnStream().listen([](std::uint64_t) { TelemetryReporter::instance().nodeAgentReturned(); });
  follow->states = connector.connectionStatusStream().listen([](connection::NodeAgentConnectionStatus status) {
    const bool connected = status == connection::NodeAgentConnectionStatus::connected;
    if (connected && !follow->connected) TelemetryReporter::instance().nodeAgentReturned();
    follow->connected = connected;
  });
}

namespace {

// Only the generation identifies a session to the reporter; no scope means signed out.
std::optional<quint64> generationOf(const std::optional<state::SessionScope>& scope) {
  if (!scope) return std::nullopt;
  return scope->generation;
}

}  // namespace

// The listener keeps a reference, so the subscription must end before the reporter does. Firing at
// once hands over a session that was already signed in; otherwise its events would count as being
// of no session.
state::ProviderSubscription followSession(TelemetryReporter& reporter, state::ProviderContainer& scope) {
  return scope.listen(
      state::sessionScopeProvider,
      [&reporter](const std::optional<state::SessionScope>& session) { reporter.sessionChanged(generationOf(session)); },
      {.fireImmediately = true});
}

state::ProviderSubscription followTelemetrySession(state::ProviderContainer& scope) {
  return scope.listen(
      state::sessionScopeProvider,
      [](const std::optional<state::SessionScope>& session) {
        // Looked up at each change. As the listener fires at once, following already creates the
        // reporter, so the shared preferences must be open by then.
        TelemetryReporter::instance().sessionChanged(generationOf(session));
      },
      {.fireImmediately = true});
}

QCoro::Task<> visitRoute(pb::TelemetryRouteId routeId) { return TelemetryReporter::instance().visitRoute(routeId); }

}  // namespace core::telemetry
