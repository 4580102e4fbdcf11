// Renders the read-aloud download dialog (verifying, and failed) and the voice assistant settings
// dialog offscreen, in Simplified Chinese and English, light and dark, to PNG files under the
// build tree (voice_settings_renders/). Each render is checked for what a screen reader meets.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/profile_identity_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/testing/fake_chat_gateways.h"
#include "features/agent/workbench/presentation/voice/system_tts_button.h"
#include "features/agent/workbench/presentation/voice/voice_assistant_input_settings_dialog.h"
#include "features/voice/domain/speech_test_fakes.h"
#include "features/voice/domain/voice_assistant_activation.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using voice::SystemTTSModelDownloadProgress;
using voice::SystemTTSModelDownloadStage;

using Panel = deskui_testing::RenderPanel;

// Answers inspect, configure and control alike with the public state field, so no request changes
// what is drawn.
class RenderTTS final : public voice::SystemTTSGateway {
 public:
  // Available but not enabled is the combination VoiceAssistantTtsReadiness shows as disabled,
  // with its enable button. The single model is also the one the download dialog is opened for.
  voice::SystemTTSState state = [] {
    voice::SystemTTSState s;
    s.available = true;
    s.configuration.enabled = false;
    s.models = {voice::SystemTTSModel{"voice-zh", "Mandarin (female)", {}, 0, false}};
    return s;
  }();
  // The test pushes progress through this itself. With synchronous delivery a listener handles one
  // event before the next is added, so verifying is applied before failed.
  std::shared_ptr<core::async::BroadcastStream<SystemTTSModelDownloadProgress>> download =
      std::make_shared<core::async::BroadcastStream<SystemTTSModelDownloadProgress>>(core::async::Delivery::Sync);
  QCoro::Task<voice::SystemTTSState> inspect() override { co_return state; }
  QCoro::Task<voice::SystemTTSState> configure(voice::SystemTTSConfiguration) override { co_return state; }
  QCoro::Task<voice::SystemTTSState> control(voice::SystemTTSControlAction) override { co_return state; }
  core::async::Stream<SystemTTSModelDownloadProgress> downloadModel(QString) override { return download->stream(); }
  core::async::Stream<voice::SystemTTSPlaybackEvent> watchPlayback(const core::connection::StreamKey&, QString,
                                                                   voice::SystemTTSPlaybackTarget) override {
    // Playback plays no part in these pictures, so this stream never carries an event.
    return core::async::BroadcastStream<voice::SystemTTSPlaybackEvent>().stream();
  }
};

class RenderActivation final : public voice::VoiceAssistantSettingsGateway {
 public:
  QCoro::Task<voice::VoiceAssistantSettingsResponse> get(core::services::ProfileIdentityScope) override {
    // The profile and the number 4 match the ProfileIdentityScope override in the test, so the
    // answer belongs to the profile the dialog runs under.
    co_return voice::VoiceAssistantSettingsResponse{
        std::nullopt, true, voice::VoiceAssistantSettings{voice::ProfileAuthority{"profile-1", 4}, true, true, 2},
        voice::VoiceAssistantSettingsFailureCode::unspecified};
  }
  QCoro::Task<voice::VoiceAssistantSettingsResponse> updateVoiceAssistantSettings(bool, quint64, QString, core::services::ProfileIdentityScope,
                                                            bool) override {
    // The requested change is ignored. An empty scope is enough because get() does not look at its
    // argument.
    co_return co_await get({});
  }
};

// Runs several rounds over both event queues, because work finished in one round can queue more
// for the next, such as a resumed coroutine that then updates a widget.
void spin() {
  for (int i = 0; i < 8; ++i) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// VOICE_RENDER_DIR has to be a string literal supplied by the build, since QStringLiteral cannot
// take a runtime value.
void save(QWidget& host, const QString& name, QWidget* dialog, const deskui_testing::AccessibilityRules& rules) {
  deskui_testing::saveRender(host, dialog, QStringLiteral(VOICE_RENDER_DIR), name, rules);
}

// Each look is combined with each of the three shots, and every pass builds its own fakes,
// container and host, so nothing done in one picture can leak into the next.
TEST(VoiceSettingsRender, DialogsInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // Sets the process-wide default, so text formatted through a default QLocale follows the
    // language being drawn. It is put back to the C locale after the loops.
    QLocale::setDefault(look.locale);
    const auto& table = look.table;
    const auto& rules = look.rules;
    const auto& theme = look.theme;
    const QString& suffix = look.suffix;
    for (const char* shot : {"download_verifying", "download_failed", "voice_assistant"}) {
      auto tts = std::make_shared<RenderTTS>();
      voice::testing::ControllerRig rig;
      // The models are filled in before initialize() runs, so that they are already there when the
      // controller starts up.
      rig.service.asr.models = {voice::ASRModelInfo{"asr-1", "Paraformer streaming", {}, {}, {}, true, true},
                                voice::ASRModelInfo{"asr-2", "Zipformer bilingual", {}, {}, {}, true, false}};
      rig.service.kws.models = {voice::KWSModelInfo{"kws-1", "Wake words (zh)", {}, {}, 16000, true}};
      core::async::blockingWait(rig.controller->initialize());
      core::state::ProviderContainer scope(
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
           voice::systemTTSGatewayProvider.overrideWithValue(std::shared_ptr<voice::SystemTTSGateway>(tts)),
           voice::systemTTSPlaybackTargetProvider.overrideWithValue(std::optional<voice::SystemTTSPlaybackTarget>()),
           chatSessionGatewaysProvider.overrideWithValue(
               ChatSessionGateways{.failures = std::make_shared<testing::FakeFailureDescriber>()}),
           voice::voiceAssistantSettingsGatewayProvider.overrideWithValue(
               std::shared_ptr<voice::VoiceAssistantSettingsGateway>(std::make_shared<RenderActivation>())),
           core::services::profileIdentityScopeProvider.overrideWithValue(
               std::optional(core::services::ProfileIdentityScope{"profile-1", 4}))});
      // Declared after the container and the rig, so it is destroyed before them and its widgets
      // never outlive the scope they are attached to.
      Panel host;
      core::theme::ThemeScope::set(&host, theme);
      core::state::attachScope(host, scope);
      host.resize(960, 720);
      host.show();
      spin();
      QWidget* dialog = nullptr;
      const QString name = QString::fromLatin1(shot);
      if (name.startsWith("download")) {
        auto* download = new SystemTTSModelDownloadDialog(&host, tts->state.models[0]);
        download->open();
        // The dialog gets time to open and start listening before the first progress event is
        // added.
        spin();
        // 84 of 120 million gives a progress of 70 percent.
        tts->download->add(SystemTTSModelDownloadProgress{"voice-zh", SystemTTSModelDownloadStage::verifying,
                                                          84'000'000, 120'000'000, {}});
        // The failed shot first goes through verifying with the same counts, so the failure is
        // drawn on a dialog that already had progress to show.
        if (name.endsWith("failed")) {
          tts->download->add(SystemTTSModelDownloadProgress{"voice-zh", SystemTTSModelDownloadStage::failed,
                                                            84'000'000, 120'000'000, {}});
        }
        dialog = download;
      } else {
        // The rig keeps ownership of the controller, so this pointer gets a deleter that does
        // nothing; a normal one would delete it twice. The dialog must therefore be gone before
        // the rig is.
        auto controller = std::shared_ptr<voice::SpeechInputController>(rig.controller.get(), [](auto*) {});
        auto* settings = new VoiceAssistantInputSettingsDialog(&host, controller);
        settings->open();
        dialog = settings;
      }
      // Lets pending loads and layout settle before the picture is taken.
      spin();
      save(host, QStringLiteral("voice_%1_%2").arg(name, suffix), dialog, rules);
      // Deleted while the host, container and rig are still alive. The spin that follows runs
      // whatever the dialog left queued before those are torn down.
      delete dialog;
      spin();
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent
