#pragma once

// The voice assistant's two switches (master and wake word), kept by the node agent per profile
// and changed under the settings' revision, through their store (core/state/record_store.h).

#include "core/services/profile_identity_scope.h"
#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/voice/domain/speech_records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <stdexcept>

namespace features::voice {

enum class VoiceAssistantSettingsFailureCode {
  unspecified = 0,
  invalidArgument = 1,
  profileGenerationMismatch = 2,
  revisionConflict = 3,
  requestConflict = 4,
  profileUnavailable = 5,
  internal = 6,
  ttsUnavailable = 7,
};

struct VoiceAssistantSettings {
  std::optional<ProfileAuthority> authority;
  bool enabled = false;
  bool wakeEnabled = false;
  quint64 revision = 0;
};

struct VoiceAssistantSettingsResponse {
  std::optional<NodeError> error;
  bool success = false;
  std::optional<VoiceAssistantSettings> settings;
  VoiceAssistantSettingsFailureCode failureCode = VoiceAssistantSettingsFailureCode::unspecified;
};

class VoiceAssistantSettingsGateway {
 public:
  virtual ~VoiceAssistantSettingsGateway() = default;
  virtual QCoro::Task<VoiceAssistantSettingsResponse> get(core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<VoiceAssistantSettingsResponse> updateVoiceAssistantSettings(bool enabled, quint64 expectedRevision, QString requestId,
                                                             core::services::ProfileIdentityScope scope,
                                                             bool wakeEnabled) = 0;
};

[[nodiscard]] std::shared_ptr<VoiceAssistantSettingsGateway> makeVoiceAssistantSettingsGrpcGateway();

// The node refused the settings because speech output is not ready.
class VoiceAssistantTtsUnavailable final : public std::runtime_error {
 public:
  VoiceAssistantTtsUnavailable() : std::runtime_error("voice assistant speech output unavailable") {}
};

// unavailable: the settings could not be read (nothing stored); saving: a change is on its way.
enum class VoiceAssistantActivationPhase { loading, ready, saving, unavailable };

// The two switches as the node agent stores them for one profile, at their revision.
struct VoiceAssistantSwitches {
  bool enabled = false;
  bool wakeEnabled = false;
  quint64 revision = 0;
  core::services::ProfileIdentityScope scope;
  friend bool operator==(const VoiceAssistantSwitches&, const VoiceAssistantSwitches&) = default;
};

struct VoiceAssistantActivationState {
  VoiceAssistantActivationPhase phase = VoiceAssistantActivationPhase::loading;
  // What the assistant acts on: the stored switch, off at once while switching off, on only once
  // the node agent confirms.
  bool enabled = false;
  bool wakeEnabled = false;
  quint64 revision = 0;
  std::optional<core::services::ProfileIdentityScope> scope;
  std::optional<QString> error;
  // What the switches show: the user's while it is written, else the stored ones.
  bool shownEnabled = false;
  bool shownWakeEnabled = false;
  friend bool operator==(const VoiceAssistantActivationState&, const VoiceAssistantActivationState&) = default;
};

// The one store of the switches of the signed-in profile: another profile or generation starts it
// from nothing. Read when first watched and again after a failed change, so that a refused or
// stale answer shows what the node agent holds, never off in its place.
class VoiceAssistantActivationController final
    : public core::state::RecordStore<VoiceAssistantSwitches, VoiceAssistantActivationState> {
 public:
  // Sets the master switch on the switches as read and keeps the wake switch; throws the failure
  // of a change not kept.
  QCoro::Task<void> setEnabled(bool enabled);
  QCoro::Task<void> setWakeEnabled(bool wakeEnabled);

 protected:
  QCoro::Task<VoiceAssistantSwitches> readRecord() override;
  // Under the stored revision; a stale answer or one of another profile is a failure.
  QCoro::Task<VoiceAssistantSwitches> writeRecord(VoiceAssistantSwitches switches) override;
  [[nodiscard]] bool holds(const VoiceAssistantSwitches& asked, const VoiceAssistantSwitches& answer) const override {
    return answer.enabled == asked.enabled && answer.wakeEnabled == asked.wakeEnabled;
  }
  [[nodiscard]] bool readsWhenBuilt() const override { return true; }
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  [[nodiscard]] std::optional<QString> recordScope() override;
  [[nodiscard]] VoiceAssistantActivationState present(
      const core::state::RecordState<VoiceAssistantSwitches>& record) const override;

 private:
  QCoro::Task<void> update(std::function<void(VoiceAssistantSwitches&)> edit);

  std::optional<core::services::ProfileIdentityScope> scope_;
};

// The answer's state for the scope; throws VoiceAssistantTtsUnavailable, the authority error, or the
// common failure of the answer.
[[nodiscard]] VoiceAssistantActivationState voiceAssistantStateOf(const VoiceAssistantSettingsResponse& response,
                                                                  const core::services::ProfileIdentityScope& scope);

extern const core::state::Provider<std::shared_ptr<VoiceAssistantSettingsGateway>>
    voiceAssistantSettingsGatewayProvider;

extern const core::state::NotifierProvider<VoiceAssistantActivationController> voiceAssistantActivationProvider;

}  // namespace features::voice
