#pragma once

// How the environment state holders and the installation flow reach the node agent's
// environment services. Each load answers the node agent's report (its errorMessage says what
// the node agent could not tell) or throws: the state error without a channel, the transport
// error when the call failed. The state holders turn a throw into a model with the failure text.

#include "core/async/stream.h"
#include "core/state/state.h"
#include "features/environment/domain/environment_models.h"
#include "features/environment/domain/gpu_environment.h"
#include "features/environment/domain/software_info.h"
#include "features/environment/domain/software_install.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

namespace features::environment {

class HardwareEnvironmentGateway {
 public:
  virtual ~HardwareEnvironmentGateway() = default;
  // Whether the connector holds a channel now; without one nothing is asked.
  [[nodiscard]] virtual bool channelAvailable() const = 0;
  virtual QCoro::Task<OsInfo> loadOs() = 0;
  virtual QCoro::Task<CpuInfo> loadCpu() = 0;
  virtual QCoro::Task<MemoryInfo> loadMemory() = 0;
  virtual QCoro::Task<DiskInfo> loadDisk() = 0;
  virtual QCoro::Task<GpuEnvironment> loadGpu() = 0;
};

class SoftwareEnvironmentGateway {
 public:
  virtual ~SoftwareEnvironmentGateway() = default;
  [[nodiscard]] virtual bool channelAvailable() const = 0;
  // State ready, or failed with the node agent's error message (its items still listed).
  virtual QCoro::Task<SoftwareInfo> getSoftwareEnvironment() = 0;
  virtual QCoro::Task<SoftwareInstallPlan> getSoftwareInstallPlan(QStringList componentIds) = 0;
  virtual QCoro::Task<SoftwareRegistryCheck> checkSoftwareRegistry(QList<SoftwareRegistryType> types,
                                                                   bool useMirror) = 0;
  virtual QCoro::Task<SoftwareRegistrySaveResult> saveSoftwareRegistryConfig(
      QList<SoftwareRegistryEndpoint> endpoints) = 0;
  // The events in order, then the end; a transport failure (also the deadline of the whole
  // stream) arrives as an error. Cancelling the subscription cancels the call.
  [[nodiscard]] virtual core::async::Stream<SoftwareInstallEvent> installSoftware(
      QStringList componentIds, QList<SoftwareRegistryEndpoint> registryOverrides) = 0;
};

// The node agent's software service on the connector of the scope (defined by the data layer);
// tests override it.
extern const core::state::Provider<std::shared_ptr<SoftwareEnvironmentGateway>> softwareEnvironmentGatewayProvider;

}  // namespace features::environment
