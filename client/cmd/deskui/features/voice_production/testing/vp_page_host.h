/*
 * Runs voice production widgets against a provider container whose outside dependencies are
 * overridden with values the test controls. VpPages owns the container, the fake gateway and a
 * visible host widget; place puts a widget under that host and lets pending work run. The test
 * then acts on the widget, calls vpSpin to let the answers arrive, and reads the gateway's calls,
 * the audio log or the feedback. Dialogs open outside the host, so vpTop looks for them among all
 * top-level widgets.
 */
#pragma once

// A host for the voice production widgets in tests: a scope with the in-memory gateway, pickers
// that answer what the test sets, no audio output, and every feedback message kept.

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"
#include "features/voice_production/testing/fake_voice_production_gateway.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>

namespace features::voice_production::testing {

// Repeats because work done in one round can post more for the next. A round ends early when
// nothing is pending, so the count is no fixed waiting time.
inline void vpSpin(int rounds = 20) {
  for (int i = 0; i < rounds; ++i) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// The first visible top-level widget of that name, or a child of one.
template <class T = QWidget>
T* vpTop(const QString& name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    // A visible top-level widget of that name but of another type ends the search with null.
    if (top->objectName() == name) return qobject_cast<T*>(top);
    if (auto* found = top->findChild<T*>(name)) return found;
  }
  return nullptr;
}

// Records what it was asked to play and stop.
class RecordingAudio final : public ChapterAudioPlayer {
 public:
  explicit RecordingAudio(QStringList* log) : log_(log) {}
  void play(const QString& path) override {
    if (log_ != nullptr) log_->append(QStringLiteral("play ") + path);
  }
  void stop() override {
    if (log_ != nullptr) log_->append(QStringLiteral("stop"));
  }

 private:
  // Not owned, and must outlive the player; null means nothing is recorded.
  QStringList* log_;
};

struct VpPages {
  VpPages()
      : container(
            {voiceProductionGatewayProvider.overrideWithValue(static_cast<VoiceProductionGateway*>(&gateway)),
             ttsWorkerRunningProvider.overrideWith([this](core::state::Ref& ref) { return ref.watch(ttsRunning); }),
             core::connection::isConnectedProvider.overrideWithValue(true),
             auth::isLoggedInProvider.overrideWithValue(false),
             identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
             agent::llmProviderListProvider.overrideWith(core::async::bindFrame(
                 [](auto* self, core::state::Ref&) -> QCoro::Task<QList<agent::ProviderDetail>> {
                   // Read each time the provider runs, so a later change shows only once it runs
                   // again.
                   if (self->providersFail) throw core::services::StateError(QStringLiteral("down"));
                   co_return self->providers;
                 },
                 this)),
             chapterAudioPlayerFactoryProvider.overrideWithValue(std::function<std::unique_ptr<ChapterAudioPlayer>()>(
                 [this] { return std::make_unique<RecordingAudio>(&audio); })),
             vpPickersProvider.overrideWithValue(
                 VpPickers{[this](QWidget*, const QString&, const QStringList&) { return pickedFile; },
                           [this](QWidget*, const QString&) { return pickedFolder; }})}),
        feedbackSub(container.listen(core::feedback::appFeedbackProvider,
                                     [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                       // An empty value carries no message and is not kept.
                                       if (e) feedback.append(*e);
                                     })) {
    host.resize(1100, 800);
    new QVBoxLayout(&host);
    core::state::attachScope(host, container);
    host.show();
  }
  ~VpPages() {
    // Dialogs still open are rejected while the container and the host exist, and the rounds after
    // that let the code waiting on them finish before the members go.
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
    }
    vpSpin(5);
  }
  template <class W>
  W* place(W* widget) {
    // The layout makes the host the widget's parent, so the host deletes it.
    host.layout()->addWidget(widget);
    vpSpin();
    return widget;
  }
  [[nodiscard]] QString lastFeedback() const { return feedback.isEmpty() ? QString() : feedback.last().message; }

  // Starts as false; ttsWorkerRunningProvider is overridden to watch it, so a change here reaches
  // the pages through that one.
  inline static const core::state::StateProvider<bool> ttsRunning{[](core::state::Ref&) { return false; }};
  // The order of the members matters. What the overrides point to stands before container and so
  // outlives it, feedback stands before the subscription that appends to it, and host comes last
  // so that its widgets are destroyed while their scope still lives.
  FakeVoiceProductionGateway gateway;
  QList<agent::ProviderDetail> providers;
  bool providersFail = false;
  std::optional<QString> pickedFile;
  std::optional<QString> pickedFolder;
  QStringList audio;
  core::state::ProviderContainer container;
  QList<core::feedback::AppFeedbackEvent> feedback;
  core::state::ProviderSubscription feedbackSub;
  QWidget host;
};

}  // namespace features::voice_production::testing
