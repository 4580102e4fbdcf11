#pragma once

#include "core/services/base_grpc_service.h"
#include "features/settings/domain/speech_routing_gateway.h"

namespace features::settings {

// The wrapper of the node agent's speech routing service: reading the policy.
class SpeechRoutingGrpcService final : public core::services::BaseGrpcService, public SpeechRoutingGateway {
 public:
  explicit SpeechRoutingGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static SpeechRoutingGrpcService& instance();

  // The default 30 s deadline; the stub follows the connector's current channel.
  QCoro::Task<SpeechRoutingPolicy> getPolicy() override;
};

}  // namespace features::settings
