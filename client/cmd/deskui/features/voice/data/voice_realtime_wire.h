/*
 * Declares the stateless conversions between the realtime voice protobuf messages and the domain
 * records. A received message becomes a record through the functions ending in Of; a record to be
 * sent becomes a message through toProto, whose overload is chosen by the record's type. The
 * result is the whole effect of a call, hence nodiscard throughout.
 */
#pragma once

#include "features/voice/domain/voice_realtime_records.h"
#include "vantrel/facade/speech/voice_realtime.pb.h"

namespace features::voice::wire {

[[nodiscard]] VoiceRealtimeSessionSnapshot snapshotOf(const vantrel::facade::speech::VoiceRealtimeSessionSnapshot& s);
[[nodiscard]] VoiceRealtimeIceCandidate candidateOf(const vantrel::facade::speech::VoiceRealtimeIceCandidate& c);
[[nodiscard]] vantrel::facade::speech::VoiceRealtimeIceCandidate toProto(const VoiceRealtimeIceCandidate& c);
// A payload of unknown kind is no error: the event comes back with its sequence and an initial
// payload, which callers must expect.
[[nodiscard]] VoiceRealtimeSessionEvent eventOf(const vantrel::facade::speech::VoiceRealtimeSessionEvent& event);
[[nodiscard]] GetVoiceRealtimeCapabilitiesResponse capabilitiesResponseOf(
    const vantrel::facade::speech::GetVoiceRealtimeCapabilitiesResponse& response);
[[nodiscard]] CreateVoiceRealtimeSessionResponse createResponseOf(
    const vantrel::facade::speech::CreateVoiceRealtimeSessionResponse& response);

[[nodiscard]] vantrel::facade::speech::CreateVoiceRealtimeSessionRequest toProto(
    const CreateVoiceRealtimeSessionRequest& request);
[[nodiscard]] vantrel::facade::speech::AddVoiceRealtimeRemoteIceCandidateRequest toProto(
    const AddVoiceRealtimeRemoteIceCandidateRequest& request);
[[nodiscard]] vantrel::facade::speech::ControlVoiceRealtimeSessionRequest toProto(
    const ControlVoiceRealtimeSessionRequest& request);
[[nodiscard]] vantrel::facade::speech::CloseVoiceRealtimeSessionRequest toProto(
    const CloseVoiceRealtimeSessionRequest& request);
[[nodiscard]] vantrel::facade::speech::WatchVoiceRealtimeSessionRequest toProto(
    const WatchVoiceRealtimeSessionRequest& request);
[[nodiscard]] vantrel::facade::speech::ReportVoiceRealtimeEndpointRequest toProto(
    const ReportVoiceRealtimeEndpointRequest& request);
// Also used by the create request's overload, which embeds the result in its config.
[[nodiscard]] vantrel::facade::speech::VoiceRealtimeAudioProcessingRequest toProto(
    const VoiceRealtimeAudioProcessingRequest& request);

}  // namespace features::voice::wire
