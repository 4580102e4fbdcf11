#pragma once

// The client's voice input: wake-word listening through the node agent's wake-word service,
// streaming recognition over the realtime voice session, and the hand-over of each final
// transcript that belongs to the session it opened (to the composer, or as a workbench command).
// It also holds the local speech-input settings and the model lists, and runs model downloads.
//
// One controller per application scope. Everything runs on the Qt thread; the only guard against
// interleaving is the operation generation: a start that lost a race cleans up what it opened
// itself and returns without error.

#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/voice/domain/speech_input_records.h"
#include "features/voice/domain/speech_input_service.h"
#include "features/voice/domain/speech_input_settings.h"
#include "features/voice/domain/speech_workbench_command.h"
#include "features/voice/domain/voice_session_state.h"

#include <QObject>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace features::voice {

enum class SpeechInputMode { idle, listeningWakeWord, testingWakeWord, transcribing };

// The realtime session on which the running transcription was confirmed.
struct SpeechTranscriptionAuthority {
  QString sessionId;
  QString sessionGeneration;
  std::optional<SpeechSessionTarget> target;
  std::optional<core::services::ProfileIdentityScope> profile;
  QString userId;

  [[nodiscard]] bool matchesTarget(const SpeechSessionTarget& other) const { return target && *target == other; }
};

using SpeechTranscriptListener = std::shared_ptr<const std::function<void(QString)>>;

class SpeechInputController final : public QObject {
  Q_OBJECT

 public:
  struct Collaborators {
    // Opens the realtime session and answers its state afterwards.
    std::function<QCoro::Task<VoiceSessionState>(VoiceRealtimePurpose, std::optional<SpeechSessionTarget>, bool)>
        startVoiceSession;
    std::function<QCoro::Task<void>()> closeVoiceSession;
    std::function<std::optional<core::services::ProfileIdentityScope>()> readProfileScope;
    SpeechInputService* service = nullptr;
    std::shared_ptr<SpeechInputSettingsStore> settingsStore;
  };

  explicit SpeechInputController(Collaborators collaborators, QObject* parent = nullptr);
  ~SpeechInputController() override;

  // Reads.
  [[nodiscard]] SpeechInputMode mode() const { return mode_; }
  [[nodiscard]] const SpeechInputSettings& settings() const { return settings_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const QString& transcript() const { return transcript_; }
  [[nodiscard]] int recognitionActivity() const { return recognitionActivity_; }
  [[nodiscard]] const std::optional<SpeechTranscriptionAuthority>& authority() const { return authority_; }
  [[nodiscard]] const std::optional<VoiceFinalTranscript>& finalTranscript() const { return finalTranscript_; }
  [[nodiscard]] std::vector<ASRModelInfo> asrModels() const { return asrModels_; }
  [[nodiscard]] std::vector<KWSModelInfo> kwsModels() const { return kwsModels_; }
  [[nodiscard]] const std::optional<ASRModelDownloadProgress>& asrDownloadProgress() const { return asrProgress_; }
  [[nodiscard]] const std::optional<KWSModelDownloadProgress>& kwsDownloadProgress() const { return kwsProgress_; }
  [[nodiscard]] bool kwsReady() const;
  [[nodiscard]] bool streamingASRReady() const;
  [[nodiscard]] bool modelDownloading() const;
  [[nodiscard]] bool kwsModelDownloading() const;
  [[nodiscard]] bool isInitialized() const { return initialized_; }

  QCoro::Task<void> initialize();
  QCoro::Task<void> refreshCapabilities();
  QCoro::Task<void> loadSettings();
  // How a wake session's watch opens: once the session is started, through `follow`, which hands
  // the watch's open to the reopener of whoever keeps the session (false: it no longer reads).
  using WakeFollow = std::function<bool(const std::function<void(const core::connection::StreamKey&)>&)>;
  // The app-wide listener's session: its watch opens through that listener's reopener.
  QCoro::Task<void> startWakeWordListening(WakeFollow follow, std::function<void()> onWake);
  // The settings' test: one session, with a watch of its own that nothing opens again.
  QCoro::Task<void> startWakeWordTest(std::function<void()> onWake);
  QCoro::Task<void> startTranscription(std::function<void(QString)> onFinal,
                                       std::optional<core::services::ProfileIdentityScope> profile = std::nullopt,
                                       std::optional<SpeechSessionTarget> target = std::nullopt);
  void acceptSessionState(const VoiceSessionState& state);
  QCoro::Task<void> stop(bool cancelPending = true, bool clearTranscript = false);
  void attachTranscriptListener(SpeechTranscriptListener listener);
  void detachTranscriptListener(const SpeechTranscriptListener& listener);
  void deliverTranscript(const QString& text);

  // Workbench commands and the spoken answer.
  QCoro::Task<void> deliverWorkbenchCommand(QString text, SpeechSessionTarget target);
  void attachWorkbenchCommandListener(SpeechWorkbenchCommandListener listener) { dispatcher_.attach(std::move(listener)); }
  void detachWorkbenchCommandListener(const SpeechWorkbenchCommandListener& listener) { dispatcher_.detach(listener); }
  QCoro::Task<void> waitForAssistantOutput();

  // Settings and models.
  QCoro::Task<ValidateWakeWordResponse> saveWakeWord(QString phrase);
  QCoro::Task<void> selectASRModel(QString modelId);
  QCoro::Task<void> downloadASRModel(QString modelId);
  QCoro::Task<void> downloadKWSModel(QString modelId);
  QCoro::Task<void> cancelKWSModelDownload();

  void dispose();

 signals:
  void changed();

 private:
  QCoro::Task<void> startWakeWord(WakeFollow follow, std::function<void()> onWake, bool testOnly);
  void acceptWakeEvent(const WakeWordSessionEvent& event, const std::function<void()>& onWake);
  void acceptRecognitionActivity(const VoiceSessionState& state);
  [[nodiscard]] std::optional<KWSModelInfo> selectedKWSModel() const;
  [[nodiscard]] std::optional<ASRModelInfo> selectedASRModel() const;
  [[nodiscard]] WakeWordDefinition keyword(const QString& phrase) const;
  void notify();
  void stopLater(bool clearTranscript);

  Collaborators c_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SpeechInputMode mode_ = SpeechInputMode::idle;
  SpeechInputSettings settings_;
  std::vector<ASRModelInfo> asrModels_;
  std::vector<KWSModelInfo> kwsModels_;
  std::optional<ASRModelDownloadProgress> asrProgress_;
  std::optional<KWSModelDownloadProgress> kwsProgress_;
  std::shared_ptr<core::async::Subscription> wakeSubscription_ = std::make_shared<core::async::Subscription>();
  // The wake word test's watch: its own, opened once per test session.
  core::connection::WatchReopener wakeTest_{QStringLiteral("WatchWakeWordSession"), {}};
  QString wakeSessionId_;
  quint64 lastWakeSequence_ = 0;
  std::optional<QString> error_;
  bool initialized_ = false;
  bool settingsLoaded_ = false;
  bool disposed_ = false;
  quint64 generation_ = 0;
  SpeechTranscriptListener transcriptListener_;
  std::function<void(QString)> finalTranscriptHandler_;
  QString transcript_;
  QString lastFinalInputTurnId_;
  std::optional<VoiceFinalTranscript> finalTranscript_;
  std::optional<SpeechTranscriptionAuthority> authority_;
  int recognitionActivity_ = 0;
  QString lastInterimKey_;
  std::optional<VoiceSessionPhase> lastPhase_;
  SpeechWorkbenchCommandDispatcher dispatcher_;
  std::shared_ptr<SpeechOutputWaiter> outputWaiter_ = std::make_shared<SpeechOutputWaiter>();
};

// The app's one controller, bound to the realtime voice session, the profile scope, the current
// project and the voice assistant switch.
[[nodiscard]] std::shared_ptr<SpeechInputController> buildSpeechInputController(core::state::Ref& ref);

extern const core::state::Provider<std::shared_ptr<SpeechInputController>> speechInputControllerProvider;

}  // namespace features::voice
