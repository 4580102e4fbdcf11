#pragma once

// The hardware monitoring service that every local plugin worker serves, on that plugin's
// channel with its worker-type header, and the providers of the six plugins whose instance tabs
// show the monitor card: none while the plugin has no channel.

#include "core/state/state.h"
#include "features/plugins/domain/hardware_metrics.h"
#include "features/plugins/domain/plugin_models.h"

#include <memory>

namespace core::connection {
class LocalPluginClient;
}

namespace features::plugin_manager {

class HardwareMonitoringServiceClient final : public HardwareMonitoringClient {
 public:
  explicit HardwareMonitoringServiceClient(std::shared_ptr<const core::connection::LocalPluginClient> client)
      : client_(std::move(client)) {}
  // No call options of its own: the worker-type header of the client and no deadline.
  [[nodiscard]] core::async::Stream<HardwareMetrics> watchHardwareMetrics(const core::connection::StreamKey& key,
                                                                          int intervalMs, bool includeGpu) override;

 private:
  std::shared_ptr<const core::connection::LocalPluginClient> client_;
};

using HardwareMonitoringClientPtr = std::shared_ptr<HardwareMonitoringClient>;

extern const core::state::Provider<HardwareMonitoringClientPtr> asrHardwareMonitoringClientProvider;
extern const core::state::Provider<HardwareMonitoringClientPtr> ttsHardwareMonitoringClientProvider;
extern const core::state::Provider<HardwareMonitoringClientPtr> textEmbeddingHardwareMonitoringClientProvider;
extern const core::state::Provider<HardwareMonitoringClientPtr> imageEmbeddingHardwareMonitoringClientProvider;
extern const core::state::Provider<HardwareMonitoringClientPtr> translationHardwareMonitoringClientProvider;
extern const core::state::Provider<HardwareMonitoringClientPtr> rerankHardwareMonitoringClientProvider;

// The provider of a worker type's monitor, or null for a plugin without one.
[[nodiscard]] const core::state::Provider<HardwareMonitoringClientPtr>* hardwareMonitoringClientProviderFor(
    WorkerType workerType);

}  // namespace features::plugin_manager
