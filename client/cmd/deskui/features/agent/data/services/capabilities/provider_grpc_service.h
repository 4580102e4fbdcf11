#pragma once

// The one gateway to the node agent's provider-and-model service. Every call first checks that
// the connector has a channel ("gRPC service unavailable" otherwise) and takes its stub from the
// connector's current channel.

#include "core/log/log.h"
#include "features/agent/data/services/capabilities/capability_grpc_service.h"
#include "features/agent/domain/capabilities/provider_gateway.h"

namespace features::agent {

class ProviderGrpcService final : public CapabilityGrpcService, public ProviderGateway {
 public:
  explicit ProviderGrpcService(core::connection::NodeAgentConnector& connector);

  // The gateway of the running client, on the process-wide connector.
  [[nodiscard]] static ProviderGrpcService& instance();

  QCoro::Task<QList<ProviderDetail>> listProviders(std::optional<ProviderCapability> capabilityFilter = {}) override;
  QCoro::Task<ProviderMutationResult> addProvider(ProviderAddition addition) override;
  QCoro::Task<ProviderMutationResult> updateProvider(ProviderUpdate update) override;
  QCoro::Task<void> removeProvider(QString providerId) override;
  QCoro::Task<ProviderValidationReport> testProvider(QString providerId) override;
  QCoro::Task<QList<ProviderPreset>> listPresets() override;
  QCoro::Task<QList<ProviderKeyGroup>> listKeyGroups() override;

  QCoro::Task<std::map<ProviderCapability, QString>> getAllDefaultModels() override;
  QCoro::Task<void> setDefaultModel(ProviderCapability capability, QString providerId) override;
  QCoro::Task<QList<UnifiedModelEntry>> listUnifiedModels(WorkerType workerType = WorkerType::unspecified) override;
  QCoro::Task<QList<RuntimeModelEntry>> listRuntimeModels(int backendType, QString apiEndpoint = {}) override;
  // Refresh: RefreshProviderModelCatalog (12 s, forcing as asked); otherwise
  // ListProviderModelCatalog with unavailable models included (4 s).
  ProviderCatalogRequest requestModelCatalog(QString providerId, bool refresh) override;
  ProviderCatalogRequest catalogRequest(QString providerId, bool refresh, bool forceRefresh);

 private:
  core::log::TaggedLogger log_;
};

// The runtime models of one provider backend for pickers; never fails: any failure gives an
// empty list and one line on the debug console.
class RuntimeModelService final {
 public:
  explicit RuntimeModelService(ProviderGateway& gateway) : gateway_(&gateway) {}
  // Over ProviderGrpcService::instance().
  [[nodiscard]] static RuntimeModelService& instance();

  QCoro::Task<QList<RuntimeModel>> fetchForBackend(int backendType);

 private:
  QCoro::Task<QList<RuntimeModel>> fromNodeAgent(int backendType);

  ProviderGateway* gateway_;
};

}  // namespace features::agent
