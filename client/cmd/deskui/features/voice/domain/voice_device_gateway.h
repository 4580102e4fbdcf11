#pragma once

// The calls of the voice devices to the node agent's audio router.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "features/voice/domain/audio_router_records.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace features::voice {

class VoiceDeviceGateway {
 public:
  virtual ~VoiceDeviceGateway() = default;
  // From the first event (after sequence 0). Throws at once while the connector has no channel.
  virtual core::async::Stream<AudioRouterDeviceEvent> watch(const core::connection::StreamKey& key) = 0;
  virtual QCoro::Task<ReportRemoteAudioRouterTopologyResponse> reportTopology(
      ReportRemoteAudioRouterTopologyRequest request) = 0;
  virtual QCoro::Task<GetAudioRouterDeviceSettingsResponse> update(UpdateAudioRouterDeviceSettingsRequest request) = 0;
};

[[nodiscard]] std::shared_ptr<VoiceDeviceGateway> makeVoiceDeviceGrpcGateway();

}  // namespace features::voice
