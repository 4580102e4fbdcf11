/*
 * Converts the realtime voice messages between protobuf and the domain records, one field at a
 * time and without shared state. What arrives goes through the functions ending in Of, which
 * compose: eventOf and createResponseOf both build their session through snapshotOf. What is sent
 * goes through the toProto overloads, which nest in the same way. Incoming enum numbers pass
 * through enumOf with the generated validity check, while outgoing ones are plain casts, so each
 * domain enumerator must keep the number of its protobuf counterpart.
 */
#include "features/voice/data/voice_realtime_wire.h"

#include "features/voice/data/audio_router_wire.h"
#include "features/voice/data/speech_wire.h"
#include "protocol/common/wire.h"

namespace features::voice::wire {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace pb = vantrel::facade::speech;

// Authority and workspace are copied only when the message has them. Reading an absent protobuf
// submessage gives a default instance with empty strings and zeros, so without the has_ checks a
// session with no workspace would look like one bound to an empty project id.
VoiceRealtimeSessionSnapshot snapshotOf(const pb::VoiceRealtimeSessionSnapshot& s) {
  VoiceRealtimeSessionSnapshot out;
  out.error = errorOf(s);
  out.sessionId = fromStd(s.session_id());
  out.sessionGeneration = fromStd(s.session_generation());
  out.state = enumOf<VoiceRealtimeSessionState>(s.state(), pb::VoiceRealtimeSessionState_IsValid);
  out.purpose = enumOf<VoiceRealtimePurpose>(s.purpose(), pb::VoiceRealtimePurpose_IsValid);
  out.revision = s.revision();
  out.activeInputTurnId = fromStd(s.active_input_turn_id());
  out.activeOutputTurnId = fromStd(s.active_output_turn_id());
  out.runId = fromStd(s.run_id());
  out.assistantTurnState = enumOf<VoiceAssistantTurnState>(s.assistant_turn_state(), pb::VoiceAssistantTurnState_IsValid);
  if (s.has_authority()) {
    const auto& a = s.authority();
    // The values are matched by position: three ids in a row, then the settings revision before
    // the device generation. Swapping neighbours of one type still compiles, so a change to the
    // record's field order has to be repeated here.
    VoiceRealtimeAuthorityBinding authority{fromStd(a.user_id()), fromStd(a.node_id()), fromStd(a.space_id()),
                                            a.audio_device_settings_revision(), a.audio_device_generation(),
                                            std::nullopt};
    if (a.has_profile_authority()) {
      authority.profileAuthority = authorityOf(a.profile_authority());
    }
    out.authority = std::move(authority);
  }
  if (s.has_workspace()) {
    const auto& w = s.workspace();
    out.workspace = VoiceRealtimeWorkspaceBinding{fromStd(w.project_id()), fromStd(w.thread_id()),
                                                  fromStd(w.space_id()), w.binding_revision()};
  }
  // Made from the whole message, not from the fields copied above, so it does not depend on which
  // of them this function maps.
  out.encoded = encoded(s);
  return out;
}

// Filled by position, so the order here must follow the record's declaration. The end marker is no
// separate type: it is a candidate with endOfCandidates set, and it keeps its own revision.
VoiceRealtimeIceCandidate candidateOf(const pb::VoiceRealtimeIceCandidate& c) {
  return {fromStd(c.candidate()), fromStd(c.sdp_mid()),        c.sdp_mline_index(),   fromStd(c.username_fragment()),
          c.end_of_candidates(),  fromStd(c.ice_generation()), c.candidate_revision()};
}

// The inverse of candidateOf over the same seven fields; a field added to one has to be added to
// the other or it is lost in one direction. The revision is copied as given, so numbering is the
// caller's task: an end marker sent after two candidates carries 3.
pb::VoiceRealtimeIceCandidate toProto(const VoiceRealtimeIceCandidate& c) {
  pb::VoiceRealtimeIceCandidate out;
  out.set_candidate(toStd(c.candidate));
  out.set_sdp_mid(toStd(c.sdpMid));
  out.set_sdp_mline_index(c.sdpMlineIndex);
  out.set_username_fragment(toStd(c.usernameFragment));
  out.set_end_of_candidates(c.endOfCandidates);
  out.set_ice_generation(toStd(c.iceGeneration));
  out.set_candidate_revision(c.candidateRevision);
  return out;
}

// The sequence is copied before the payload is looked at, so it survives whatever the payload is.
// An event with sequence 7 and an unrecognised payload still comes out as 7, and the caller can
// count it as seen.
VoiceRealtimeSessionEvent eventOf(const pb::VoiceRealtimeSessionEvent& event) {
  VoiceRealtimeSessionEvent out;
  out.sequence = event.sequence();
  switch (event.payload_case()) {
    case pb::VoiceRealtimeSessionEvent::kSnapshot:
      out.payload = snapshotOf(event.snapshot());
      break;
    case pb::VoiceRealtimeSessionEvent::kLocalIceCandidate:
      out.payload = candidateOf(event.local_ice_candidate());
      break;
    case pb::VoiceRealtimeSessionEvent::kInterimTranscript:
      out.payload = VoiceRealtimeInterimTranscript{fromStd(event.interim_transcript().input_turn_id()),
                                                   fromStd(event.interim_transcript().transcript())};
      break;
    case pb::VoiceRealtimeSessionEvent::kFinalTranscript:
      out.payload = VoiceRealtimeFinalTranscript{fromStd(event.final_transcript().input_turn_id()),
                                                 fromStd(event.final_transcript().transcript())};
      break;
    case pb::VoiceRealtimeSessionEvent::kOutput: {
      const auto& o = event.output();
      out.payload = VoiceRealtimeOutputEvent{
          fromStd(o.output_turn_id()), fromStd(o.playback_id()), fromStd(o.utterance_id()), o.rendered_milliseconds(),
          enumOf<VoiceRealtimeOutputState>(o.state(), pb::VoiceRealtimeOutputState_IsValid)};
      break;
    }
    case pb::VoiceRealtimeSessionEvent::kTurn: {
      const auto& t = event.turn();
      out.payload = VoiceRealtimeTurnEvent{fromStd(t.input_turn_id()), fromStd(t.output_turn_id()), fromStd(t.run_id()),
                                           enumOf<VoiceAssistantTurnState>(t.state(), pb::VoiceAssistantTurnState_IsValid)};
      break;
    }
    case pb::VoiceRealtimeSessionEvent::kFailure: {
      const auto& f = event.failure();
      out.payload = VoiceRealtimeFailureEvent{errorOf(f), fromStd(f.input_turn_id()), fromStd(f.output_turn_id()),
                                              fromStd(f.run_id())};
      break;
    }
    // Reached when no payload is set, which is also how protobuf presents a payload kind that this
    // build's schema does not know. The payload then stays as the record initialises it.
    default:
      break;
  }
  return out;
}

// The error is read whether or not capabilities came with it. Missing capabilities differ from
// capabilities with available false: the first leaves the field untouched, the second gives a
// filled record that says no.
GetVoiceRealtimeCapabilitiesResponse capabilitiesResponseOf(const pb::GetVoiceRealtimeCapabilitiesResponse& response) {
  GetVoiceRealtimeCapabilitiesResponse out;
  out.error = errorOf(response);
  if (response.has_capabilities()) {
    const auto& c = response.capabilities();
    VoiceRealtimeCapabilities capabilities;
    capabilities.available = c.available();
    capabilities.managedRouterReady = c.managed_router_ready();
    capabilities.fullDuplex = c.full_duplex();
    capabilities.acousticEchoCancellation = c.acoustic_echo_cancellation();
    capabilities.bargeIn = c.barge_in();
    // Without this check a missing Opus profile would turn into one with a clock rate and channel
    // count of 0.
    if (c.has_opus()) {
      const auto& o = c.opus();
      capabilities.opus = VoiceRealtimeOpusProfile{fromStd(o.mime_type()), o.clock_rate_hz(), o.channels(),
                                                   o.packet_time_milliseconds(), o.in_band_fec(),
                                                   o.discontinuous_transmission()};
    }
    out.capabilities = std::move(capabilities);
  }
  return out;
}

// Session and offer are independent, so either may be missing from the result. An error reported
// in the session travels inside the snapshot, where snapshotOf puts it.
CreateVoiceRealtimeSessionResponse createResponseOf(const pb::CreateVoiceRealtimeSessionResponse& response) {
  CreateVoiceRealtimeSessionResponse out;
  if (response.has_session()) {
    out.session = snapshotOf(response.session());
  }
  if (response.has_local_offer()) {
    const auto& o = response.local_offer();
    // The digest goes through raw and not fromStd because it is bytes, not text; decoding it as
    // text could change it and spoil a later comparison.
    out.localOffer = VoiceRealtimeSessionDescription{
        enumOf<VoiceRealtimeSdpType>(o.type(), pb::VoiceRealtimeSdpType_IsValid), fromStd(o.sdp()), raw(o.sha256()),
        fromStd(o.negotiation_generation())};
  }
  for (const auto& server : response.ice_servers()) {
    // A new entry for each server keeps one server's URLs from running into the next. The order of
    // servers and of their URLs is kept, and a response without servers gives an empty list.
    VoiceRealtimeIceServer entry;
    for (const auto& url : server.urls()) {
      entry.urls.push_back(fromStd(url));
    }
    entry.username = fromStd(server.username());
    entry.credential = fromStd(server.credential());
    out.iceServers.push_back(std::move(entry));
  }
  return out;
}

// These are requirements, what the session asks for; the states actually reached are reported by
// the endpoint request below, in another enum.
pb::VoiceRealtimeAudioProcessingRequest toProto(const VoiceRealtimeAudioProcessingRequest& request) {
  pb::VoiceRealtimeAudioProcessingRequest out;
  out.set_acoustic_echo_cancellation(static_cast<pb::VoiceRealtimeFeatureRequirement>(request.acousticEchoCancellation));
  out.set_noise_suppression(static_cast<pb::VoiceRealtimeFeatureRequirement>(request.noiseSuppression));
  out.set_automatic_gain_control(static_cast<pb::VoiceRealtimeFeatureRequirement>(request.automaticGainControl));
  out.set_discontinuous_transmission(
      static_cast<pb::VoiceRealtimeFeatureRequirement>(request.discontinuousTransmission));
  out.set_in_band_fec(static_cast<pb::VoiceRealtimeFeatureRequirement>(request.inBandFec));
  return out;
}

// Purpose, transport policy and endpoint kind are cast unchecked, so the caller must hand over
// enumerators the protobuf schema has.
pb::CreateVoiceRealtimeSessionRequest toProto(const CreateVoiceRealtimeSessionRequest& request) {
  pb::CreateVoiceRealtimeSessionRequest out;
  out.set_request_id(toStd(request.requestId));
  const auto& c = request.config;
  auto* config = out.mutable_config();
  config->set_purpose(static_cast<pb::VoiceRealtimePurpose>(c.purpose));
  config->set_project_id(toStd(c.projectId));
  config->set_thread_id(toStd(c.threadId));
  config->set_language_code(toStd(c.languageCode));
  // Calling mutable_ marks the submessage as present even if all its fields are empty, so the
  // receiver sees a policy reference in every create request.
  auto* policy = config->mutable_speech_policy_ref();
  policy->set_policy_id(toStd(c.speechPolicyRef.policyId));
  policy->set_policy_revision(c.speechPolicyRef.policyRevision);
  policy->set_policy_digest(raw(c.speechPolicyRef.policyDigest));
  config->set_continuous_listening(c.continuousListening);
  config->set_enable_barge_in(c.enableBargeIn);
  config->set_ice_transport_policy(static_cast<pb::VoiceRealtimeIceTransportPolicy>(c.iceTransportPolicy));
  config->set_endpoint_kind(static_cast<pb::VoiceRealtimeEndpointKind>(c.endpointKind));
  *config->mutable_audio_processing() = toProto(c.audioProcessing);
  return out;
}

// Two revisions travel here and must not be mixed up: the candidate's own, set inside toProto, and
// the session revision the caller expects.
pb::AddVoiceRealtimeRemoteIceCandidateRequest toProto(const AddVoiceRealtimeRemoteIceCandidateRequest& request) {
  pb::AddVoiceRealtimeRemoteIceCandidateRequest out;
  out.set_request_id(toStd(request.requestId));
  out.set_session_id(toStd(request.sessionId));
  out.set_session_generation(toStd(request.sessionGeneration));
  *out.mutable_candidate() = toProto(request.candidate);
  out.set_expected_session_revision(request.expectedSessionRevision);
  return out;
}

// The command's type decides which protobuf command is filled. A further alternative in the
// variant would compile without a branch here and be sent with no command at all, so it needs one.
pb::ControlVoiceRealtimeSessionRequest toProto(const ControlVoiceRealtimeSessionRequest& request) {
  pb::ControlVoiceRealtimeSessionRequest out;
  out.set_request_id(toStd(request.requestId));
  out.set_session_id(toStd(request.sessionId));
  out.set_session_generation(toStd(request.sessionGeneration));
  out.set_expected_revision(request.expectedRevision);
  // The mutable_ call itself selects the command: a start with an empty enrollment id still
  // arrives as a start.
  if (const auto* start = std::get_if<StartVoiceRealtimeListeningCommand>(&request.command)) {
    out.mutable_start_listening()->set_voice_identity_enrollment_operation_id(
        toStd(start->voiceIdentityEnrollmentOperationId));
  } else if (const auto* stop = std::get_if<StopVoiceRealtimePlaybackCommand>(&request.command)) {
    out.mutable_stop_playback()->set_output_turn_id(toStd(stop->outputTurnId));
  } else if (const auto* cancel = std::get_if<CancelVoiceRealtimeRunCommand>(&request.command)) {
    out.mutable_cancel_run()->set_run_id(toStd(cancel->runId));
  }
  return out;
}

// The session id goes with its generation here as in every other request on an existing session,
// and both are needed to name it.
pb::CloseVoiceRealtimeSessionRequest toProto(const CloseVoiceRealtimeSessionRequest& request) {
  pb::CloseVoiceRealtimeSessionRequest out;
  out.set_request_id(toStd(request.requestId));
  out.set_session_id(toStd(request.sessionId));
  out.set_session_generation(toStd(request.sessionGeneration));
  out.set_expected_revision(request.expectedRevision);
  return out;
}

// The position is in the numbering that eventOf copies into sequence. It is the one request here
// without a request id.
pb::WatchVoiceRealtimeSessionRequest toProto(const WatchVoiceRealtimeSessionRequest& request) {
  pb::WatchVoiceRealtimeSessionRequest out;
  out.set_session_id(toStd(request.sessionId));
  out.set_session_generation(toStd(request.sessionGeneration));
  out.set_after_sequence(request.afterSequence);
  return out;
}

// Reports one of two outcomes: ready, with devices, processing and tracks as evidence, or failure,
// with just kind, reason and topology generation.
pb::ReportVoiceRealtimeEndpointRequest toProto(const ReportVoiceRealtimeEndpointRequest& request) {
  pb::ReportVoiceRealtimeEndpointRequest out;
  out.set_request_id(toStd(request.requestId));
  out.set_session_id(toStd(request.sessionId));
  out.set_session_generation(toStd(request.sessionGeneration));
  out.set_expected_revision(request.expectedRevision);
  if (const auto* ready = std::get_if<VoiceRealtimeEndpointReady>(&request.outcome)) {
    auto* r = out.mutable_ready();
    r->set_endpoint_kind(static_cast<pb::VoiceRealtimeEndpointKind>(ready->endpointKind));
    r->set_topology_generation(ready->topologyGeneration);
    // Appended in the record's order; the overload for a device is picked by its type.
    for (const auto& d : ready->devices) {
      *r->add_devices() = toProto(d);
    }
    r->set_capture_device_id(toStd(ready->captureDeviceId));
    r->set_output_device_id(toStd(ready->outputDeviceId));
    // The five features of the audio processing request return here as states, plus the duplex
    // mode. The casts would accept the requirement enum too, so the target type needs care.
    auto* p = r->mutable_processing();
    p->set_acoustic_echo_cancellation(static_cast<pb::VoiceRealtimeFeatureState>(ready->processing.acousticEchoCancellation));
    p->set_noise_suppression(static_cast<pb::VoiceRealtimeFeatureState>(ready->processing.noiseSuppression));
    p->set_automatic_gain_control(static_cast<pb::VoiceRealtimeFeatureState>(ready->processing.automaticGainControl));
    p->set_discontinuous_transmission(
        static_cast<pb::VoiceRealtimeFeatureState>(ready->processing.discontinuousTransmission));
    p->set_in_band_fec(static_cast<pb::VoiceRealtimeFeatureState>(ready->processing.inBandFec));
    p->set_duplex_mode(static_cast<pb::VoiceRealtimeDuplexMode>(ready->processing.duplexMode));
    // Each track id is paired with its mid, and the generation says which negotiation they belong
    // to.
    auto* t = r->mutable_tracks();
    t->set_negotiation_generation(toStd(ready->tracks.negotiationGeneration));
    t->set_capture_track_id(toStd(ready->tracks.captureTrackId));
    t->set_capture_mid(toStd(ready->tracks.captureMid));
    t->set_output_track_id(toStd(ready->tracks.outputTrackId));
    t->set_output_mid(toStd(ready->tracks.outputMid));
  } else if (const auto* failure = std::get_if<VoiceRealtimeEndpointFailure>(&request.outcome)) {
    auto* f = out.mutable_failure();
    f->set_endpoint_kind(static_cast<pb::VoiceRealtimeEndpointKind>(failure->endpointKind));
    f->set_reason(static_cast<pb::VoiceRealtimeEndpointFailureReason>(failure->reason));
    f->set_topology_generation(failure->topologyGeneration);
  }
  return out;
}

}  // namespace features::voice::wire
