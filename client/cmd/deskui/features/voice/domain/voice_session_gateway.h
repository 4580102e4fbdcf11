#pragma once

// The calls of a realtime voice session to the node agent. Transport failures arrive as public
// failures; answers that carry an error are returned as they are, for the session's checks.

#include "core/async/stream.h"
#include "features/voice/domain/voice_realtime_records.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace features::voice {

class VoiceSessionGateway {
 public:
  virtual ~VoiceSessionGateway() = default;
  virtual QCoro::Task<GetVoiceRealtimeCapabilitiesResponse> getCapabilities() = 0;
  virtual QCoro::Task<CreateVoiceRealtimeSessionResponse> create(CreateVoiceRealtimeSessionRequest request) = 0;
  // Builds the answer's description (with the SHA-256 of exactly the SDP sent) for the held snapshot.
  virtual QCoro::Task<VoiceRealtimeSessionSnapshot> submitAnswer(QString negotiationGeneration, QString requestId,
                                                                 QString answerSdp,
                                                                 VoiceRealtimeSessionSnapshot held) = 0;
  virtual QCoro::Task<VoiceRealtimeSessionSnapshot> addCandidate(AddVoiceRealtimeRemoteIceCandidateRequest request) = 0;
  virtual QCoro::Task<VoiceRealtimeSessionSnapshot> reportEndpoint(ReportVoiceRealtimeEndpointRequest request) = 0;
  virtual QCoro::Task<VoiceRealtimeSessionSnapshot> control(ControlVoiceRealtimeSessionRequest request) = 0;
  virtual QCoro::Task<VoiceRealtimeSessionSnapshot> close(CloseVoiceRealtimeSessionRequest request) = 0;
  // Throws at once (no stream) while the connector has no channel.
  virtual core::async::Stream<VoiceRealtimeSessionEvent> watch(WatchVoiceRealtimeSessionRequest request) = 0;
};

// The gRPC implementation, on the process-wide connector.
[[nodiscard]] std::shared_ptr<VoiceSessionGateway> makeVoiceSessionGrpcGateway();

}  // namespace features::voice
