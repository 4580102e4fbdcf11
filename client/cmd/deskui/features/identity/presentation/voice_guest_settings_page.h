#pragma once

// Voice identity on this computer: protection, the local voice model, the owner's templates, what
// the owner's agent can use, the voice guests and the deletion of all voice data. Everything
// shown is the voice identity state of the current profile scope; every change goes through it.

#include "core/i18n/i18n_service.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "features/identity/domain/voice_identity_page_controller.h"
#include "features/identity/presentation/voice_guest_actions.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace features::identity {

class OwnerCapabilityCard;

class VoiceGuestSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit VoiceGuestSettingsPage(VoiceGuestNavigation navigation = {}, QWidget* parent = nullptr);

  // "profile_loading", "loading", "failed" or "cards".
  [[nodiscard]] QString bodyState() const;

  QCoro::Task<void> setProtection(bool enabled);
  QCoro::Task<void> downloadModel();
  QCoro::Task<void> clearAll();

 protected:
  void updateView() override;

 private:
  void rebuildCards(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state,
                    const QString& accountName);
  QWidget* errorSummary(const QString& message);
  QWidget* profileCard(const std::optional<core::i18n::I18nService>& table, const QString& accountName);
  QWidget* protectionCard(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state);
  QWidget* modelCard(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state);
  QWidget* ownerVoiceCard(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state);
  QWidget* guestSection(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state);
  QWidget* guestRow(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state,
                    const ProfileGuest& guest);
  QWidget* dataSafetyCard(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state);
  VoiceIdentityPageController* controller();
  // Runs one change of the state holder and tells how it went.
  QCoro::Task<void> runChange(std::function<QCoro::Task<void>(VoiceIdentityPageController&)> change,
                              QString failedKey, QString doneKey);

  VoiceGuestNavigation navigation_;
  std::optional<core::services::ProfileIdentityScope> scope_;
  std::optional<VoiceIdentityPageState> shown_;
  QString shownAccount_;
  QLabel* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* profileLoading_ = nullptr;
  QLabel* loading_ = nullptr;
  QLabel* failedText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* cards_ = nullptr;
  QVBoxLayout* cardColumn_ = nullptr;
  OwnerCapabilityCard* ownerCapability_ = nullptr;
};

}  // namespace features::identity
