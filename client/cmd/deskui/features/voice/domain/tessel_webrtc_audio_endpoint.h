#pragma once

// The audio endpoint over the WebRTC platform: one microphone track with echo cancellation, noise
// suppression and gain control at 48 kHz mono, the answer to the node agent's offer, the local ICE
// candidates with one end marker, and the evidence of what was really negotiated. It also keeps the
// device topology, whose generations come from one counter for the whole process.

#include "features/voice/domain/audio_endpoint.h"
#include "features/voice/domain/webrtc_platform.h"

#include <memory>

namespace features::voice {

class TesselWebRtcAudioEndpoint final : public AudioEndpoint {
 public:
  TesselWebRtcAudioEndpoint();
  ~TesselWebRtcAudioEndpoint() override;
  TesselWebRtcAudioEndpoint(const TesselWebRtcAudioEndpoint&) = delete;
  TesselWebRtcAudioEndpoint& operator=(const TesselWebRtcAudioEndpoint&) = delete;

  QCoro::Task<AudioEndpointConnection> open(AudioEndpointOpenRequest request,
                                            AudioEndpointCallbacks callbacks) override;
  QCoro::Task<void> addRemoteCandidate(AudioEndpointIceCandidate candidate) override;
  QCoro::Task<void> selectAudioOutput(QString deviceId) override;
  QCoro::Task<std::vector<AudioEndpointDevice>> enumerateDevices() override;
  QCoro::Task<AudioEndpointTopology> observeTopology() override;
  [[nodiscard]] core::async::Stream<AudioEndpointTopology> topologyChanges() const override;
  QCoro::Task<void> close() override;
  QCoro::Task<void> dispose() override;

  // The process-wide counter behind every topology generation (tests only).
  static void setTopologyGenerationCounterForTesting(qint64 value);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The processing evidence of capture settings and an SDP.
[[nodiscard]] AudioEndpointProcessingEvidence audioProcessingEvidence(const QVariantMap& captureSettings,
                                                                      const QString& sdp);

}  // namespace features::voice
