/*
 * Declares the gRPC implementation of the VoiceSessionGateway interface, together with the
 * deadline that each operation passes to the call helpers of its SpeechGrpcService base. Callers
 * work with domain records only; protobuf types stay in the implementation.
 */
#pragma once

#include "features/voice/data/speech_grpc_service.h"
#include "features/voice/domain/voice_session_gateway.h"

namespace features::voice {

// Whole seconds. The deadline reaches the agent in milliseconds, so an answer's 15 is seen there
// as about 15000.
inline constexpr int kVoiceCapabilitiesDeadlineSeconds = 5;
inline constexpr int kVoiceCreateDeadlineSeconds = 15;
inline constexpr int kVoiceAnswerDeadlineSeconds = 15;
inline constexpr int kVoiceCandidateDeadlineSeconds = 10;
inline constexpr int kVoiceReportDeadlineSeconds = 15;
inline constexpr int kVoiceControlDeadlineSeconds = 10;
inline constexpr int kVoiceCloseDeadlineSeconds = 10;
// 24 hours (24 × 3600). The deadline covers the stream's whole life rather than the wait for one
// event, so a short value like those above would cut off a running watch.
inline constexpr int kVoiceWatchDeadlineSeconds = 86400;

// The realtime session and endpoint services of the node agent.
class VoiceSessionGrpcGateway final : public SpeechGrpcService, public VoiceSessionGateway {
 public:
  explicit VoiceSessionGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<GetVoiceRealtimeCapabilitiesResponse> getCapabilities() override;
  QCoro::Task<CreateVoiceRealtimeSessionResponse> create(CreateVoiceRealtimeSessionRequest request) override;
  // held must be the snapshot that the answer belongs to, because its id, generation and revision
  // go out with the request.
  QCoro::Task<VoiceRealtimeSessionSnapshot> submitAnswer(QString negotiationGeneration, QString requestId,
                                                         QString answerSdp, VoiceRealtimeSessionSnapshot held) override;
  QCoro::Task<VoiceRealtimeSessionSnapshot> addCandidate(AddVoiceRealtimeRemoteIceCandidateRequest request) override;
  QCoro::Task<VoiceRealtimeSessionSnapshot> reportEndpoint(ReportVoiceRealtimeEndpointRequest request) override;
  QCoro::Task<VoiceRealtimeSessionSnapshot> control(ControlVoiceRealtimeSessionRequest request) override;
  QCoro::Task<VoiceRealtimeSessionSnapshot> close(CloseVoiceRealtimeSessionRequest request) override;
  core::async::Stream<VoiceRealtimeSessionEvent> watch(WatchVoiceRealtimeSessionRequest request) override;
};

}  // namespace features::voice
