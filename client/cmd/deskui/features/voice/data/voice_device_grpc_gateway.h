/*
 * Puts the audio router's device watch and its two single-answer calls behind the domain gateway,
 * over the connector given at construction; the watch yields a stream of events, the calls a task
 * that completes once.
 */
#pragma once

#include "features/voice/data/speech_grpc_service.h"
#include "features/voice/domain/voice_device_gateway.h"

namespace features::voice {

// 86400 s is 24 hours, sized for a long-lived stream.
inline constexpr int kAudioRouterWatchDeadlineSeconds = 86400;
inline constexpr int kAudioRouterCallDeadlineSeconds = 10;

class VoiceDeviceGrpcGateway final : public SpeechGrpcService, public VoiceDeviceGateway {
 public:
  explicit VoiceDeviceGrpcGateway(core::connection::NodeAgentConnector& connector);

  core::async::Stream<AudioRouterDeviceEvent> watch(const core::connection::StreamKey& key) override;
  QCoro::Task<ReportRemoteAudioRouterTopologyResponse> reportTopology(
      ReportRemoteAudioRouterTopologyRequest request) override;
  QCoro::Task<GetAudioRouterDeviceSettingsResponse> update(UpdateAudioRouterDeviceSettingsRequest request) override;
};

}  // namespace features::voice
