#pragma once

// The one realtime voice session of the app: the node agent offers, the audio endpoint answers,
// ICE candidates flow both ways, the endpoint's real devices, tracks and processing are reported,
// the session's ordered events are taken in, controls are sent and everything is closed again.
//
// Every call that changes the node agent's session record goes through one ordered queue and
// carries the revision of the snapshot the previous call returned; snapshots from events reconcile
// by revision outside the queue. An attempt generation makes every late callback, event and answer
// of an earlier attempt harmless.

#include "core/state/state.h"
#include "features/voice/domain/speech_routing.h"
#include "features/voice/domain/voice_audio_endpoint_provider.h"
#include "features/voice/domain/voice_device_controller.h"
#include "features/voice/domain/voice_session_gateway.h"
#include "features/voice/domain/voice_session_state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace features::voice {

using VoiceSpeechPolicyLoader = std::function<QCoro::Task<SpeechRoutingPolicy>()>;

class VoiceSessionController final : public core::state::Notifier<VoiceSessionState> {
 public:
  VoiceSessionController();
  ~VoiceSessionController() override;

  VoiceSessionState build() override;

  // Opens a new session after closing the previous one. Completes normally also when the attempt
  // failed (the state then reads failed with the reason); returns at once while an attempt or a
  // session's closing is running. Throws only after disposal.
  QCoro::Task<void> start(VoiceRealtimePurpose purpose, bool continuousListening, QString projectId,
                          QString threadId);
  // A reason ends the session failed and becomes its error. A close in flight is shared; its
  // reason stays.
  QCoro::Task<void> close(std::exception_ptr reason = nullptr);
  // Controls: they throw to the caller when they fail and leave the session as it is.
  QCoro::Task<void> cancelRun();
  QCoro::Task<void> stopPlayback();
  QCoro::Task<void> startIdentityEnrollmentInput(QString operationId);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

extern const core::state::Provider<std::shared_ptr<VoiceSessionGateway>> voiceSessionGatewayProvider;

extern const core::state::Provider<VoiceSpeechPolicyLoader> voiceSpeechPolicyLoaderProvider;

extern const core::state::NotifierProvider<VoiceSessionController> voiceSessionProvider;

// Closes a session reported by the node agent without a watch (an attempt that went stale);
// every failure is ignored.
QCoro::Task<void> closeCreatedVoiceSession(std::shared_ptr<VoiceSessionGateway> gateway,
                                           VoiceRealtimeSessionSnapshot snapshot);

}  // namespace features::voice
