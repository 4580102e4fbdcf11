#pragma once

// Reads the execution-route receipts of one run page by page, then verifies each before any is
// shown. The stub of every page is taken on the connector's current channel.

#include "core/services/base_grpc_service.h"
#include "features/agent/domain/gateways/execution_route_gateway.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace features::agent {

class ExecutionRouteGrpcGateway final : public core::services::BaseGrpcService, public ExecutionRouteGateway {
 public:
  static constexpr std::chrono::seconds kPageDeadline{15};
  static constexpr std::uint32_t kPageSize = 100;

  explicit ExecutionRouteGrpcGateway(core::connection::NodeAgentConnector& connector);
  // The gateway on the process-wide connector, created on first use.
  [[nodiscard]] static ExecutionRouteGrpcGateway& instance();

  QCoro::Task<QList<ExecutionRouteReceiptView>> listForRun(ExecutionRouteAuthority authority) override;

 private:
  QCoro::Task<QList<ExecutionRouteReceiptView>> readAndVerify(ExecutionRouteAuthority authority);
};

// The failure code of a transport status of the listing.
[[nodiscard]] ExecutionRouteFailureCode routeFailureCodeOf(int grpcStatusCode);

}  // namespace features::agent
