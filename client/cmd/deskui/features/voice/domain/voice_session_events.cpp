// The event intake of the voice session controller: order, checks, state and the node agent's ICE
// candidates. Every violation closes the whole session; there is no resynchronisation.

#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/voice/domain/voice_session_controller_impl.h"
#include "features/voice/domain/voice_session_validation.h"

namespace features::voice {

using core::services::StateError;

// Takes one node event: check the order, apply the payload, publish, and only then close if the
// payload was refused. After sequence 3 only 4 is accepted; a repeated 3 and a skipped 5 both
// close the session.
void VoiceSessionController::Impl::acceptEvent(quint64 g, const VoiceRealtimeSessionEvent& event) {
  // An event of an earlier attempt is dropped without touching the state of the current one.
  if (!isCurrent(g)) {
    return;
  }
  if (static_cast<qint64>(event.sequence) != state.lastEventSequence + 1 ||
      std::holds_alternative<std::monostate>(event.payload)) {
    closeWith(QStringLiteral("实时语音事件失序或缺少 payload"));
    return;
  }
  // Stored before the payload is checked, so a refused event is still counted in the published
  // state.
  state.lastEventSequence = static_cast<qint64>(event.sequence);
  std::exception_ptr failure;
  try {
    std::visit(
        [this, g](const auto& payload) {
          using P = std::decay_t<decltype(payload)>;
          if constexpr (std::is_same_v<P, VoiceRealtimeSessionSnapshot>) {
            acceptSnapshot(payload, g);
          } else if constexpr (std::is_same_v<P, VoiceRealtimeIceCandidate>) {
            acceptRemoteCandidate(payload);
          } else if constexpr (std::is_same_v<P, VoiceRealtimeInterimTranscript>) {
            validateVoiceTranscript(false, payload.inputTurnId, payload.transcript);
            state.interimInputTurnId = payload.inputTurnId;
            state.interimTranscript = payload.transcript;
          } else if constexpr (std::is_same_v<P, VoiceRealtimeFinalTranscript>) {
            acceptFinal(payload);
          } else if constexpr (std::is_same_v<P, VoiceRealtimeTurnEvent>) {
            // Validation throws before the assignment, so a refused turn leaves the last good one
            // in place. Output events follow the same pattern.
            validateVoiceOutputTurn(snapshot, payload);
            state.turn = payload;
          } else if constexpr (std::is_same_v<P, VoiceRealtimeOutputEvent>) {
            validateVoiceOutput(state.output, snapshot, state.turn, payload);
            state.output = payload;
          } else if constexpr (std::is_same_v<P, VoiceRealtimeFailureEvent>) {
            const bool recoverable = isRecoverableVoiceOutputFailure(state.output, snapshot, state.turn, payload);
            state.failure = payload;
            if (recoverable) {
              state.phase = VoiceSessionPhase::connected;
            } else {
              closeWith(QStringLiteral("Node 实时语音会话失败"));
            }
          }
        },
        event.payload);
  } catch (...) {
    failure = std::current_exception();
  }
  // Published before closing, so observers see what this event changed, including its sequence,
  // ahead of the close.
  publish();
  if (failure) {
    closeWith(failure);
  }
}

void VoiceSessionController::Impl::acceptFinal(const VoiceRealtimeFinalTranscript& final) {
  validateVoiceTranscript(true, final.inputTurnId, final.transcript);
  if (!snapshot) {
    throw StateError(QStringLiteral("final transcript 缺少会话身份"));
  }
  // The null characters keep the parts apart: without them "a" + "bc" and "ab" + "c" would give
  // the same key. With the generation in the key, an input turn id may recur in a later
  // generation.
  const QString key = snapshot->sessionId + QChar(0) + snapshot->sessionGeneration + QChar(0) + final.inputTurnId;
  const auto known = finalTranscriptsByTurn.constFind(key);
  if (known != finalTranscriptsByTurn.constEnd()) {
    if (*known == final.transcript) {
      return;  // a repeated final
    }
    throw StateError(QStringLiteral("同一语音 input turn 返回了不同 final transcript"));
  }
  finalTranscriptsByTurn.insert(key, final.transcript);
  state.interimTranscript.clear();
  state.interimInputTurnId.clear();
  state.finalTranscript = final.transcript;
  state.finalInputTurnId = final.inputTurnId;
  state.finalTranscripts.push_back(
      VoiceFinalTranscript{snapshot->sessionId, snapshot->sessionGeneration, final.inputTurnId, final.transcript});
}

// Checks and counts in one step. Both fields move only when the candidate is accepted: after
// revision 1 only 2 passes, and nothing passes after the end marker.
bool VoiceSessionController::Impl::acceptRemoteCandidateIdentity(const VoiceRealtimeIceCandidate& candidate) {
  const bool shaped = candidate.endOfCandidates ? candidate.candidate.isEmpty()
                                                : !core::utils::isBlank(candidate.candidate);
  if (candidate.iceGeneration != negotiationGeneration || candidate.candidateRevision != remoteCandidateRevision + 1 ||
      remoteCandidatesEnded || !shaped) {
    return false;
  }
  remoteCandidateRevision = candidate.candidateRevision;
  remoteCandidatesEnded = candidate.endOfCandidates;
  return true;
}

void VoiceSessionController::Impl::acceptRemoteCandidate(const VoiceRealtimeIceCandidate& candidate) {
  if (!acceptRemoteCandidateIdentity(candidate)) {
    throw StateError(QStringLiteral("Node ICE candidate 代次或顺序无效"));
  }
  auto previous = remoteCandidateTail;
  auto mine = std::make_shared<core::async::Completer<void>>();
  // Each candidate waits for the completer of the one before it, so the endpoint gets them in
  // order although adding is asynchronous. The new tail is set before the step starts, so a
  // candidate arriving meanwhile queues behind this one.
  remoteCandidateTail = mine;
  const AudioEndpointIceCandidate forEndpoint{candidate.candidate, candidate.sdpMid,
                                              static_cast<int>(candidate.sdpMlineIndex), candidate.endOfCandidates};
  // Captures nothing on purpose. Parameters are copied into the coroutine frame, while captures
  // would live in the lambda object, which is gone once this function returns. The shared self
  // keeps the Impl alive across the awaits.
  auto step = [](std::shared_ptr<Impl> self, std::shared_ptr<core::async::Completer<void>> previous,
                 std::shared_ptr<core::async::Completer<void>> mine, AudioEndpointIceCandidate candidate,
                 quint64 g) -> QCoro::Task<void> {
    std::exception_ptr failure;
    if (previous) {
      try {
        co_await previous->wait();
      } catch (...) {
        // Steps after a failed one never reach the endpoint.
        mine->completeError(std::current_exception());
        // The error is passed down the chain, but only the step that failed itself closes the
        // session.
        co_return;
      }
    }
    try {
      auto audio = self->endpoint;
      co_await audio->addRemoteCandidate(candidate);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      mine->completeError(failure);
      // A failure from an attempt that has since been replaced must not close the current one.
      if (self->isCurrent(g)) {
        self->closeWith(failure);
      }
      co_return;
    }
    mine->complete();
  };
  // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
  // the outcome travels through mine and closeWith().
  step(shared_from_this(), previous, mine, forEndpoint, generation);
}

}  // namespace features::voice
