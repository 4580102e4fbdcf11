/*
 * Supplies node agent diagnostics through two gateways: one checks health and adds runtime facts,
 * the other requests a diagnostic bundle. The check asks the connector first and calls for system
 * info only when the result is healthy and a channel exists, so an unhealthy node agent costs no
 * second call. failureMessageKey turns protocol error codes into text keys. Each gateway has two
 * factories, one taking the services to use and one passing the singletons to it.
 */
#include "features/settings/data/node_agent_diagnostics_gateways.h"

#include "core/connection/node_agent_connector.h"
#include "core/services/system_info_grpc_service.h"
#include "vantrel/client/common/error.pb.h"

namespace features::settings {

namespace {

using core::connection::NodeAgentConnector;
using core::services::SystemInfoGrpcService;

class ConnectorNodeAgentDiagnosticsGateway final : public NodeAgentDiagnosticsGateway {
 public:
  ConnectorNodeAgentDiagnosticsGateway(NodeAgentConnector& connector, SystemInfoGrpcService& systemInfo)
      : connector_(&connector), systemInfo_(&systemInfo) {}

  QCoro::Task<NodeAgentDiagnosticSnapshot> check() override {
    // Not inside the try below: an exception from the health check itself reaches the caller.
    const NodeAgentDiagnosticSnapshot health = co_await connector_->checkHealth();
    if (!health.isHealthy() || !connector_->hasChannel()) {
      co_return health;
    }
    // Declared outside the try so that a failed call leaves it empty; the return then gives the
    // health result unchanged instead of merging facts into it.
    std::optional<core::services::SystemInfo> info;
    try {
      info = co_await systemInfo_->getSystemInfo();
    } catch (...) {
      // Healthy without runtime facts: the page shows them as unavailable.
    }
    co_return info ? withSystemInfo(health, *info) : health;
  }

 private:
  // Both pointers are borrowed, and check() reads them after its first co_await, so the services
  // and this gateway must stay alive until the task has finished.
  NodeAgentConnector* connector_;
  SystemInfoGrpcService* systemInfo_;
};

class GrpcNodeAgentDiagnosticBundleGateway final : public NodeAgentDiagnosticBundleGateway {
 public:
  explicit GrpcNodeAgentDiagnosticBundleGateway(SystemInfoGrpcService& systemInfo) : systemInfo_(&systemInfo) {}
  QCoro::Task<DiagnosticBundle> generate(bool includeKnowledge, bool includeTasks) override {
    return systemInfo_->generateDiagnosticBundle(includeKnowledge, includeTasks);
  }

 private:
  SystemInfoGrpcService* systemInfo_;
};

}  // namespace

// The error codes are the protocol's, so their guidance is chosen beside the calls.
QString failureMessageKey(int errorCode) {
  // Takes a plain int, so a number the protocol enum does not name is accepted and gets the
  // internal text, like every code not listed. Codes that share a text are grouped: a failed
  // authentication and a denied permission both give the authorization key.
  switch (errorCode) {
    case vantrel::client::common::ERROR_CODE_CONNECTION_TIMEOUT:
      return QStringLiteral("settings.diagnostics.failure.timeout");
    case vantrel::client::common::ERROR_CODE_AUTHENTICATION_FAILED:
    case vantrel::client::common::ERROR_CODE_PERMISSION_DENIED:
      return QStringLiteral("settings.diagnostics.failure.authorization");
    case vantrel::client::common::ERROR_CODE_RESOURCE_EXHAUSTED:
      return QStringLiteral("settings.diagnostics.failure.resource_exhausted");
    case vantrel::client::common::ERROR_CODE_CONNECTION_FAILED:
    case vantrel::client::common::ERROR_CODE_NETWORK_ERROR:
    case vantrel::client::common::ERROR_CODE_SERVICE_UNAVAILABLE:
      return QStringLiteral("settings.diagnostics.failure.unavailable");
    default:
      return QStringLiteral("settings.diagnostics.failure.internal");
  }
}

std::shared_ptr<NodeAgentDiagnosticsGateway> makeConnectorNodeAgentDiagnosticsGateway(NodeAgentConnector& connector,
                                                                                     SystemInfoGrpcService& systemInfo) {
  return std::make_shared<ConnectorNodeAgentDiagnosticsGateway>(connector, systemInfo);
}

std::shared_ptr<NodeAgentDiagnosticsGateway> makeConnectorNodeAgentDiagnosticsGateway() {
  return makeConnectorNodeAgentDiagnosticsGateway(NodeAgentConnector::instance(), SystemInfoGrpcService::instance());
}

std::shared_ptr<NodeAgentDiagnosticBundleGateway> makeGrpcNodeAgentDiagnosticBundleGateway(
    SystemInfoGrpcService& systemInfo) {
  return std::make_shared<GrpcNodeAgentDiagnosticBundleGateway>(systemInfo);
}

std::shared_ptr<NodeAgentDiagnosticBundleGateway> makeGrpcNodeAgentDiagnosticBundleGateway() {
  return makeGrpcNodeAgentDiagnosticBundleGateway(SystemInfoGrpcService::instance());
}

}  // namespace features::settings
