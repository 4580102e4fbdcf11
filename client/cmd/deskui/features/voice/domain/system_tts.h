#pragma once

// System speech: the node agent reads the assistant's answers aloud. The notifier keeps the node's
// state current (a 1 s poll), switches reading on and off, controls playback, downloads a model,
// and while reading is on keeps a playback watch bound to the current space, thread and realtime
// voice session.

#include "core/async/clock.h"
#include "core/connection/watch_reopener.h"
#include "core/connection/stream_key.h"
#include "core/async/stream.h"
#include "core/paging/reopen_policy.h"
#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/voice/domain/speech_records.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace features::voice {

enum class SystemTTSPlaybackState { unspecified = 0, disabled = 1, idle = 2, playing = 3, paused = 4, unavailable = 5, failed = 6 };
enum class SystemTTSControlAction { unspecified = 0, pause = 1, resume = 2, stop = 3 };
enum class SystemTTSUtteranceStatus { unspecified = 0, started = 1, completed = 2, cancelled = 3, failed = 4 };
enum class SystemTTSPlaybackBoundaryReason { unspecified = 0, superseded = 1, runCancelled = 2, runFailed = 3 };
enum class SystemTTSModelDownloadStage { unspecified = 0, downloading = 1, verifying = 2, installing = 3, completed = 4, failed = 5 };

struct SystemTTSConfiguration {
  bool enabled = false;
  QString voiceIdentifier;
  double rate = 0;
  double pitch = 0;
  friend bool operator==(const SystemTTSConfiguration&, const SystemTTSConfiguration&) = default;
};

struct SystemTTSVoice {
  QString voiceIdentifier;
  QString displayName;
  QString locale;
  bool installed = false;
  friend bool operator==(const SystemTTSVoice&, const SystemTTSVoice&) = default;
};

struct SystemTTSModel {
  QString modelId;
  QString displayName;
  QStringList locales;
  quint64 approximateInstalledBytes = 0;
  bool installed = false;
  friend bool operator==(const SystemTTSModel&, const SystemTTSModel&) = default;
};

struct SystemTTSState {
  bool available = false;
  QString backend;
  SystemTTSPlaybackState playbackState = SystemTTSPlaybackState::unspecified;
  SystemTTSConfiguration configuration;
  std::vector<SystemTTSVoice> voices;
  std::vector<SystemTTSModel> models;
  friend bool operator==(const SystemTTSState&, const SystemTTSState&) = default;
};

struct SystemTTSUtteranceTerminal {
  quint64 utteranceSequence = 0;
  SystemTTSUtteranceStatus status = SystemTTSUtteranceStatus::unspecified;
  std::optional<NodeError> error;
};

struct SystemTTSPlaybackBoundary {
  SystemTTSPlaybackBoundaryReason reason = SystemTTSPlaybackBoundaryReason::unspecified;
};

struct SystemTTSPlaybackEvent {
  using Payload = std::variant<std::monostate, SystemTTSUtteranceTerminal, SystemTTSPlaybackBoundary>;
  quint64 sequence = 0;
  Payload payload;
};

struct SystemTTSModelDownloadProgress {
  QString modelId;
  SystemTTSModelDownloadStage stage = SystemTTSModelDownloadStage::unspecified;
  quint64 downloadedBytes = 0;
  quint64 totalBytes = 0;
  std::optional<NodeError> error;
};

struct SystemTTSPlaybackTarget {
  QString spaceId;
  QString threadId;
  QString mediaSessionId;
  QString mediaSessionGeneration;
  friend bool operator==(const SystemTTSPlaybackTarget&, const SystemTTSPlaybackTarget&) = default;
};

class SystemTTSGateway {
 public:
  virtual ~SystemTTSGateway() = default;
  // Each throws the common failure of an unsuccessful answer or one without a state.
  virtual QCoro::Task<SystemTTSState> inspect() = 0;
  virtual QCoro::Task<SystemTTSState> configure(SystemTTSConfiguration configuration) = 0;
  virtual QCoro::Task<SystemTTSState> control(SystemTTSControlAction action) = 0;
  virtual core::async::Stream<SystemTTSModelDownloadProgress> downloadModel(QString modelId) = 0;
  virtual core::async::Stream<SystemTTSPlaybackEvent> watchPlayback(const core::connection::StreamKey& key,
                                                                    QString playbackId,
                                                                    SystemTTSPlaybackTarget target) = 0;
};

[[nodiscard]] std::shared_ptr<SystemTTSGateway> systemTTSGrpcService();

inline constexpr std::chrono::seconds kSystemTTSPollInterval{1};
// A poll that fails waits as the one reconnect policy does: 1 s doubling to 30 s, and on at 30 s.
inline constexpr core::paging::ReopenSchedule kSystemTTSPollFailures{.first = std::chrono::seconds(1),
                                                                     .longest = std::chrono::seconds(30),
                                                                     .maxReopens = 10,
                                                                     .cleanStretch = std::chrono::seconds(30),
                                                                     .growth = core::paging::ReopenGrowth::doubling};

// The stored configuration of system speech, the one store of that record
// (core/state/record_store.h). Every state the node agent answers (a read, a poll, an action's
// answer) is offered to it. A switch is built on the configuration as last read with only
// enabled changed, one write at a time, and no read that started before a write's answer lands
// over it. The whole state a write answers goes to systemTTSProvider.
class SystemTTSConfigurationStore final : public core::state::RecordStore<SystemTTSConfiguration> {
 protected:
  QCoro::Task<SystemTTSConfiguration> readRecord() override;
  QCoro::Task<SystemTTSConfiguration> writeRecord(SystemTTSConfiguration configuration) override;
  // The user changes only enabled: the node agent may keep its own voice, rate and pitch.
  [[nodiscard]] bool holds(const SystemTTSConfiguration& asked, const SystemTTSConfiguration& answer) const override {
    return answer.enabled == asked.enabled;
  }
};

extern const core::state::NotifierProvider<SystemTTSConfigurationStore> systemTTSConfigurationProvider;

// A switch the node agent answered with another configuration than the one asked.
class SystemTTSConfigurationKeptOther final : public std::runtime_error {
 public:
  SystemTTSConfigurationKeptOther() : std::runtime_error("System TTS configuration was not kept") {}
};

class SystemTTSNotifier final : public core::state::AsyncNotifier<SystemTTSState> {
 public:
  ~SystemTTSNotifier() override;
  QCoro::Task<SystemTTSState> build() override;
  // A download's progress re-publishes an unchanged state: its watchers read the progress.
  [[nodiscard]] bool updateShouldNotify(const core::state::AsyncValue<SystemTTSState>& previous,
                                        const core::state::AsyncValue<SystemTTSState>& next) const override {
    return republishing_ || !(previous == next);
  }

  // Through the configuration's store; throws the failure of a write not kept, or
  // SystemTTSConfigurationKeptOther.
  QCoro::Task<void> setEnabled(bool enabled);
  // Where a write of the configuration hands the state it answered.
  [[nodiscard]] std::function<void(SystemTTSState)> configuredSink();
  QCoro::Task<void> pause() { return control(SystemTTSControlAction::pause); }
  QCoro::Task<void> resume() { return control(SystemTTSControlAction::resume); }
  QCoro::Task<void> stop() { return control(SystemTTSControlAction::stop); }
  QCoro::Task<void> downloadModel(QString modelId);
  void clearModelDownloadProgress();
  [[nodiscard]] bool modelDownloading() const;
  [[nodiscard]] const std::optional<SystemTTSModelDownloadProgress>& downloadProgress() const { return progress_; }

 private:
  QCoro::Task<void> control(SystemTTSControlAction action);
  // The poll runs while a page shows the state: every second, a failed read waiting longer each
  // time; hidden, it asks nothing, and shown again or on the node agent's return it reads at once.
  // Nothing is asked of a new node agent process before it said whose account it holds.
  void schedulePolling();
  void pollAfter(core::async::Duration wait);
  void poll();
  void setTarget(const std::optional<SystemTTSPlaybackTarget>& target);
  void stopWatch();
  void restartWatch();
  void openWatch(const core::connection::StreamKey& key);
  void acceptEvent(quint64 g, const SystemTTSPlaybackEvent& event);
  // A state the node agent answered to a read started at ticket: its configuration goes to the store.
  void offerConfiguration(core::state::RecordTicket ticket, const SystemTTSState& state);
  void acceptConfigured(SystemTTSState next);

  std::shared_ptr<SystemTTSGateway> gateway_;
  core::async::Timer pollTimer_;
  core::paging::ReopenPolicy pollFailures_{QStringLiteral("InspectSystemTTS"), kSystemTTSPollFailures};
  // When the last read was answered, on the core clock.
  core::async::Duration lastRead_{0};
  std::optional<SystemTTSPlaybackTarget> target_;
  // The playback watch's end (clean, failed or refused) is the last step of its row: past it the
  // watch opens again every 30 s while the playback is shown; the node agent's return and a sign-in
  // open it at once.
  core::connection::WatchReopener reopens_{QStringLiteral("WatchSystemTTSPlayback"),
                                           {.first = std::chrono::seconds(30),
                                            .longest = std::chrono::seconds(30),
                                            .maxReopens = 0,
                                            .cleanStretch = std::chrono::seconds(30)}};
  quint64 watchGeneration_ = 0;
  quint64 lastPlaybackSequence_ = 0;
  quint64 lastUtteranceSequence_ = 0;
  bool ttsEnabled_ = false;
  bool subscribed_ = false;
  std::optional<SystemTTSModelDownloadProgress> progress_;
  bool republishing_ = false;
  // A poll's read is out: the next waits for its answer.
  bool inspecting_ = false;
  // Raised by every action sent and answered, so that a read begun before an action's answer does
  // not replace it.
  quint64 stateGeneration_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const core::state::Provider<std::shared_ptr<SystemTTSGateway>> systemTTSGatewayProvider;

// A target only with an active space, a current thread and a ready realtime voice session.
[[nodiscard]] std::optional<SystemTTSPlaybackTarget> systemTTSPlaybackTargetOf(core::state::Ref& ref);
extern const core::state::Provider<std::optional<SystemTTSPlaybackTarget>> systemTTSPlaybackTargetProvider;

extern const core::state::AsyncNotifierProvider<SystemTTSNotifier> systemTTSProvider;

}  // namespace features::voice
