#pragma once

// The reporter's way to the node agent: the telemetry proxy's one call on the connector's
// current channel, and the routing transport that production reporters send through.

#include "core/services/base_grpc_service.h"
#include "core/state/container.h"
#include "core/telemetry/telemetry_reporter.h"

#include <chrono>
#include <memory>

namespace core::connection {
class NodeAgentConnector;
}

namespace core::telemetry {

inline constexpr char kSubmitTelemetryBatchPath[] = "/vantrel.common.TelemetryProxyService/SubmitTelemetryBatch";

// A fresh intercepted stub on the connector's current channel for every batch. FAILED_PRECONDITION
// and UNAVAILABLE fail with TelemetryTransportException "node_agent_not_ready"; other statuses with
// the service base's public failure (logged, access events raised); a connector without a channel
// with its StateError, unchanged.
class NodeAgentTelemetryTransport final : public TelemetryTransport, public services::BaseGrpcService {
 public:
  static constexpr std::chrono::seconds kDeadline{20};

  explicit NodeAgentTelemetryTransport(connection::NodeAgentConnector& connector);
  QCoro::Task<pb::SubmitTelemetryBatchResponse> submit(pb::SubmitTelemetryBatchRequest request) override;
};

// Hands every batch to the node-agent transport of the attached connector, or of the process-wide
// connector while none is attached.
class RoutingTelemetryTransport final : public TelemetryTransport {
 public:
  // The one that TelemetryReporter::production sends through.
  [[nodiscard]] static const std::shared_ptr<RoutingTelemetryTransport>& shared();

  // Later batches go through connector; one already on the way finishes where it started.
  void attach(connection::NodeAgentConnector& connector);
  QCoro::Task<pb::SubmitTelemetryBatchResponse> submit(pb::SubmitTelemetryBatchRequest request) override;

 private:
  std::shared_ptr<NodeAgentTelemetryTransport> target_;
};

// Start-up calls this once the connector exists: the process-wide reporter's batches then use it,
// and its returns let a reporter that stopped sending send again.
void attachTelemetryConnector(connection::NodeAgentConnector& connector);

// The scope's session as `reporter` follows it (TelemetryReporter::sessionChanged), from now and
// while the subscription lives.
[[nodiscard]] state::ProviderSubscription followSession(TelemetryReporter& reporter, state::ProviderContainer& scope);
// The application's scope followed by the process-wide reporter.
[[nodiscard]] state::ProviderSubscription followTelemetrySession(state::ProviderContainer& scope);

// The router's route-visit recorder: visitRoute of the process-wide reporter.
QCoro::Task<> visitRoute(pb::TelemetryRouteId routeId);

}  // namespace core::telemetry
