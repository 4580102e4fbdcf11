#pragma once

// The one state holder of voice identity and voice guests for a profile scope. It loads the
// identity state, the templates, the guest capability catalogue and the guests together, checks
// every answer before it is shown, and runs every change one at a time, reloading after each.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/account/identity/domain/voice_identity_records.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace features::identity {

enum class VoiceIdentityPhase { loading, ready, mutating, failed };

struct VoiceIdentityPageState {
  core::services::ProfileIdentityScope scope;
  VoiceIdentityPhase phase = VoiceIdentityPhase::loading;
  std::optional<VoiceIdentityState> identity;
  std::optional<GuestCapabilityCatalog> catalog;
  QList<VoiceTemplateRecord> templates;
  QList<ProfileGuest> guests;
  std::optional<VoiceIdentityModelDownloadProgress> download;
  std::optional<QString> error;

  struct Changes {
    std::optional<VoiceIdentityPhase> phase;
    std::optional<VoiceIdentityModelDownloadProgress> download;
    std::optional<QString> error;
    bool clearDownload = false;
    bool clearError = false;
  };
  // Keeps the scope and the loaded data.
  [[nodiscard]] VoiceIdentityPageState copyWith(Changes changes) const;

  // The guests with this id, in list order (the list does not promise unique ids).
  [[nodiscard]] QList<ProfileGuest> guestsWithId(const QString& guestId) const;
  [[nodiscard]] std::optional<ProfileGuest> guestById(const QString& guestId) const;

  friend bool operator==(const VoiceIdentityPageState&, const VoiceIdentityPageState&) = default;
};

// A change asked for while another change or a model download runs. It is refused rather than
// dropped, so that nobody is told a revocation happened when it did not.
class VoiceIdentityBusyError final : public std::runtime_error {
 public:
  VoiceIdentityBusyError() : std::runtime_error("声纹设置正在更新") {}
};

[[nodiscard]] bool isVoiceIdentityBusy(const std::exception_ptr& failure);

class VoiceIdentityPageController final : public core::state::Notifier<VoiceIdentityPageState> {
 public:
  explicit VoiceIdentityPageController(core::services::ProfileIdentityScope scope);

  VoiceIdentityPageState build() override;

  // Never throws.
  QCoro::Task<void> reload();

  // The mutations rethrow their failure after the state recorded it. While another change runs
  // they throw VoiceIdentityBusyError without a request and without touching the state; once this
  // controller is no longer current they throw a state error.
  QCoro::Task<void> createGuest(QString displayName, QString remark);
  QCoro::Task<void> updateGuest(QString displayName, QString remark, ProfileGuest guest);
  QCoro::Task<void> revokeGuest(ProfileGuest guest);
  // Refused with an argument error before anything runs unless the loaded catalogue allows it.
  QCoro::Task<void> putGrant(AgentResourceAccess access, AgentPermissionDecision decision, ProfileGuest guest);
  QCoro::Task<void> revokeGrant(ProfileGuestGrant grant, ProfileGuest guest);
  // A checked copy of the operation; the state is not changed.
  QCoro::Task<VoiceIdentityEnrollmentOperation> beginEnrollment(QString guestId, QString mediaSessionGeneration,
                                                                QString mediaSessionId,
                                                                VoiceIdentitySubjectKind subject);
  QCoro::Task<void> commitEnrollment(QString inputTurnId, VoiceIdentityEnrollmentOperation operation);
  QCoro::Task<void> deleteTemplate(VoiceTemplateRecord record);
  // Nothing without a loaded identity state whose collection revision is above 0.
  QCoro::Task<void> clearTemplates();
  // Nothing without a loaded protection state.
  QCoro::Task<void> setProtection(bool enabled);
  // Nothing without a loaded model id. A download that stops being followed (a reload, a scope
  // change) fails with a state error rather than reading as installed.
  QCoro::Task<void> downloadModel();

  [[nodiscard]] const core::services::ProfileIdentityScope& scope() const { return scope_; }

 private:
  using Work = std::function<QCoro::Task<void>()>;
  QCoro::Task<void> mutate(Work work);
  [[nodiscard]] bool isCurrent();
  [[nodiscard]] VoiceIdentityPageState loadingState() const;

  core::services::ProfileIdentityScope scope_;
  // Moved on every reload and download and on disposal; shared so that continuations can compare
  // it after the controller went away.
  std::shared_ptr<quint64> loadGeneration_ = std::make_shared<quint64>(0);
  std::shared_ptr<std::function<void()>> stopDownload_ = std::make_shared<std::function<void()>>();
};

extern const core::state::Family<core::state::NotifierProvider<VoiceIdentityPageController>,
                                 core::services::ProfileIdentityScope>
    voiceIdentityPageProvider;

}  // namespace features::identity
