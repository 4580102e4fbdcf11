#pragma once

// The app-wide voice assistant's state machine: it keeps a wake-word session running while
// listening is allowed, and on the wake phrase runs one wake cycle (record a command in the
// voice-interaction project, open the chat, hand the command to the composer, wait for the
// spoken answer) before it listens again. A change of account, profile, space or the master
// switch ends a cycle at once.

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/reopen_policy.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/voice/domain/speech_workbench_command.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace features::agent {

enum class GlobalSpeechPhase { hidden, listening, transcribing, executing, speaking, restoring, stopped, error };

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

// What a wake cycle asks of the app's speech input.
class WakeSpeechPort {
 public:
  virtual ~WakeSpeechPort() = default;
  virtual QCoro::Task<void> loadSettings() = 0;
  virtual QCoro::Task<void> initialize() = 0;
  // Hands a wake session's watch open to the listener's reopener (false: it no longer reads).
  using WakeFollow = std::function<bool(const std::function<void(const core::connection::StreamKey&)>&)>;
  // The session's watch opens through `follow`, once the session is started.
  virtual QCoro::Task<void> startWakeWordListening(WakeFollow follow, std::function<void()> onWake) = 0;
  virtual QCoro::Task<void> stop(bool clearTranscript) = 0;
  [[nodiscard]] virtual bool isIdle() const = 0;
  [[nodiscard]] virtual bool isTranscribing() const = 0;
  // Grows with every sign of recognition.
  [[nodiscard]] virtual int recognitionActivity() const = 0;
  virtual QCoro::Task<void> startTranscription(std::function<void(QString)> onFinal,
                                               core::services::ProfileIdentityScope profile,
                                               voice::SpeechSessionTarget target) = 0;
  // The account the node confirmed the transcription for; empty without one.
  [[nodiscard]] virtual QString transcriptionUserId() const = 0;
  virtual QCoro::Task<void> deliverWorkbenchCommand(QString text, voice::SpeechSessionTarget target) = 0;
  virtual QCoro::Task<void> waitForAssistantOutput() = 0;
  // Every change notification of the speech input, for as long as context lives.
  virtual void onChanged(QObject* context, std::function<void()> callback) = 0;
};

// The app's port over the app-wide speech input controller.
[[nodiscard]] std::shared_ptr<WakeSpeechPort> appWakeSpeechPort(core::state::ProviderContainer& container);
extern const core::state::Provider<std::function<std::shared_ptr<WakeSpeechPort>(core::state::ProviderContainer&)>>
    wakeSpeechPortFactoryProvider;

// No project with an AI provider is selected.
class VoiceConfigurationRequired final : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "voice configuration required"; }
};

class GlobalSpeechWakeMachine final : public QObject {
  Q_OBJECT

 public:
  struct Timeouts {
    core::async::Duration recognitionWindow{std::chrono::seconds(5)};
    core::async::Duration syncRetry{std::chrono::seconds(10)};
  };

  GlobalSpeechWakeMachine(core::state::ProviderContainer& container, std::shared_ptr<WakeSpeechPort> speech,
                          std::function<void(const QString&)> navigate, Timeouts timeouts, QObject* parent = nullptr);
  ~GlobalSpeechWakeMachine() override;

  void setEnabled(bool enabled);
  void setLifecycle(AppLifecycle state);
  // Starts the first sync after the current frame.
  void start();

  [[nodiscard]] GlobalSpeechPhase phase() const { return phase_; }
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] bool isHandlingWake() const { return handlingWake_; }
  [[nodiscard]] bool errorHeld() const { return errorHeld_; }
  [[nodiscard]] bool configurationRequired() const { return configurationRequired_; }
  [[nodiscard]] bool stoppedByUser() const { return stoppedByUser_; }
  [[nodiscard]] bool listeningAllowed() const;

  // The status card's actions.
  void stopByUser();
  // Marks the assistant stopped for the settings visit; the error stays until the next sync.
  void openConfiguration() { stoppedByUser_ = true; }
  void resumeByUser();
  void dismissError();
  // A failed cancel-run or stop-playback control of the card: always shown.
  void reportControlFailure(const std::exception_ptr& error, bool answerGenerated);

  // The detection callback of the wake-word session.
  QCoro::Task<> handleWakeDetected();
  QCoro::Task<> sync();

 signals:
  void changed();
  // The main action of the status card should take the focus.
  void focusActionRequested();

 private:
  struct Authority {
    core::services::ProfileIdentityScope scope;
    QString accountId;
    QString spaceId;
  };

  void setPhase(GlobalSpeechPhase phase, const QString& message, bool focusAction = false);
  // shown: the card's text instead of the one the error reads as.
  void publishError(const std::exception_ptr& error, bool answerGenerated, std::optional<QString> shown = std::nullopt);
  // A sync failed: tried again after the policy's wait, or given up with the card saying so.
  void retryFailedSync(const std::exception_ptr& error);
  void invalidateAuthority(const QString& reason);
  QCoro::Task<> awaitCurrentAuthority(QCoro::Task<> task);
  void requireExpectedSpace(const Authority& authority);
  void requireExpectedAuthority(const Authority& authority);
  void handleSpeechChanged();
  void startRecognitionWindow(std::shared_ptr<core::async::Completer<>> completer, int revisionBefore);
  void resetRecognitionTimer();
  void cancelRecognitionWindow();
  void scheduleSync();
  // The wake-word session stopped on its own while listening (its watch ended or failed).
  void reopenWakeWord();
  // A user's start, or a change of what allows listening: the reopens begin a new row.
  void forgetWakeReopens();
  // The node agent returned (after an outage, or a new one after a restart).
  void followNodeAgentBack();
  [[nodiscard]] QString text(const char* key, const char* fallback) const;

  core::state::ProviderContainer& container_;
  std::shared_ptr<WakeSpeechPort> speech_;
  std::function<void(const QString&)> navigate_;
  Timeouts timeouts_;
  bool enabled_ = false;
  AppLifecycle lifecycle_ = AppLifecycle::resumed;
  GlobalSpeechPhase phase_ = GlobalSpeechPhase::hidden;
  QString message_;
  bool syncing_ = false;
  bool syncAgain_ = false;
  // A node agent that refuses every start must not make this try again every 10 s for ever.
  core::connection::WatchReopener syncRetries_;
  // Its row ended: nothing starts it but a return, 恢复唤醒 or a new enablement.
  bool startGivenUp_ = false;
  // A node agent that ends every wake session at once must not make this restart it quickly for
  // ever; past its row it goes on at its longest wait, since the connection may see nothing wrong.
  // Each opening starts the session (a sync) before its watch follows.
  core::connection::WatchReopener wakeReopens_;
  // A sync opens the reopener's new row itself: its read is that sync.
  bool startingRow_ = false;
  bool handlingWake_ = false;
  std::exception_ptr authorityError_;
  std::shared_ptr<core::async::Completer<>> authorityLost_;
  core::async::Timer inactivityTimer_;
  std::shared_ptr<core::async::Completer<>> inactivityCompleter_;
  int observedActivity_ = 0;
  bool transcriptionSeen_ = false;
  bool stoppedByUser_ = false;
  bool errorHeld_ = false;
  bool configurationRequired_ = false;
  std::vector<core::state::ProviderSubscription> subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace features::agent
