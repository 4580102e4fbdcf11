/*
 * Checks the answers and events of a realtime voice session against the records the caller already
 * holds, and translates local endpoint results into the records sent back. Session state comes in
 * as arguments, so the caller must keep the last accepted snapshot, turn and output and pass them
 * in again. The checks build on each other: a snapshot names the active run and output turn, a
 * turn must agree with that snapshot, an output must agree with both, and a recoverable failure
 * must agree with all three. A check that passes changes nothing; storing the new record is left
 * to the caller.
 */
#include "features/voice/domain/voice_session_validation.h"

#include "core/services/state_error.h"
#include "core/utils/text_rules.h"

#include <QRegularExpression>

namespace features::voice {

using core::services::StateError;

namespace {

bool notBlank(const QString& text) { return !core::utils::isBlank(text); }

// The states after which an output is over. validVoiceOutputTransition lets only a new start
// follow one of them.
bool isTerminalOutput(VoiceRealtimeOutputState state) {
  return state == VoiceRealtimeOutputState::completed || state == VoiceRealtimeOutputState::cancelled ||
         state == VoiceRealtimeOutputState::failed;
}

VoiceRealtimeFeatureState featureState(AudioEndpointFeatureState state) {
  switch (state) {
    case AudioEndpointFeatureState::enabled:
      return VoiceRealtimeFeatureState::enabled;
    case AudioEndpointFeatureState::disabled:
      return VoiceRealtimeFeatureState::disabled;
    case AudioEndpointFeatureState::unavailable:
      return VoiceRealtimeFeatureState::unavailable;
  }
  // Reached only by a value outside the three enumerators; it is reported as unavailable rather
  // than as a feature that works.
  return VoiceRealtimeFeatureState::unavailable;
}

}  // namespace

bool isCleanVoiceIdentifier(const QString& text) {
  // Comparing with the trimmed copy refuses a padded identifier instead of repairing it: "turn-1 "
  // fails, it is not shortened to "turn-1". Length 128 still passes, 129 does not.
  return !text.isEmpty() && text == core::utils::trimmed(text) && core::utils::utf16Length(text) <= 128;
}

qint64 voiceRevision(const VoiceRealtimeSessionSnapshot& snapshot) { return static_cast<qint64>(snapshot.revision); }

void validateVoiceSessionCreate(const CreateVoiceRealtimeSessionResponse& response) {
  // The two presence tests must stay first, because the later terms dereference session and
  // localOffer and rely on && stopping early. The revision is tested as a signed number, so both 0
  // and 2^63 fail.
  const bool ok = response.session && response.localOffer && !response.session->error &&
                  voiceRevision(*response.session) > 0 && response.localOffer->type == VoiceRealtimeSdpType::offer &&
                  notBlank(response.localOffer->sdp) && notBlank(response.localOffer->negotiationGeneration);
  if (!ok) {
    throw StateError(QStringLiteral("Node 未返回有效 WebRTC offer"));
  }
}

VoiceSnapshotDecision reconcileVoiceSnapshot(const std::optional<VoiceRealtimeSessionSnapshot>& held,
                                             const VoiceRealtimeSessionSnapshot& incoming) {
  // Checked before anything else, so that even the first snapshot, with nothing held to compare,
  // must carry both ids and a revision above 0.
  if (incoming.error || !notBlank(incoming.sessionId) || !notBlank(incoming.sessionGeneration) ||
      voiceRevision(incoming) <= 0) {
    throw StateError(QStringLiteral("Node 返回无效实时语音快照"));
  }
  if (!held) {
    return VoiceSnapshotDecision::accept;
  }
  // Identity is compared before the revision, since revisions of two sessions or generations have
  // no common order: revision 9 of generation "g2" is a conflict for a holder of "g1", not a newer
  // snapshot.
  if (incoming.sessionId != held->sessionId || incoming.sessionGeneration != held->sessionGeneration) {
    throw StateError(QStringLiteral("Node 实时语音快照身份冲突"));
  }
  const auto incomingRevision = voiceRevision(incoming);
  const auto heldRevision = voiceRevision(*held);
  // An older snapshot is dropped without an error and without looking at its content, so late
  // arrivals do no harm: with 5 held, 4 is ignored and 6 accepted.
  if (incomingRevision < heldRevision) {
    return VoiceSnapshotDecision::ignore;
  }
  if (incomingRevision > heldRevision) {
    return VoiceSnapshotDecision::accept;
  }
  // At an equal revision the encoded bytes decide. The same bytes are a repeat and are ignored;
  // other bytes mean one revision stands for two contents, and neither can be preferred, so the
  // function throws.
  if (incoming.encoded == held->encoded) {
    return VoiceSnapshotDecision::ignore;
  }
  throw StateError(QStringLiteral("Node 同 revision 返回了不同实时语音快照"));
}

void validateVoiceTranscript(bool isFinal, const QString& inputTurnId, const QString& transcript) {
  // The limits count UTF-8 bytes, not QString units, so the text is encoded first. A character
  // that takes three bytes uses up the 16384 of a partial transcript after 5461 of them (16383
  // bytes).
  const qsizetype bytes = transcript.toUtf8().size();
  // A partial transcript may be empty or blank; a final one must hold text and may be four times
  // as large.
  const bool ok = isCleanVoiceIdentifier(inputTurnId) && (!isFinal || notBlank(transcript)) &&
                  bytes <= (isFinal ? 65536 : 16384);
  if (!ok) {
    throw StateError(QStringLiteral("Node 返回无效语音转写事件"));
  }
}

void validateVoiceTurn(const VoiceRealtimeTurnEvent& turn) {
  if (turn.state == VoiceAssistantTurnState::unspecified) {
    throw StateError(QStringLiteral("Node 返回未知语音 turn 状态"));
  }
  // One id that is not blank is enough to tie the turn to something; only a turn with all three
  // blank is refused. An idle turn needs none.
  if (turn.state != VoiceAssistantTurnState::idle && !notBlank(turn.inputTurnId) && !notBlank(turn.outputTurnId) &&
      !notBlank(turn.runId)) {
    throw StateError(QStringLiteral("Node 返回无法关联的语音 turn"));
  }
}

void validateVoiceOutputTurn(const std::optional<VoiceRealtimeSessionSnapshot>& held,
                             const VoiceRealtimeTurnEvent& turn) {
  validateVoiceTurn(turn);
  // A turn without an output, such as one that is still listening, has nothing to bind, so it
  // passes even when no snapshot is held. An id of blanks alone is not empty and goes on to fail
  // the identifier check below.
  if (turn.outputTurnId.isEmpty()) {
    return;
  }
  // The held test must come before the two comparisons that dereference it. Both the output turn
  // and the run have to equal those of the snapshot, so the snapshot naming them must be accepted
  // before the turn is checked.
  const bool ok = isCleanVoiceIdentifier(turn.outputTurnId) && isCleanVoiceIdentifier(turn.runId) && held &&
                  held->activeOutputTurnId == turn.outputTurnId && held->runId == turn.runId;
  if (!ok) {
    throw StateError(QStringLiteral("Node 语音 turn 未绑定当前 snapshot"));
  }
}

// Pairs an output state with the one turn state it may arrive under. The turn event therefore has
// to be taken in before its output: completed against a turn still speaking gives false.
bool voiceOutputMatchesTurn(VoiceRealtimeOutputState output, VoiceAssistantTurnState turn) {
  switch (output) {
    case VoiceRealtimeOutputState::started:
    case VoiceRealtimeOutputState::progress:
      return turn == VoiceAssistantTurnState::speaking;
    case VoiceRealtimeOutputState::completed:
      return turn == VoiceAssistantTurnState::completed;
    case VoiceRealtimeOutputState::cancelled:
      return turn == VoiceAssistantTurnState::interrupted;
    case VoiceRealtimeOutputState::failed:
      return turn == VoiceAssistantTurnState::failed;
    case VoiceRealtimeOutputState::unspecified:
      return false;
  }
  return false;
}

bool validVoiceOutputTransition(const std::optional<VoiceRealtimeOutputEvent>& previous,
                                const VoiceRealtimeOutputEvent& next) {
  // With no output yet, or with the last one over, the next must be a start. Its ids are not
  // compared with the finished output, so a new playback can bring its own.
  if (!previous || isTerminalOutput(previous->state)) {
    return next.state == VoiceRealtimeOutputState::started;
  }
  if (previous->state == VoiceRealtimeOutputState::started || previous->state == VoiceRealtimeOutputState::progress) {
    // While an output runs, its three ids stay fixed and the rendered time may stand still but not
    // fall: after 500 ms, 500 passes and 0 does not.
    return next.outputTurnId == previous->outputTurnId && next.playbackId == previous->playbackId &&
           next.utteranceId == previous->utteranceId &&
           next.renderedMilliseconds >= previous->renderedMilliseconds &&
           next.state != VoiceRealtimeOutputState::unspecified;
  }
  // Reached when the previous state is unspecified, from which no step is allowed.
  return false;
}

void validateVoiceOutput(const std::optional<VoiceRealtimeOutputEvent>& previous,
                         const std::optional<VoiceRealtimeSessionSnapshot>& held,
                         const std::optional<VoiceRealtimeTurnEvent>& turn, const VoiceRealtimeOutputEvent& output) {
  // The terms run from the output's own ids to the snapshot, the turn and last the previous
  // output. Each optional is tested before it is dereferenced, so their order matters. The run id
  // of the snapshot must not be blank, otherwise a turn and a snapshot that both lack one would
  // count as equal.
  const bool ok = output.state != VoiceRealtimeOutputState::unspecified && notBlank(output.outputTurnId) &&
                  notBlank(output.playbackId) && notBlank(output.utteranceId) && held && notBlank(held->runId) &&
                  held->activeOutputTurnId == output.outputTurnId && turn && turn->runId == held->runId &&
                  turn->outputTurnId == output.outputTurnId && voiceOutputMatchesTurn(output.state, turn->state) &&
                  validVoiceOutputTransition(previous, output);
  if (!ok) {
    throw StateError(QStringLiteral("Node TTS 输出未绑定已验证的 VOICE Run"));
  }
}

void validateVoiceFailure(const VoiceRealtimeFailureEvent& failure) {
  // Codes 0 and 1 are treated like a missing error: the event then reports no failure and is
  // itself refused.
  if (!failure.error || failure.error->code == 0 || failure.error->code == 1) {
    throw StateError(QStringLiteral("Node 返回空语音失败事件"));
  }
}

// Has three results: false for a failure that is not about an output alone, true when it belongs
// to the output that just failed, and a StateError when it claims an output but does not match the
// held records.
bool isRecoverableVoiceOutputFailure(const std::optional<VoiceRealtimeOutputEvent>& previous,
                                     const std::optional<VoiceRealtimeSessionSnapshot>& held,
                                     const std::optional<VoiceRealtimeTurnEvent>& turn,
                                     const VoiceRealtimeFailureEvent& failure) {
  validateVoiceFailure(failure);
  // A failure that names an input turn, or lacks the output turn or the run, is outside this case.
  // False leaves its handling to the caller.
  if (!failure.inputTurnId.isEmpty() || failure.outputTurnId.isEmpty() || failure.runId.isEmpty()) {
    return false;
  }
  // The failed turn and the failed output must both have been stored before this event is judged;
  // with either missing or in another state the match fails and the call throws.
  const bool recoverable = isCleanVoiceIdentifier(failure.outputTurnId) && isCleanVoiceIdentifier(failure.runId) &&
                           held && held->runId == failure.runId && turn && turn->outputTurnId == failure.outputTurnId &&
                           turn->runId == failure.runId && turn->state == VoiceAssistantTurnState::failed && previous &&
                           previous->outputTurnId == failure.outputTurnId &&
                           previous->state == VoiceRealtimeOutputState::failed;
  if (!recoverable) {
    throw StateError(QStringLiteral("Node TTS 失败未绑定已验证的输出终态"));
  }
  return true;
}

QByteArray decodeVoicePolicyDigest(const QString& text) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  const QString normalized = core::utils::trimmed(text).toLower();
  // Both tests guard fromHex, which skips characters that are not hexadecimal and would turn a
  // malformed text into some shorter digest. The length test also covers the "$" of the pattern,
  // which matches before a final line break too.
  if (normalized.size() != 64 || !hex.match(normalized).hasMatch()) {
    return {};
  }
  return QByteArray::fromHex(normalized.toLatin1());
}

ReportVoiceRealtimeEndpointRequest buildVoiceEndpointReadyReport(const AudioEndpointEvidence& evidence,
                                                                 const QString& negotiationGeneration,
                                                                 const QString& requestId,
                                                                 const VoiceRealtimeSessionSnapshot& held) {
  ReportVoiceRealtimeEndpointRequest report;
  report.requestId = requestId;
  report.sessionId = held.sessionId;
  report.sessionGeneration = held.sessionGeneration;
  // The revision goes out in its unsigned form, as held, and not through voiceRevision, which
  // serves comparison.
  report.expectedRevision = held.revision;
  VoiceRealtimeEndpointReady ready;
  ready.endpointKind = VoiceRealtimeEndpointKind::remoteWebRtcClient;
  ready.topologyGeneration = static_cast<quint64>(evidence.topologyGeneration);
  // The devices are built from the evidence's own generation and list, so the report describes the
  // topology the endpoint was opened on, not a later one.
  ready.devices = audioRouterDevicesForTopology(AudioEndpointTopology{evidence.topologyGeneration, evidence.devices});
  ready.captureDeviceId = evidence.captureDeviceId;
  ready.outputDeviceId = evidence.outputDeviceId;
  ready.processing.acousticEchoCancellation = featureState(evidence.processing.echoCancellation);
  ready.processing.noiseSuppression = featureState(evidence.processing.noiseSuppression);
  ready.processing.automaticGainControl = featureState(evidence.processing.autoGainControl);
  ready.processing.discontinuousTransmission = featureState(evidence.processing.discontinuousTransmission);
  ready.processing.inBandFec = featureState(evidence.processing.inBandFec);
  ready.processing.duplexMode = evidence.duplexMode == AudioEndpointDuplexMode::full
                                    ? VoiceRealtimeDuplexMode::fullDuplex
                                    : VoiceRealtimeDuplexMode::halfDuplex;
  ready.tracks.negotiationGeneration = negotiationGeneration;
  ready.tracks.captureTrackId = evidence.captureTrackId;
  ready.tracks.captureMid = evidence.captureMid;
  ready.tracks.outputTrackId = evidence.outputTrackId;
  ready.tracks.outputMid = evidence.outputMid;
  report.outcome = std::move(ready);
  return report;
}

VoiceRealtimeEndpointFailureReason voiceEndpointFailureReason(const std::exception_ptr& error) {
  // An exception_ptr can't be inspected directly, so it is thrown again and sorted by type. A null
  // pointer throws nothing and ends at internalFailed, as do the internal kind, other platform
  // codes and unknown types.
  try {
    if (error) {
      std::rethrow_exception(error);
    }
  } catch (const AudioEndpointException& e) {
    switch (e.kind()) {
      case AudioEndpointFailureKind::permissionDenied:
        return VoiceRealtimeEndpointFailureReason::permissionDenied;
      case AudioEndpointFailureKind::deviceUnavailable:
        return VoiceRealtimeEndpointFailureReason::deviceUnavailable;
      case AudioEndpointFailureKind::deviceRemoved:
        return VoiceRealtimeEndpointFailureReason::deviceRemoved;
      case AudioEndpointFailureKind::trackMismatch:
        return VoiceRealtimeEndpointFailureReason::trackMismatch;
      case AudioEndpointFailureKind::negotiationMismatch:
        return VoiceRealtimeEndpointFailureReason::negotiationMismatch;
      case AudioEndpointFailureKind::processingUnavailable:
        return VoiceRealtimeEndpointFailureReason::processingUnavailable;
      case AudioEndpointFailureKind::internal:
        break;
    }
  } catch (const WebRtcPlatformError& e) {
    if (e.code() == QLatin1String("PERMISSION_DENIED")) {
      return VoiceRealtimeEndpointFailureReason::permissionDenied;
    }
  } catch (...) {
  }
  return VoiceRealtimeEndpointFailureReason::internalFailed;
}

void requireEndpointTopologyAccepted(const VoiceDeviceState& deviceState, const AudioEndpointEvidence& evidence) {
  // Requiring a generation above 0 keeps a state that has none from matching evidence whose
  // generation is 0 as well. Loading, error and missing settings each refuse, even when the
  // generations are equal.
  const bool ok = !deviceState.loading && !deviceState.error && deviceState.settings && deviceState.generation > 0 &&
                  deviceState.generation == static_cast<quint64>(evidence.topologyGeneration);
  if (!ok) {
    throw StateError(QStringLiteral("Node 尚未接受 endpoint 实际设备拓扑"));
  }
}

VoiceRealtimeAudioProcessingRequest voiceProcessingRequest() {
  const auto preferred = VoiceRealtimeFeatureRequirement::preferred;
  // Filled by position, one entry per processing feature. Preferred rather than required goes with
  // the ready report, which can state a feature as disabled or unavailable.
  return {preferred, preferred, preferred, preferred, preferred};
}

}  // namespace features::voice
