#pragma once

// The voice assistant's two switches (master and wake word), kept by the node agent per profile
// and changed under the settings' revision.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/voice/domain/speech_records.h"

#include <QCoro/QCoroTask>
#include <QString>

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
  virtual QCoro::Task<VoiceAssistantSettingsResponse> update(bool enabled, quint64 expectedRevision, QString requestId,
                                                             core::services::ProfileIdentityScope scope,
                                                             bool wakeEnabled) = 0;
};

[[nodiscard]] std::shared_ptr<VoiceAssistantSettingsGateway> makeVoiceAssistantSettingsGrpcGateway();

// The node refused the settings because speech output is not ready.
class VoiceAssistantTtsUnavailable final : public std::runtime_error {
 public:
  VoiceAssistantTtsUnavailable() : std::runtime_error("voice assistant speech output unavailable") {}
};

enum class VoiceAssistantActivationPhase { loading, ready, saving, unavailable };

struct VoiceAssistantActivationState {
  VoiceAssistantActivationPhase phase = VoiceAssistantActivationPhase::loading;
  bool enabled = false;
  bool wakeEnabled = false;
  quint64 revision = 0;
  std::optional<core::services::ProfileIdentityScope> scope;
  std::optional<QString> error;
  friend bool operator==(const VoiceAssistantActivationState&, const VoiceAssistantActivationState&) = default;
};

class VoiceAssistantActivationController final : public core::state::Notifier<VoiceAssistantActivationState> {
 public:
  VoiceAssistantActivationState build() override;
  // Sets the master switch and keeps the wake switch; throws every failure (the state then reads
  // unavailable).
  QCoro::Task<void> setEnabled(bool enabled);
  QCoro::Task<void> setWakeEnabled(bool wakeEnabled);

 private:
  QCoro::Task<void> load(core::services::ProfileIdentityScope scope, quint64 g);
  QCoro::Task<void> update(bool enabled, bool wakeEnabled);
  [[nodiscard]] bool current(const core::services::ProfileIdentityScope& scope, quint64 g,
                             const core::state::BuildToken& token);

  std::shared_ptr<VoiceAssistantSettingsGateway> gateway_;
  quint64 requestGeneration_ = 0;
};

// The answer's state for the scope; throws VoiceAssistantTtsUnavailable, the authority error, or the
// common failure of the answer.
[[nodiscard]] VoiceAssistantActivationState voiceAssistantStateOf(const VoiceAssistantSettingsResponse& response,
                                                                  const core::services::ProfileIdentityScope& scope);

extern const core::state::Provider<std::shared_ptr<VoiceAssistantSettingsGateway>>
    voiceAssistantSettingsGatewayProvider;

extern const core::state::NotifierProvider<VoiceAssistantActivationController> voiceAssistantActivationProvider;

}  // namespace features::voice
