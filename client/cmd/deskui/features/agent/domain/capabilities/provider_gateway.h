#pragma once

// The node agent's providers and models as the client reaches them. Every operation asks the
// node agent again; nothing is cached. Failures are raised: a state error without a channel,
// the public failures of a transport or business failure.

#include "core/state/state.h"
#include "features/agent/domain/capabilities/provider_catalog.h"
#include "features/agent/domain/capabilities/provider_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace features::agent {

// An API key is sent once and never kept: the gateway wipes its request copy after the call.
struct ProviderAddition final {
  QString name;
  QString presetId;
  int backendType = 0;  // a number without a backend is sent as unspecified
  QList<ProviderCapability> capabilities;
  QString modelName;
  std::optional<QString> alias;
  std::optional<QString> apiEndpoint;
  std::optional<QString> apiKey;
  std::optional<QString> credentialId;
  std::optional<QString> keyGroupId;
  std::optional<ModelToolCapabilityFacts> manualToolCapabilityOverride;
  std::optional<QString> serviceRegion;
};

// Fields left out keep the stored value. An empty key keeps the stored key; the tool override
// travels only together with the capabilities; the key group never changes on update.
struct ProviderUpdate final {
  QString providerId;
  std::optional<QString> name;
  std::optional<QString> alias;
  std::optional<QList<ProviderCapability>> capabilities;
  std::optional<QString> modelName;
  std::optional<QString> apiEndpoint;
  std::optional<QString> apiKey;
  std::optional<QString> serviceRegion;
  std::optional<QString> credentialId;
  std::optional<bool> isActive;
  std::optional<ModelToolCapabilityFacts> manualToolCapabilityOverride;
};

class ProviderGateway {
 public:
  virtual ~ProviderGateway() = default;

  // In the node agent's order; no filter lists every provider.
  virtual QCoro::Task<QList<ProviderDetail>> listProviders(std::optional<ProviderCapability> capabilityFilter = {}) = 0;
  virtual QCoro::Task<ProviderMutationResult> addProvider(ProviderAddition addition) = 0;
  virtual QCoro::Task<ProviderMutationResult> updateProvider(ProviderUpdate update) = 0;
  virtual QCoro::Task<void> removeProvider(QString providerId) = 0;
  virtual QCoro::Task<ProviderValidationReport> testProvider(QString providerId) = 0;
  virtual QCoro::Task<QList<ProviderPreset>> listPresets() = 0;
  virtual QCoro::Task<QList<ProviderKeyGroup>> listKeyGroups() = 0;

  // The default provider per capability; translation is never a key.
  virtual QCoro::Task<std::map<ProviderCapability, QString>> getAllDefaultModels() = 0;
  virtual QCoro::Task<void> setDefaultModel(ProviderCapability capability, QString providerId) = 0;
  virtual QCoro::Task<QList<UnifiedModelEntry>> listUnifiedModels(WorkerType workerType = WorkerType::unspecified) = 0;
  // 8 s deadline.
  virtual QCoro::Task<QList<RuntimeModelEntry>> listRuntimeModels(int backendType, QString apiEndpoint = {}) = 0;
  // With refresh the node agent fetches again (forcing it); without, it answers what it holds.
  virtual ProviderCatalogRequest requestModelCatalog(QString providerId, bool refresh) = 0;
};

// The process-wide provider gateway; defined by the capability data library.
[[nodiscard]] ProviderGateway* processProviderGateway();

extern const core::state::Provider<ProviderGateway*> providerGatewayProvider;

}  // namespace features::agent
