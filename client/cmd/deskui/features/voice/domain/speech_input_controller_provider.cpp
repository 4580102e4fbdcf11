// The app's speech input controller, bound to the realtime voice session, the profile scope, the
// chat's current project and the voice assistant switch.

#include "core/async/frame.h"
#include "core/services/profile_identity_scope.h"
#include "features/voice/domain/current_project_provider.h"
#include "features/voice/domain/speech_input_controller.h"
#include "features/voice/domain/voice_assistant_activation.h"
#include "features/voice/domain/voice_session_controller.h"

namespace features::voice {

std::shared_ptr<SpeechInputController> buildSpeechInputController(core::state::Ref& ref) {
  core::state::Ref kept = ref;
  // The voice session (and with it the audio endpoint, the sound server's device monitor and the
  // device watch) is built on the first use of voice, not with the controller: the shell makes the
  // controller at once, also while voice is off and nobody is signed in.
  struct SessionFollow {
    bool followed = false;
    std::weak_ptr<SpeechInputController> controller;
  };
  auto follow = std::make_shared<SessionFollow>();
  auto followSession = [kept, follow]() mutable {
    if (std::exchange(follow->followed, true)) {
      return;
    }
    kept.listen(voiceSessionProvider, [weak = follow->controller](const VoiceSessionState& state) {
      if (auto self = weak.lock()) {
        self->acceptSessionState(state);
      }
    });
  };
  SpeechInputController::Collaborators c;
  c.startVoiceSession = core::async::bindFrame(
      [](auto kept, auto followSession, VoiceRealtimePurpose purpose, std::optional<SpeechSessionTarget> target,
         bool continuous) -> QCoro::Task<VoiceSessionState> {
        auto r = kept;
        followSession();
        const auto project = r.read(features::voice::voiceCurrentProjectProvider);
        const QString projectId = target ? target->projectId : project ? project->id : QString();
        const QString threadId = target ? target->threadId : project ? project->threadId : QString();
        auto& session = r.read(voiceSessionProvider.notifier());
        std::exception_ptr failure;
        try {
          auto starting = session.start(purpose, continuous, projectId, threadId);
          co_await starting;
        } catch (...) {
          failure = std::current_exception();
        }
        if (failure) {
          auto closing = session.close(failure);
          co_await closing;
          std::rethrow_exception(failure);
        }
        co_return r.read(voiceSessionProvider);
      },
      kept, followSession);
  c.closeVoiceSession = core::async::bindFrame(
      [](auto kept, auto follow) -> QCoro::Task<void> {
        // Nothing was ever opened: building the session only to close it would build the whole stack.
        if (!follow->followed) {
          co_return;
        }
        auto r = kept;
        auto closing = r.read(voiceSessionProvider.notifier()).close();
        co_await closing;
      },
      kept, follow);
  c.readProfileScope = [kept]() mutable { return kept.read(core::services::profileIdentityScopeProvider); };
  c.service = &speechInputService();
  c.settingsStore = std::make_shared<SharedPreferencesSpeechInputSettingsStore>();
  auto controller = std::make_shared<SpeechInputController>(std::move(c));
  follow->controller = controller;
  std::weak_ptr<SpeechInputController> weak = controller;
  ref.listen(voiceAssistantActivationProvider, [weak](const VoiceAssistantActivationState& state) {
    if (auto self = weak.lock(); self && !state.enabled) {
      self->stop(true, true);
    }
  });
  ref.onDispose([controller] { controller->dispose(); });
  return controller;
}

}  // namespace features::voice
